// The dialect's LIKE: Jet's patterns over case-folded text, where a letter typed
// without its diacritic finds the letter with it, and "dj" finds đ.
#include "store/engine/JetSql.h"
#include "store/engine/JetText.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace JetText {
namespace {

// ---------------------------------------------------------------------------------------------------------------------
// LIKE.
//
// A pattern compiles to segments, the runs of steps between its % signs, in which every step stands for exactly one
// character. With single-character steps the leftmost place where a segment fits is always as good as any later one,
// so a match looks for each segment once, left to right, from where the one before ended: the text is read about
// once. A segment of plain letters is found with the Knuth-Morris-Pratt search over case-folded characters, which is
// linear in the text and the segment; a segment holding _ or lists is found with a bit-parallel automaton, which costs
// the text's length times the segment's length in 64ths. The windows only ever search for "%text%": one plain
// segment, whatever the text.
//
// "dj" is how đ is typed without its diacritic, so the two steps d and j of a pattern together also match the one
// character đ. A segment holding them matches texts of more than one length, and is found by the automaton, which
// then also tells where the earliest match ends: the place the next segment is looked for from.

thread_local std::uint64_t gComparisons = 0;

struct CharSet {
  bool negated = false;
  std::vector<char32_t> folded;
  std::vector<std::pair<char32_t, char32_t>> ranges;

  bool Contains(char32_t c) const {
    const char32_t f = Fold(c);
    bool in = std::find(folded.begin(), folded.end(), f) != folded.end();
    for (auto it = ranges.begin(); !in && it != ranges.end(); ++it) {
      // By code point as written, and between the folded ends, so that [a-z] takes M and [А-Я] takes ж.
      const auto [lo, hi] = *it;
      in = (lo <= c && c <= hi) || (Fold(lo) <= f && f <= Fold(hi));
    }
    return in != negated;
  }
};

// A run of single-character steps: folded letters, with _ and lists at the places `special` names.
struct Segment {
  struct Special {
    std::size_t at;
    int set;  // -1 for _
  };
  std::u32string folded;
  std::vector<Special> special;
  // The letters without their diacritics, and where a letter with one stands: a plain segment is looked for by its
  // plain letters, and a place found is then checked at those.
  std::u32string plain;
  std::vector<std::size_t> diacritics;
  // Each step that ends a "dj" (the j), as bits: with the step before it, it also matches đ.
  std::vector<std::uint64_t> joinedEnds;
  // The automaton's masks by character: the steps it passes, and the steps a "dj" it completes as đ ends at.
  mutable std::unordered_map<char32_t, std::vector<std::uint64_t>> masks;

  std::size_t Size() const { return folded.size(); }
  bool Plain() const { return special.empty(); }
  bool Joined() const { return !joinedEnds.empty(); }
};

// The folded letter a "dj" of a pattern also matches.
constexpr char32_t kJoinedLetter = 0x0111;  // đ

class LikePattern {
public:
  LikePattern(const std::u32string& pattern, std::optional<char32_t> escape) : escape_(escape) {
    const std::size_t n = pattern.size();
    segments_.emplace_back();
    segments_.back().folded.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
      const char32_t c = pattern[i];
      if (escape && c == *escape) {
        // As in SQLite's own LIKE, an escape with nothing after it leaves a pattern that matches nothing.
        if (++i == n) {
          matchesNothing_ = true;
          return;
        }
        AddLiteral(pattern[i]);
      } else if (c == U'%') {
        if (segments_.size() == 1 && segments_.back().Size() == 0) leadingRun_ = true;
        if (segments_.back().Size() > 0) segments_.emplace_back();
        runs_ = true;
      } else if (c == U'_') {
        AddSpecial(-1);
      } else if (c == U'[') {
        i = AddList(pattern, i);
      } else {
        AddLiteral(c);
      }
    }
    // A pattern ending in % leaves an empty segment after it.
    if (segments_.back().Size() == 0) {
      trailingRun_ = runs_;
      segments_.pop_back();
    }
    for (Segment& s : segments_) {
      s.plain.reserve(s.folded.size());
      for (std::size_t j = 0; j < s.folded.size(); ++j) {
        s.plain.push_back(Plain(s.folded[j]));
        if (s.plain.back() != s.folded[j]) s.diacritics.push_back(j);
      }
      // A _ or a list holds 0 there, so only two letters make a "dj".
      for (std::size_t j = 1; j < s.folded.size(); ++j) {
        if (s.folded[j - 1] == U'd' && s.folded[j] == U'j') {
          if (s.joinedEnds.empty()) s.joinedEnds.assign((s.folded.size() + 63) / 64, 0);
          s.joinedEnds[j / 64] |= std::uint64_t(1) << (j % 64);
        }
      }
      joined_ = joined_ || s.Joined();
    }
    failures_.resize(segments_.size());
    // A plain search that starts with an ASCII character can begin only at
    // that character's own bytes, small or capital, or at the first byte of
    // a character beyond ASCII that folds to it or reads as it without its
    // diacritic.
    if (ReadsAsItStands()) {
      const char32_t first = segments_.front().plain.front();
      const int lead = first < 0x80 ? LeadBytesFoldingTo()[first] : -1;
      if (lead >= 0) {
        const auto small = static_cast<unsigned char>(first);
        const auto capital = static_cast<unsigned char>(first >= U'a' && first <= U'z' ? first - (U'a' - U'A') : first);
        firstBytes_ = {{small, capital, lead > 0 ? static_cast<unsigned char>(lead) : capital}};
      }
    }
  }

  std::optional<char32_t> Escape() const { return escape_; }

  // "%text%" with plain text: the search the windows build, linear however long.
  bool IsPlainSearch() const {
    return leadingRun_ && trailingRun_ && segments_.size() == 1 && segments_.front().Plain();
  }

  // A plain search without letters with diacritics or a "dj", for which a text can be read once, as it stands.
  bool ReadsAsItStands() const {
    return IsPlainSearch() && segments_.front().diacritics.empty() && !segments_.front().Joined();
  }

  // The same for a plain search, reading the text as it stands, UTF-8 or
  // UTF-16, one character at a time: nothing is copied, and the text is read
  // once, the search stopping where the first match ends.
  template <typename Reader>
  bool MatchesPlainSearch(Reader text) const {
    const std::u32string& needle = segments_.front().plain;
    const std::size_t m = needle.size();
    const std::vector<std::uint32_t>& failure = Failure(0);
    std::size_t j = 0;
    while (!text.AtEnd()) {
      if (j == 0 && firstBytes_ && !text.SkipToAny(*firstBytes_)) return false;
      const char32_t c = Plain(Fold(text.Next()));
      ++gComparisons;
      while (j > 0 && needle[j] != c) {
        ++gComparisons;
        j = failure[j - 1];
      }
      if (needle[j] == c && ++j == m) return true;
    }
    return false;
  }

  bool Matches(const std::u32string& text) const {
    if (matchesNothing_) return false;
    if (joined_) return MatchesJoined(text);
    const std::size_t n = text.size();
    std::size_t first = 0;
    std::size_t last = segments_.size();
    if (!runs_) return last == 0 ? n == 0 : segments_[0].Size() == n && FitsAt(segments_[0], text, 0);
    std::size_t from = 0;
    std::size_t to = n;
    if (!leadingRun_) {
      const Segment& s = segments_[first++];
      if (s.Size() > n || !FitsAt(s, text, 0)) return false;
      from = s.Size();
    }
    if (!trailingRun_ && first < last) {
      const Segment& s = segments_[--last];
      if (s.Size() > to - from || !FitsAt(s, text, n - s.Size())) return false;
      to = n - s.Size();
    }
    for (std::size_t k = first; k < last; ++k) {
      const std::size_t at =
          segments_[k].Plain() ? FindPlain(k, text, from, to) : FindGeneral(segments_[k], text, from, to);
      if (at == kNone) return false;
      from = at + segments_[k].Size();
    }
    return true;
  }

private:
  static constexpr std::size_t kNone = std::size_t(-1);

  void AddLiteral(char32_t c) { segments_.back().folded.push_back(Fold(c)); }

  void AddSpecial(int set) {
    Segment& s = segments_.back();
    s.special.push_back({s.folded.size(), set});
    s.folded.push_back(0);
  }

  // Reads the list that opens at pattern[open] and returns the index of its "]". A "!" or "^" right after "[" negates
  // only when items follow, so [!] and [^] name those characters like [%] does; an empty [] matches the zero-length
  // string; a "[" that never closes is itself a literal. A list of one character is that character.
  std::size_t AddList(const std::u32string& pattern, std::size_t open) {
    const std::size_t close = pattern.find(U']', open + 1);
    if (close == std::u32string::npos) {
      AddLiteral(U'[');
      return open;
    }
    std::size_t i = open + 1;
    if (i == close) return close;
    if (i + 1 == close) {
      AddLiteral(pattern[i]);
      return close;
    }
    CharSet set;
    if ((pattern[i] == U'!' || pattern[i] == U'^') && i + 1 < close) {
      set.negated = true;
      ++i;
    }
    for (; i < close; ++i) {
      if (i + 2 < close && pattern[i + 1] == U'-') {
        set.ranges.emplace_back(pattern[i], pattern[i + 2]);
        i += 2;
      } else {
        set.folded.push_back(Fold(pattern[i]));
      }
    }
    sets_.push_back(std::move(set));
    AddSpecial(int(sets_.size()) - 1);
    return close;
  }

  bool Accepts(const Segment& s, std::size_t special, char32_t c) const {
    const int set = s.special[special].set;
    return set < 0 || sets_[std::size_t(set)].Contains(c);
  }

  // Whether the segment fits the text at `at` exactly.
  bool FitsAt(const Segment& s, const std::u32string& text, std::size_t at) const {
    std::size_t next = 0;
    for (std::size_t j = 0; j < s.Size(); ++j) {
      ++gComparisons;
      const char32_t c = text[at + j];
      if (next < s.special.size() && s.special[next].at == j) {
        if (!Accepts(s, next++, c)) return false;
      } else if (!Finds(s.folded[j], Fold(c))) {
        return false;
      }
    }
    return true;
  }

  // The first place in text[from, to) where plain segment k fits, or kNone. The segment's plain letters are looked
  // for; each place they fit is then checked where the segment has letters with diacritics.
  std::size_t FindPlain(std::size_t k, const std::u32string& text, std::size_t from, std::size_t to) const {
    const Segment& s = segments_[k];
    const std::u32string& needle = s.plain;
    const std::size_t m = needle.size();
    if (m > to - from) return kNone;
    const std::vector<std::uint32_t>& failure = Failure(k);
    const auto keepsDiacritics = [&](std::size_t at) {
      return std::all_of(s.diacritics.begin(), s.diacritics.end(), [&](std::size_t d) {
        ++gComparisons;
        return Fold(text[at + d]) == s.folded[d];
      });
    };
    std::size_t j = 0;
    for (std::size_t i = from; i < to; ++i) {
      const char32_t c = Plain(Fold(text[i]));
      ++gComparisons;
      while (j > 0 && needle[j] != c) {
        ++gComparisons;
        j = failure[j - 1];
      }
      if (needle[j] == c && ++j == m) {
        if (keepsDiacritics(i + 1 - m)) return i + 1 - m;
        j = failure[m - 1];
      }
    }
    return kNone;
  }

  // The Knuth-Morris-Pratt table of plain segment k, made the first time a text is long enough to hold it.
  const std::vector<std::uint32_t>& Failure(std::size_t k) const {
    std::vector<std::uint32_t>& failure = failures_[k];
    const std::u32string& needle = segments_[k].plain;
    if (!failure.empty() || needle.empty()) return failure;
    failure.assign(needle.size(), 0);
    std::uint32_t j = 0;
    for (std::size_t i = 1; i < needle.size(); ++i) {
      while (j > 0 && needle[i] != needle[j]) {
        ++gComparisons;
        j = failure[j - 1];
      }
      ++gComparisons;
      if (needle[i] == needle[j]) ++j;
      failure[i] = j;
    }
    return failure;
  }

  // The first place in text[from, to) where a segment with _ or lists fits, or kNone: the shift-and automaton, one
  // bit per step, with the steps each character passes worked out once per distinct character.
  // Sets bit j of `mask` (one bit per step of the segment) for each step that the character c passes.
  void MarkSteps(const Segment& s, char32_t c, std::uint64_t* mask) const {
    const char32_t f = Fold(c);
    std::size_t next = 0;
    for (std::size_t j = 0; j < s.Size(); ++j) {
      ++gComparisons;
      const bool passes =
          next < s.special.size() && s.special[next].at == j ? Accepts(s, next++, c) : Finds(s.folded[j], f);
      if (passes) mask[j / 64] |= std::uint64_t(1) << (j % 64);
    }
  }

  std::size_t FindGeneral(const Segment& s, const std::u32string& text, std::size_t from, std::size_t to) const {
    const std::size_t m = s.Size();
    if (m > to - from) return kNone;
    const std::size_t words = (m + 63) / 64;
    std::unordered_map<char32_t, std::vector<std::uint64_t>> masks;
    const auto maskOf = [&](char32_t c) -> const std::vector<std::uint64_t>& {
      auto [it, made] = masks.try_emplace(c);
      if (made) {
        it->second.assign(words, 0);
        MarkSteps(s, c, it->second.data());
      }
      return it->second;
    };
    std::vector<std::uint64_t> state(words, 0);
    const std::uint64_t last = std::uint64_t(1) << ((m - 1) % 64);
    for (std::size_t i = from; i < to; ++i) {
      const std::vector<std::uint64_t>& mask = maskOf(text[i]);
      std::uint64_t carry = 1;  // every place may start a match
      for (std::size_t w = 0; w < words; ++w) {
        ++gComparisons;
        const std::uint64_t out = state[w] >> 63;
        state[w] = ((state[w] << 1) | carry) & mask[w];
        carry = out;
      }
      if (state[words - 1] & last) return i + 1 - m;
    }
    return kNone;
  }

  // Matches for a pattern with a "dj", whose segments each match texts of more than one length: each segment is
  // taken where its earliest match ends, which leaves the most room for the ones after it; one at the end must end
  // where the text does.
  bool MatchesJoined(const std::u32string& text) const {
    const std::size_t n = text.size();
    if (!runs_) return Scan(segments_[0], text, 0, true, true) != kNone;
    std::size_t first = 0;
    std::size_t last = segments_.size();
    std::size_t from = 0;
    if (!leadingRun_) {
      from = Scan(segments_[first++], text, 0, true, false);
      if (from == kNone) return false;
    }
    const bool endsWithText = !trailingRun_ && first < last;
    if (endsWithText) --last;
    for (std::size_t k = first; k < last; ++k) {
      from = Scan(segments_[k], text, from, false, false);
      if (from == kNone) return false;
    }
    return !endsWithText || Scan(segments_[last], text, from, false, true) == n;
  }

  // Where the earliest match of a segment in text[from, end) ends, or kNone: the shift-and automaton of FindGeneral,
  // where a step may also be reached from two steps back, by a đ that a "dj" stands for. `anchored` lets a match begin
  // only at `from`; `toEnd` takes only a match that ends with the text.
  std::size_t Scan(const Segment& s, const std::u32string& text, std::size_t from, bool anchored, bool toEnd) const {
    const std::size_t n = text.size();
    const std::size_t m = s.Size();
    const std::size_t words = (m + 63) / 64;
    const auto maskOf = [&](char32_t c) -> const std::vector<std::uint64_t>& {
      auto [it, made] = s.masks.try_emplace(c);
      if (made) {
        // The first `words` words: the steps c passes alone; the next: the ends of the "dj"s c stands for.
        it->second.assign(2 * words, 0);
        MarkSteps(s, c, it->second.data());
        if (Fold(c) == kJoinedLetter && s.Joined())
          std::copy(s.joinedEnds.begin(), s.joinedEnds.end(), it->second.begin() + static_cast<std::ptrdiff_t>(words));
      }
      return it->second;
    };
    std::vector<std::uint64_t> state(words, 0);
    const std::uint64_t last = std::uint64_t(1) << ((m - 1) % 64);
    for (std::size_t i = from; i < n; ++i) {
      const std::vector<std::uint64_t>& mask = maskOf(text[i]);
      const bool begins = !anchored || i == from;
      std::uint64_t carry = begins ? 1 : 0;  // a match may begin here: step 0, or the j of a "dj" that opens it
      std::uint64_t carry2 = begins ? 2 : 0;
      bool alive = false;
      for (std::size_t w = 0; w < words; ++w) {
        ++gComparisons;
        const std::uint64_t was = state[w];
        state[w] = (((was << 1) | carry) & mask[w]) | (((was << 2) | carry2) & mask[words + w]);
        carry = was >> 63;
        carry2 = was >> 62;
        alive = alive || state[w] != 0;
      }
      if ((state[words - 1] & last) && (!toEnd || i + 1 == n)) return i + 1;
      if (anchored && !alive) return kNone;
    }
    return kNone;
  }

  std::optional<char32_t> escape_;
  std::vector<Segment> segments_;
  std::vector<CharSet> sets_;
  mutable std::vector<std::vector<std::uint32_t>> failures_;
  bool runs_ = false;
  bool leadingRun_ = false;
  bool trailingRun_ = false;
  bool matchesNothing_ = false;
  bool joined_ = false;  // a segment holds a "dj"
  // The bytes at which a plain search can begin, when it can only begin there.
  std::optional<std::array<unsigned char, 3>> firstBytes_;
};

void DeletePattern(void* p) { delete static_cast<LikePattern*>(p); }

}  // namespace

std::u32string FoldedSearchOf(const QString& text) {
  std::u32string folded = CodePoints(text);
  for (char32_t& c : folded) c = Fold(c);
  return folded;
}

namespace {

// The SQL function like(pattern, text[, escape]) behind SQLite's LIKE operator.
}  // namespace

void LikeFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  const auto* pattern = sqlite3_value_text(argv[0]);
  const int patternSize = sqlite3_value_bytes(argv[0]);
  const auto* text = sqlite3_value_text(argv[1]);
  const int textSize = sqlite3_value_bytes(argv[1]);
  std::optional<char32_t> escape;
  if (argc == 3) {
    const auto* esc = sqlite3_value_text(argv[2]);
    if (!esc) return;
    const std::u32string chars = CodePoints(esc, sqlite3_value_bytes(argv[2]));
    if (chars.size() != 1) {
      sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
      return;
    }
    escape = chars.front();
  }
  if (!pattern || !text) return;
  const auto matches = [text, textSize](const LikePattern& p) {
    return p.ReadsAsItStands() ? p.MatchesPlainSearch(Utf8Text(text, textSize)) : p.Matches(CodePoints(text, textSize));
  };
  // The pattern is usually a constant of the statement: compiled once, it is kept with the statement for every row.
  const auto* cached = static_cast<const LikePattern*>(sqlite3_get_auxdata(ctx, 0));
  if (cached && cached->Escape() == escape) {
    sqlite3_result_int(ctx, matches(*cached) ? 1 : 0);
    return;
  }
  auto compiled = std::make_unique<LikePattern>(CodePoints(pattern, patternSize), escape);
  // A search for plain text costs time in proportion to the two lengths, however long it is; any other pattern keeps to
  // the connection's limit on pattern length, which bounds what _ and lists cost.
  if (!compiled->IsPlainSearch() &&
      patternSize > sqlite3_limit(sqlite3_context_db_handle(ctx), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1)) {
    sqlite3_result_error(ctx, "LIKE or GLOB pattern too complex", -1);
    return;
  }
  sqlite3_result_int(ctx, matches(*compiled) ? 1 : 0);
  sqlite3_set_auxdata(ctx, 0, compiled.release(), DeletePattern);
}

}  // namespace JetText

using namespace JetText;

bool JetLike(const QString& pattern, const QString& text) {
  const LikePattern p(CodePoints(pattern), std::nullopt);
  return p.ReadsAsItStands() ? p.MatchesPlainSearch(Utf16Reader(text)) : p.Matches(CodePoints(text));
}

// The places are found the way LikePattern matches a plain search, but every one of them, and where each begins and
// ends: from each place the text may begin at, the search is followed letter by letter, a "dj" of it also stepping
// over a đ of the text, keeping every place in the text each prefix of the search can reach.
std::vector<TTextPlace> JetSearchPlaces(const QString& search, const QString& text) {
  std::vector<TTextPlace> places;
  const std::u32string s = FoldedSearchOf(search);
  const std::size_t m = s.size();
  if (m == 0) return places;
  std::u32string t;
  std::vector<qsizetype> offsets;  // of each character of the text in UTF-16 units, and of its end
  t.reserve(std::size_t(text.size()));
  offsets.reserve(std::size_t(text.size()) + 1);
  qsizetype offset = 0;
  for (Utf16Reader r(text); !r.AtEnd();) {
    const char32_t c = r.Next();
    offsets.push_back(offset);
    offset += QChar::requiresSurrogates(c) ? 2 : 1;
    t.push_back(Fold(c));
  }
  offsets.push_back(offset);
  const std::size_t n = t.size();
  const auto joined = [&s, m](std::size_t j) { return j + 1 < m && s[j] == U'd' && s[j + 1] == U'j'; };
  // reach[j]: the places in the text the first j letters of the search end at.
  std::vector<std::vector<std::size_t>> reach(m + 1);
  const auto add = [&reach](std::size_t j, std::size_t k) {
    if (std::find(reach[j].begin(), reach[j].end(), k) == reach[j].end()) reach[j].push_back(k);
  };
  for (std::size_t at = 0; at < n;) {
    if (!Finds(s[0], t[at]) && !(joined(0) && t[at] == kJoinedLetter)) {
      ++at;
      continue;
    }
    for (auto& r : reach) r.clear();
    reach[0].push_back(at);
    for (std::size_t j = 0; j < m; ++j) {
      for (const std::size_t k : reach[j]) {
        if (k >= n) continue;
        if (Finds(s[j], t[k])) add(j + 1, k + 1);
        if (joined(j) && t[k] == kJoinedLetter) add(j + 2, k + 1);
      }
    }
    if (reach[m].empty()) {
      ++at;
      continue;
    }
    const std::size_t end = *std::max_element(reach[m].begin(), reach[m].end());
    places.push_back({offsets[at], offsets[end] - offsets[at]});
    at = end;
  }
  return places;
}

std::uint64_t JetLikeComparisons() { return gComparisons; }

QString EscapeJetLikeText(const QString& text) {
  QString out;
  out.reserve(text.size() + 8);
  for (const QChar c : text) {
    switch (c.unicode()) {
      case u'"': out += QStringLiteral("\"\""); break;
      case u'%': out += QStringLiteral("[%]"); break;
      case u'_': out += QStringLiteral("[_]"); break;
      case u'[': out += QStringLiteral("[[]"); break;
      default: out += c; break;
    }
  }
  return out;
}
