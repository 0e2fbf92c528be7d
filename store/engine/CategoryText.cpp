#include "store/engine/CategoryText.h"

#include "store/engine/JetText.h"
#include "store/engine/ListStatements.h"

#include <QScopeGuard>

#include <sys/mman.h>
#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <limits>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

namespace {

// Entries read per step: each step is a read of its own, a few milliseconds,
// so that a save in the meantime waits no longer than that.
constexpr int kEntriesPerStep = 256;
// Ends every title and body: no UTF-8 text holds this byte, so no match runs
// across it.
constexpr char kFieldEnd = char(0xFF);

// Unused text below this size is not worth clearing out; above this one it is,
// however large the copy (moving the text of a large copy takes a few tens of
// milliseconds, about once for every few thousand entries written).
constexpr std::size_t kLeastCleared = std::size_t(64) << 10;
constexpr std::size_t kMostUnused = std::size_t(4) << 20;
// A text of this size or more is searched in two halves at once.
constexpr std::size_t kSplitBytes = std::size_t(4) << 20;

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

// Where `needle` first stands in text[from, size), or npos. Sixteen places are
// tried at once by the needle's first and last byte, and only where both stand
// are the bytes between compared: a short needle of common letters is found
// at about the speed of a long one.
std::size_t FindBytes(const char* text, std::size_t size, std::size_t from, std::string_view needle) {
  const std::size_t n = needle.size();
  std::size_t at = from;
#if defined(__SSE2__)
  if (n >= 2) {
    const __m128i first = _mm_set1_epi8(needle.front());
    const __m128i last = _mm_set1_epi8(needle.back());
    for (; at + n - 1 + 16 <= size; at += 16) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at + n - 1));
      auto mask = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
      for (; mask != 0; mask &= mask - 1) {
        const std::size_t candidate = at + std::size_t(__builtin_ctz(mask));
        if (std::memcmp(text + candidate + 1, needle.data() + 1, n - 2) == 0) return candidate;
      }
    }
  }
#endif
  // What is left at the end, or all of it where there are no such instructions.
  if (at >= size) return std::string_view::npos;
  const void* hit = ::memmem(text + at, size - at, needle.data(), n);
  return hit ? std::size_t(static_cast<const char*>(hit) - text) : std::string_view::npos;
}

}  // namespace

// ---------------------------------------------------------------- the text's memory

namespace {

// The memory the texts of this process's copies take, in the pages they have
// written, and the most they took at once.
std::atomic<std::size_t> gTextMemory{0};
std::atomic<std::size_t> gPeakTextMemory{0};

}  // namespace

// Room for a copy's text reserved at once and taken as it is written: the
// text never moves while it grows, nor stands twice in memory, and what is not
// written takes no memory.
class TCategoryText::TArena {
public:
  explicit TArena(std::size_t room) : FRoom(room) {
    void* at = ::mmap(nullptr, room, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (at == MAP_FAILED) throw std::bad_alloc();
    // The notebook's text in plain: left out of a core dump, as the notebook's key is.
    ::madvise(at, room, MADV_DONTDUMP);
    FBase = static_cast<char*>(at);
  }
  ~TArena() {
    ::munmap(FBase, FRoom);
    gTextMemory -= FMapped;
  }
  TArena(const TArena&) = delete;
  TArena& operator=(const TArena&) = delete;

  const char* Data() const { return FBase; }
  char* Data() { return FBase; }
  std::size_t Size() const { return FSize; }
  // False when the room is used up.
  bool Append(const char* bytes, std::size_t n) {
    if (n > FRoom - FSize) return false;
    std::memcpy(FBase + FSize, bytes, n);
    FSize += n;
    const std::size_t mapped = PagesOf(FSize);
    if (mapped > FMapped) {
      const std::size_t now = gTextMemory += mapped - FMapped;
      for (std::size_t peak = gPeakTextMemory; now > peak && !gPeakTextMemory.compare_exchange_weak(peak, now);) {
      }
      FMapped = mapped;
    }
    return true;
  }
  // Keeps the first `size` bytes, and gives the pages after them back.
  void Truncate(std::size_t size) {
    FSize = size;
    const std::size_t mapped = PagesOf(size);
    if (mapped >= FMapped) return;
    ::madvise(FBase + mapped, FMapped - mapped, MADV_DONTNEED);
    gTextMemory -= FMapped - mapped;
    FMapped = mapped;
  }

private:
  static std::size_t PagesOf(std::size_t bytes) {
    static const auto page = std::size_t(::sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) / page * page;
  }

  char* FBase = nullptr;
  std::size_t FRoom;
  std::size_t FSize = 0;
  std::size_t FMapped = 0;  // the pages written to and not given back
};

std::size_t TCategoryText::TextMemory() { return gTextMemory; }
std::size_t TCategoryText::PeakTextMemory() { return gPeakTextMemory; }
void TCategoryText::ResetPeakTextMemory() { gPeakTextMemory = gTextMemory.load(); }

namespace {

// The bytes the letters with Serbian diacritics stand as in the text, one each
// from this one on, in the order of the dialect's list of them; below 0xFF,
// which ends a field.
constexpr unsigned char kFirstDiacriticByte = 0xF8;
static_assert(kFirstDiacriticByte + JetText::kDiacriticLetters.size() <= 0xFF);

// The byte a folded letter with a Serbian diacritic stands as in the text, or
// 0 for any other character.
char DiacriticByte(char32_t folded) {
  const int i = JetText::DiacriticIndex(folded);
  return i < 0 ? char(0) : char(kFirstDiacriticByte + i);
}

void AppendFoldedChar(std::string& out, char32_t folded) {
  if (const char b = DiacriticByte(folded))
    out += b;
  else
    AppendUtf8(out, folded);
}

// The letters a letter typed without its diacritic finds: itself and the
// bytes its letters with diacritics stand as. Empty for any other byte.
std::string_view LooseClass(char letter) {
  static const auto classes = [] {
    std::array<std::string, 0x80> c;
    for (std::size_t i = 0; i < JetText::kDiacriticLetters.size(); ++i) {
      std::string& letters = c[JetText::kDiacriticLetters[i].plain];
      if (letters.empty()) letters += char(JetText::kDiacriticLetters[i].plain);
      letters += char(kFirstDiacriticByte + i);
    }
    return c;
  }();
  const auto byte = static_cast<unsigned char>(letter);
  return byte < 0x80 ? std::string_view(classes[byte]) : std::string_view();
}

// A search of only such letters is looked for in each of its spellings, up to
// this many.
constexpr std::size_t kMostSpellings = 64;
// A search with up to this many "dj"s is looked for in each of its spellings
// with đ; one with more is left to the statement.
constexpr std::size_t kMostJoined = 4;
constexpr char32_t kJoinedLetter = 0x0111;  // đ

}  // namespace

TCategoryText::TCategoryText(qint64 category, std::size_t maxBytes)
    : FCategory(category), FMaxBytes(maxBytes), FText(std::make_unique<TArena>(maxBytes)) {}

TCategoryText::~TCategoryText() = default;

std::unique_ptr<TCategoryText> TCategoryText::Read(TSqlDatabase& db, qint64 category, std::size_t maxBytes,
                                                   const std::atomic<bool>& stop) {
  std::unique_ptr<TCategoryText> text(new TCategoryText(category, maxBytes));
  // By key, through the narrow index of the category's entries: each step
  // starts where the one before ended.
  // The whole notebook's copy reads every entry, by key through the table itself.
  const bool every = category == kEveryCategory;
  TSqlStatement st = db.Prepare(
      QStringLiteral("SELECT NoteID, Title, Body, Cat_id FROM notes WHERE %1 NoteID > ? ORDER BY NoteID LIMIT %2")
          .arg(every ? QString() : QStringLiteral("Cat_id = ? AND"))
          .arg(kEntriesPerStep));
  qint64 last = std::numeric_limits<qint64>::min();
  for (int read = kEntriesPerStep; read == kEntriesPerStep;) {
    read = 0;
    if (!every) st.Bind(1, QVariant(category));
    st.Bind(every ? 1 : 2, QVariant(last));
    const auto done = qScopeGuard([&st] { st.Reset(); });
    while (st.Step()) {
      if (stop.load(std::memory_order_relaxed)) return nullptr;
      last = st.ColumnInt64(0);
      if (!text->Put(last, st.ColumnInt64(3), st, 1)) return nullptr;
      ++read;
    }
  }
  if (!text->Reorder(db)) return nullptr;
  return text;
}

std::size_t TCategoryText::Bytes() const {
  return FText->Size() + FRuns.capacity() * sizeof(FRuns[0]) + FEntries.capacity() * sizeof(Entry) +
         FIndexOfKey.capacity() * sizeof(FIndexOfKey[0]) + FOrder.capacity() * sizeof(int);
}

bool TCategoryText::AppendFolded(QByteArrayView utf8, std::string& out) {
  out.clear();
  for (JetText::Utf8Reader r(utf8.data(), int(utf8.size())); !r.AtEnd();)
    AppendFoldedChar(out, JetText::Fold(r.Next()));
  out += kFieldEnd;
  return FText->Append(out.data(), out.size());
}

int TCategoryText::IndexOf(qint64 key) const {
  const auto at = std::lower_bound(FIndexOfKey.begin(), FIndexOfKey.end(), std::make_pair(key, 0),
                                   [](const auto& a, const auto& b) { return a.first < b.first; });
  return at != FIndexOfKey.end() && at->first == key ? at->second : -1;
}

bool TCategoryText::Put(qint64 key, qint64 category, const TSqlStatement& row, int first) {
  const int title = first, body = first + 1;
  // Values of other kinds than the notebook keeps (an old file's) are left to the statement, which matches them as
  // it does.
  const QByteArrayView titleBytes = row.ColumnUtf8(title);
  if ((!row.IsNull(title) && !row.IsText(title)) || (!row.IsNull(body) && !row.IsText(body))) return false;
  const QByteArrayView bodyBytes = row.ColumnUtf8(body);
  // Three bytes of folded text for each byte read are the most a character takes (a broken byte reads as U+FFFD);
  // the room left is checked before anything is written.
  const std::size_t room = 3 * std::size_t(titleBytes.size() + bodyBytes.size()) + 2;
  // The text left unused by entries written again is cleared out once it passes a quarter of the text in use, or a
  // few megabytes, so that a copy takes about its entries' text however often they change.
  const bool wasteful = FUnused >= kLeastCleared && (FUnused > (FText->Size() - FUnused) / 4 || FUnused > kMostUnused);
  if ((wasteful || room > FMaxBytes - FText->Size()) && !Compact(room)) return false;
  int index = IndexOf(key);
  if (index >= 0) {
    Leave(FEntries[std::size_t(index)]);
  } else {
    index = int(FEntries.size());
    FEntries.push_back({key, category, kNone, false});
    const auto at = std::lower_bound(FIndexOfKey.begin(), FIndexOfKey.end(), std::make_pair(key, 0),
                                     [](const auto& a, const auto& b) { return a.first < b.first; });
    FIndexOfKey.insert(at, {key, index});
  }
  Entry& e = FEntries[std::size_t(index)];
  e.category = category;
  e.found = !row.IsNull(title) || !row.IsNull(body);
  e.run = std::uint32_t(FRuns.size());
  FRuns.emplace_back(std::uint32_t(FText->Size()), index);
  std::string folded;
  return AppendFolded(titleBytes, folded) && AppendFolded(bodyBytes, folded);
}

void TCategoryText::Leave(Entry& e) {
  if (e.run == kNone) return;
  const std::size_t run = e.run;
  const std::size_t end = run + 1 < FRuns.size() ? FRuns[run + 1].first : FText->Size();
  FUnused += end - FRuns[run].first;
  FRuns[run].second = -1;
  e.run = kNone;
  e.found = false;
}

bool TCategoryText::Compact(std::size_t room) {
  if (FText->Size() - FUnused + room > FMaxBytes) return false;
  // Each run in use moves down over the unused ones before it, in the order they stand, so that none is written over
  // before it has moved: the text is cleared out where it stands, in no more memory than it already takes, and the
  // pages it no longer needs are given back.
  char* const text = FText->Data();
  std::size_t to = 0, kept = 0;
  for (std::size_t r = 0; r < FRuns.size(); ++r) {
    const int entry = FRuns[r].second;
    if (entry < 0) continue;
    const std::size_t from = FRuns[r].first;
    const std::size_t end = r + 1 < FRuns.size() ? FRuns[r + 1].first : FText->Size();
    std::memmove(text + to, text + from, end - from);
    FEntries[std::size_t(entry)].run = std::uint32_t(kept);
    FRuns[kept++] = {std::uint32_t(to), entry};
    to += end - from;
  }
  FRuns.resize(kept);
  FText->Truncate(to);
  FUnused = 0;
  return true;
}

QString TCategoryText::RereadSql() { return QStringLiteral("SELECT Cat_id, Title, Body FROM notes WHERE NoteID = ?"); }

bool TCategoryText::Reread(TSqlStatement& reread, qint64 key) {
  reread.Bind(1, QVariant(key));
  const auto done = qScopeGuard([&reread] { reread.Reset(); });
  if (reread.Step() && (FCategory == kEveryCategory || reread.ColumnInt64(0) == FCategory))
    return Put(key, reread.ColumnInt64(0), reread, 1);
  const int index = IndexOf(key);
  if (index >= 0) Leave(FEntries[std::size_t(index)]);
  return true;
}

bool TCategoryText::Reorder(TSqlDatabase& db) {
  // The lists' order, for the whole notebook as for a category.
  const bool every = FCategory == kEveryCategory;
  TSqlStatement st = db.Prepare(QStringLiteral("SELECT NoteID FROM notes %1ORDER BY ")
                                    .arg(every ? QString() : QStringLiteral("WHERE Cat_id = ? ")) +
                                ListOrder());
  if (!every) st.Bind(1, QVariant(FCategory));
  std::vector<int> order;
  order.reserve(FEntries.size());
  while (st.Step()) {
    const int index = IndexOf(st.ColumnInt64(0));
    // An entry the copy has not read: it is not the notebook's text.
    if (index < 0 || FEntries[std::size_t(index)].run == kNone) return false;
    order.push_back(index);
  }
  FOrder = std::move(order);
  return true;
}

std::pair<int, std::size_t> TCategoryText::RunAt(std::size_t at, std::size_t& run) const {
  // Matches are found left to right: the run is looked for from the last one on.
  while (run + 1 < FRuns.size() && FRuns[run + 1].first <= at) ++run;
  return {FRuns[run].second, run + 1 < FRuns.size() ? FRuns[run + 1].first : FText->Size()};
}

void TCategoryText::MarkExact(const std::string& needle, const TSpan& span, std::vector<char>& found) const {
  const char* const text = FText->Data();
  const std::size_t size = span.end;
  std::size_t run = span.run;
  for (std::size_t from = span.begin; from < size;) {
    const std::size_t at = FindBytes(text, size, from, needle);
    if (at == std::string_view::npos) break;
    const auto [entry, runEnd] = RunAt(at, run);
    if (entry >= 0) found[std::size_t(entry)] = 1;
    from = runEnd;
  }
}

void TCategoryText::MarkAnchored(const std::string& needle, const std::vector<bool>& loose, std::size_t anchor,
                                 std::size_t anchorSize, const TSpan& span, std::vector<char>& found) const {
  const char* const text = FText->Data();
  const std::size_t size = span.end;
  const auto fits = [&](std::size_t start) {
    for (std::size_t k = 0; k < needle.size(); ++k) {
      const char c = text[start + k];
      if (loose[k] ? LooseClass(needle[k]).find(c) == std::string_view::npos : c != needle[k]) return false;
    }
    return true;
  };
  std::size_t run = span.run;
  for (std::size_t from = span.begin + anchor; from < size;) {
    const std::size_t at = FindBytes(text, size, from, std::string_view(needle).substr(anchor, anchorSize));
    if (at == std::string_view::npos) break;
    const std::size_t start = at - anchor;
    const auto [entry, runEnd] = RunAt(at, run);
    // The field ends before the whole needle could: 0xFF fits no letter.
    if (entry < 0 || found[std::size_t(entry)]) {
      from = runEnd + anchor;
    } else if (start + needle.size() <= size && fits(start)) {
      found[std::size_t(entry)] = 1;
      from = runEnd + anchor;
    } else {
      from = at + 1;
    }
  }
}

void TCategoryText::InSpans(const std::function<void(const TSpan&)>& mark) const {
  const std::size_t size = FText->Size();
  if (size < kSplitBytes || FRuns.size() < 2) return mark(TSpan{0, 0, size});
  // Split where a run begins, near the middle.
  const auto middle = std::lower_bound(FRuns.begin(), FRuns.end(), std::make_pair(std::uint32_t(size / 2), 0),
                                       [](const auto& a, const auto& b) { return a.first < b.first; });
  const std::size_t run = std::size_t(middle - FRuns.begin());
  if (run == 0 || run >= FRuns.size()) return mark(TSpan{0, 0, size});
  const TSpan first{0, 0, FRuns[run].first}, second{run, FRuns[run].first, size};
  std::thread other;
  try {
    other = std::thread([&] { mark(second); });
  } catch (const std::system_error&) {
    // No thread to be had: one after the other.
    mark(first);
    mark(second);
    return;
  }
  mark(first);
  other.join();
}

std::optional<std::vector<qint64>> TCategoryText::Find(const std::u32string& folded,
                                                       std::optional<qint64> category) const {
  std::vector<char> found(FEntries.size(), 0);
  // Marks the entries where one spelling stands; false when it has too many spellings of its own to look for.
  const auto mark = [&](const std::u32string& search) {
    std::string needle;
    for (const char32_t c : search) AppendFoldedChar(needle, c);
    std::vector<bool> loose(needle.size());
    std::size_t spellings = 1;
    // The longest run of letters that find only themselves leads the search.
    std::size_t anchor = 0, anchorSize = 0;
    for (std::size_t k = 0, runStart = 0; k <= needle.size(); ++k) {
      if (k < needle.size() && !LooseClass(needle[k]).empty()) {
        loose[k] = true;
        spellings = std::min(spellings * LooseClass(needle[k]).size(), kMostSpellings + 1);
      }
      if (k == needle.size() || loose[k]) {
        if (k - runStart > anchorSize) anchor = runStart, anchorSize = k - runStart;
        runStart = k + 1;
      }
    }
    if (spellings == 1) {
      InSpans([&](const TSpan& span) { MarkExact(needle, span, found); });
    } else if (anchorSize > 0) {
      InSpans([&](const TSpan& span) { MarkAnchored(needle, loose, anchor, anchorSize, span, found); });
    } else if (spellings <= kMostSpellings) {
      // Nothing but such letters ("cd"): each spelling looked for on its own.
      for (std::size_t n = 0; n < spellings; ++n) {
        std::string spelling = needle;
        for (std::size_t k = 0, rest = n; k < needle.size(); ++k) {
          const std::string_view letters = LooseClass(needle[k]);
          spelling[k] = letters[rest % letters.size()];
          rest /= letters.size();
        }
        InSpans([&](const TSpan& span) { MarkExact(spelling, span, found); });
      }
    } else {
      return false;
    }
    return true;
  };
  // "dj" is đ typed without its diacritic: a search holding it is looked for as written, and with đ in the place of
  // each "dj" in every combination.
  std::vector<std::size_t> joined;
  for (std::size_t k = 1; k < folded.size(); ++k)
    if (folded[k - 1] == U'd' && folded[k] == U'j') joined.push_back(k - 1);
  if (folded.empty()) {
    for (std::size_t i = 0; i < FEntries.size(); ++i) found[i] = FEntries[i].found ? 1 : 0;
  } else if (joined.empty()) {
    if (!mark(folded)) return std::nullopt;
  } else if (joined.size() <= kMostJoined) {
    for (std::size_t n = 0; n < (std::size_t(1) << joined.size()); ++n) {
      std::u32string spelling;
      spelling.reserve(folded.size());
      for (std::size_t k = 0, pair = 0; k < folded.size(); ++k) {
        const bool atPair = pair < joined.size() && joined[pair] == k;
        if (atPair && ((n >> pair) & 1)) {
          spelling += kJoinedLetter;
          ++k;
        } else {
          spelling += folded[k];
        }
        if (atPair) ++pair;
      }
      if (!mark(spelling)) return std::nullopt;
    }
  } else {
    return std::nullopt;
  }
  std::vector<qint64> keys;
  keys.reserve(std::size_t(std::count(found.begin(), found.end(), 1)));
  for (const int i : FOrder) {
    const Entry& e = FEntries[std::size_t(i)];
    if (found[std::size_t(i)] && (!category || e.category == *category)) keys.push_back(e.key);
  }
  return keys;
}
