// The text readers and the case folding that the dialect's collation and
// its LIKE share, and the two functions the engine calls. Inside the engine
// only: JetSql.h is the dialect's face.
#pragma once

#include <QChar>
#include <QString>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <sqlite3.h>

namespace JetText {

constexpr char32_t kReplacement = 0xFFFD;

// SQLite hands text over as UTF-8 with a length and may hold anything, embedded NULs and broken sequences included;
// decoding in place keeps the collation free of allocations, and a broken byte reads as U+FFFD so that every input
// still gets an order.
class Utf8Reader {
public:
  Utf8Reader(const void* data, int size) : p_(static_cast<const unsigned char*>(data)), end_(p_ + std::max(size, 0)) {}

  bool AtEnd() const { return p_ >= end_; }

  char32_t Next() {
    const unsigned char lead = *p_++;
    if (lead < 0x80) return lead;
    int extra = 0;
    char32_t cp = 0;
    char32_t least = 0;
    if ((lead & 0xE0) == 0xC0) {
      extra = 1, cp = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, cp = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, cp = lead & 0x07, least = 0x10000;
    } else {
      return kReplacement;
    }
    const unsigned char* q = p_;
    for (int i = 0; i < extra; ++i, ++q) {
      if (q >= end_ || (*q & 0xC0) != 0x80) return kReplacement;
      cp = (cp << 6) | (*q & 0x3F);
    }
    p_ = q;
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacement;
    return cp;
  }

protected:
  const unsigned char* p_;
  const unsigned char* end_;
};

// A text searched for a match: between matches the search skips to the next
// place where one can begin. Every byte below 0x80 starts a character, and
// the reader decodes it as itself whatever stands before it, so skipping to
// one keeps the reading in step.
class Utf8Text : public Utf8Reader {
public:
  using Utf8Reader::Utf8Reader;

  // Moves to the next of the bytes; false when none is left.
  bool SkipToAny(const std::array<unsigned char, 3>& bytes) {
    const unsigned char* to = end_;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (!next_[i] || next_[i] < p_) next_[i] = i > 0 && bytes[i] == bytes[i - 1] ? next_[i - 1] : Find(bytes[i]);
      to = std::min(to, next_[i]);
    }
    p_ = to;
    return p_ < end_;
  }

private:
  const unsigned char* Find(unsigned char byte) const {
    const void* at = std::memchr(p_, byte, std::size_t(end_ - p_));
    return at ? static_cast<const unsigned char*>(at) : end_;
  }
  // Where the next of each byte stands, found once and kept until passed.
  std::array<const unsigned char*, 3> next_{};
};

class Utf16Reader {
public:
  explicit Utf16Reader(const QString& s) : p_(reinterpret_cast<const char16_t*>(s.utf16())), end_(p_ + s.size()) {}

  bool AtEnd() const { return p_ >= end_; }

  char32_t Next() {
    const char16_t unit = *p_++;
    if (QChar::isHighSurrogate(unit) && p_ < end_ && QChar::isLowSurrogate(*p_)) {
      return QChar::surrogateToUcs4(unit, *p_++);
    }
    return QChar::isSurrogate(unit) ? kReplacement : unit;
  }

  // Reads on, character by character.
  bool SkipToAny(const std::array<unsigned char, 3>&) { return true; }

private:
  const char16_t* p_;
  const char16_t* end_;
};

// Every character of a text, a broken one as U+FFFD.
std::u32string CodePoints(const QString& s);
std::u32string CodePoints(const void* data, int size);

inline char32_t Fold(char32_t c) {
  if (c < 0x80) return c >= U'A' && c <= U'Z' ? c + (U'a' - U'A') : c;
  return QChar::toCaseFolded(c);
}

// Serbian is often typed without its diacritics: each of its letters with
// one, folded, and the plain letter it is typed as when they are left out.
struct TDiacriticLetter {
  char32_t letter;
  char32_t plain;
};
inline constexpr std::array<TDiacriticLetter, 5> kDiacriticLetters{{
    {0x010D, U'c'},  // č
    {0x0107, U'c'},  // ć
    {0x0161, U's'},  // š
    {0x017E, U'z'},  // ž
    {0x0111, U'd'},  // đ
}};

// The place of a folded letter in kDiacriticLetters, or -1.
inline int DiacriticIndex(char32_t folded) {
  if (folded < 0x0107 || folded > 0x017E) return -1;
  for (std::size_t i = 0; i < kDiacriticLetters.size(); ++i)
    if (kDiacriticLetters[i].letter == folded) return int(i);
  return -1;
}

// A folded character as typed without its diacritic: the plain letter of one
// of kDiacriticLetters, and every other character itself.
inline char32_t Plain(char32_t folded) {
  const int i = DiacriticIndex(folded);
  return i < 0 ? folded : kDiacriticLetters[std::size_t(i)].plain;
}

// Whether a folded letter of a search text finds a folded character of the
// text: itself, and when the search's letter is one a diacritic was left out
// of, the letters with it too ("c" finds č and ć, "č" finds only č).
inline bool Finds(char32_t search, char32_t text) { return search == text || Plain(text) == search; }

// For each ASCII character, the first UTF-8 byte of the characters beyond
// ASCII that fold to it or, folded, read as it without their diacritic (0xE2
// of the Kelvin sign for k, 0xC5 of š and the long s for s, 0xC4 of č and ć
// for c): 0 when there are none, -1 when they begin with different bytes.
const std::array<int, 0x80>& LeadBytesFoldingTo();

// A search's text folded as a pattern's letters are: what a pattern "%text%"
// that holds it literally looks for.
std::u32string FoldedSearchOf(const QString& text);

// The collation SERBIAN and the like function, as the engine calls them.
int SerbianCollation(void*, int sizeA, const void* a, int sizeB, const void* b);
void LikeFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv);

}  // namespace JetText
