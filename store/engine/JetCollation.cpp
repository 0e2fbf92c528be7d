// The collation SERBIAN: the order of Serbian and English words as their
// users expect.
#include "store/engine/JetSql.h"
#include "store/engine/JetText.h"

#include <QString>

#include <array>
#include <cstdint>
#include <cstring>

namespace JetText {
namespace {

// ---------------------------------------------------------------------------------------------------------------------
// SERBIAN collation.
//
// A folded character weighs (base << 24) | rank. A letter of its own keeps its code point as base with rank 0; the
// Serbian letters take the base of the letter they follow in the alphabet with a small rank, and other accented
// letters the base of their unaccented letter with a rank above those, so that é sits by e instead of after z. Every
// folded character gets a weight of its own, which keeps "equal weights" the same as "equal when folded".

constexpr char32_t kTableSize = 0x500;  // Latin and Cyrillic, where the letters that move live.

std::uint64_t Weigh(char32_t base, std::uint32_t rank) { return (std::uint64_t(base) << 24) | rank; }

std::uint64_t WeighFolded(char32_t f) {
  switch (f) {
    case U'č': return Weigh(U'c', 1);
    case U'ć': return Weigh(U'c', 2);
    case U'đ': return Weigh(U'd', 1);
    case U'š': return Weigh(U's', 1);
    case U'ž': return Weigh(U'z', 1);
    // Serbian Cyrillic: the letters missing from the Russian order of the block go where the azbuka has them.
    case U'ђ': return Weigh(U'д', 1);
    case U'ј': return Weigh(U'и', 1);
    case U'љ': return Weigh(U'л', 1);
    case U'њ': return Weigh(U'н', 1);
    case U'ћ': return Weigh(U'т', 1);
    case U'џ': return Weigh(U'ч', 1);
    default: break;
  }
  if (QChar::decompositionTag(f) == QChar::Canonical) {
    const QString base = QString::fromUcs4(&f, 1).normalized(QString::NormalizationForm_D);
    if (!base.isEmpty() && base.at(0).isLetter() && base.at(0).unicode() != f) {
      return Weigh(Fold(base.at(0).unicode()), 0x10 + std::uint32_t(f));
    }
  }
  return Weigh(f, 0);
}

std::uint64_t SerbianWeight(char32_t c) {
  static const auto table = [] {
    std::array<std::uint64_t, kTableSize> t{};
    for (char32_t i = 0; i < kTableSize; ++i) t[i] = WeighFolded(i);
    return t;
  }();
  const char32_t f = Fold(c);
  return f < kTableSize ? table[f] : WeighFolded(f);
}

// An accent on a letter other than the Serbian ones weighs less than any letter after it: résumé goes before resz.
std::uint64_t PrimaryWeight(std::uint64_t weight) {
  return (weight & 0xFFFFFF) >= 0x10 ? weight & ~std::uint64_t(0xFFFFFF) : weight;
}

// Three passes, each deciding only between strings the one before found equal: letters without their accents, then
// with them, then the code points themselves.
template <typename Reader>
int CompareSerbian(const Reader& first, const Reader& second) {
  const auto pass = [&](auto key) {
    Reader a = first;
    Reader b = second;
    while (!a.AtEnd() && !b.AtEnd()) {
      const auto ka = key(a.Next());
      const auto kb = key(b.Next());
      if (ka != kb) return ka < kb ? -1 : 1;
    }
    return a.AtEnd() == b.AtEnd() ? 0 : (a.AtEnd() ? -1 : 1);
  };
  if (const int r = pass([](char32_t c) { return PrimaryWeight(SerbianWeight(c)); })) return r;
  if (const int r = pass([](char32_t c) { return SerbianWeight(c); })) return r;
  return pass([](char32_t c) { return std::uint64_t(c); });
}

}  // namespace

int SerbianCollation(void*, int sizeA, const void* a, int sizeB, const void* b) {
  if (const int r = CompareSerbian(Utf8Reader(a, sizeA), Utf8Reader(b, sizeB))) return r;
  // Different broken bytes decode alike; the bytes themselves keep such strings apart.
  const int common = std::min(sizeA, sizeB);
  if (const int r = common > 0 ? std::memcmp(a, b, std::size_t(common)) : 0) return r < 0 ? -1 : 1;
  return sizeA == sizeB ? 0 : (sizeA < sizeB ? -1 : 1);
}

}  // namespace JetText

using namespace JetText;

int SerbianCompare(const QString& a, const QString& b) {
  if (const int r = CompareSerbian(Utf16Reader(a), Utf16Reader(b))) return r;
  // Lone surrogates all read as U+FFFD; their units keep such strings apart.
  const int r = QStringView(a).compare(QStringView(b), Qt::CaseSensitive);
  return r == 0 ? 0 : (r < 0 ? -1 : 1);
}
