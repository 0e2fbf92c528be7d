/*
 * Turns UTF-16 strings and UTF-8 buffers into code-point strings, and builds once a table from
 * each ASCII character to the UTF-8 lead byte of the non-ASCII characters folding to it.
 */
#include "store/engine/JetText.h"

namespace JetText {

std::u32string CodePoints(const QString& s) {
  std::u32string out;
  out.reserve(s.size());
  for (Utf16Reader r(s); !r.AtEnd();) out.push_back(r.Next());
  return out;
}

std::u32string CodePoints(const void* data, int size) {
  std::u32string out;
  // A negative size reserves nothing.
  out.reserve(std::max(size, 0));
  for (Utf8Reader r(data, size); !r.AtEnd();) out.push_back(r.Next());
  return out;
}

const std::array<int, 0x80>& LeadBytesFoldingTo() {
  static const auto table = [] {
    std::array<int, 0x80> t{};
    for (char32_t c = 0x80; c < 0x20000; ++c) {
      const char32_t f = Plain(Fold(c));
      if (f >= 0x80) continue;
      const int lead = static_cast<unsigned char>(QString::fromUcs4(&c, 1).toUtf8().at(0));
      // Zero means no character found yet; a second, different lead byte sets -1, so only an
      // agreed lead byte survives.
      t[f] = t[f] == 0 || t[f] == lead ? lead : -1;
    }
    return t;
  }();
  return table;
}

}  // namespace JetText
