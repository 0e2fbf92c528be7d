/*
 * Keeps secret bytes in private anonymous pages marked to be left out of core dumps, and cleanses
 * them before they are unmapped. Reserve grows a buffer by mapping new pages, copying the bytes
 * over and wiping the old pages, so growing leaves no copy behind; Append, AppendHex, AppendUnhex
 * and Resize all grow through it. A move hands the pages over and leaves the source empty, with no
 * pages.
 */
#include "store/engine/Secret.h"

#include <openssl/crypto.h>

#include <sys/mman.h>
#include <unistd.h>
#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace {

std::size_t PageSize() {
  // Asked once and kept in a function-local static, since every Reserve rounds to it.
  static const auto size = std::size_t(::sysconf(_SC_PAGESIZE));
  return size;
}

// Whole pages of their own: madvise works on pages, and nothing else of the
// program shares them, so leaving them out of a core dump leaves out nothing else.
char* TakePages(std::size_t room) {
  void* at = ::mmap(nullptr, room, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // A failed mapping is reported the way a failed new is.
  if (at == MAP_FAILED || at == nullptr) throw std::bad_alloc();
  ::madvise(at, room, MADV_DONTDUMP);
  return static_cast<char*>(at);
}

void GivePages(char* at, std::size_t used, std::size_t room) {
  if (!at) return;
  // Only the first `used` bytes can hold secret bytes: Resize wipes any bytes it drops, and fresh
  // anonymous pages start zeroed.
  OPENSSL_cleanse(at, used);
  ::munmap(at, room);
}

}  // namespace

TSecret::TSecret(QByteArrayView bytes) { Append(bytes); }

TSecret::~TSecret() { GivePages(FData, FSize, FRoom); }

TSecret::TSecret(TSecret&& other) noexcept
    : FData(std::exchange(other.FData, nullptr)),
      FSize(std::exchange(other.FSize, 0)),
      FRoom(std::exchange(other.FRoom, 0)) {}

TSecret& TSecret::operator=(TSecret&& other) noexcept {
  // Without this, moving an object into itself would unmap its pages and then keep the dangling
  // pointer.
  if (this == &other) return *this;
  GivePages(FData, FSize, FRoom);
  FData = std::exchange(other.FData, nullptr);
  FSize = std::exchange(other.FSize, 0);
  FRoom = std::exchange(other.FRoom, 0);
  return *this;
}

char* TSecret::Reserve(std::size_t room) {
  if (room <= FRoom && FData) return FData;
  const std::size_t page = PageSize();
  // At least doubles the room. With 4096-byte pages and FRoom 4096, a request for 4100 asks for
  // 8192, which is already whole pages; a first request for 1 byte maps 4096.
  const std::size_t pages = std::max<std::size_t>(room, 2 * FRoom);
  const std::size_t rounded = (std::max<std::size_t>(pages, 1) + page - 1) / page * page;
  char* grown = TakePages(rounded);
  // The old bytes are copied across before GivePages wipes them.
  if (FSize) std::memcpy(grown, FData, FSize);
  GivePages(FData, FSize, FRoom);
  FData = grown;
  FRoom = rounded;
  return grown;
}

void TSecret::Append(QByteArrayView bytes) {
  if (bytes.isEmpty()) return;
  char* data = Reserve(FSize + std::size_t(bytes.size()));
  std::memcpy(data + FSize, bytes.data(), std::size_t(bytes.size()));
  FSize += std::size_t(bytes.size());
}

void TSecret::AppendHex(QByteArrayView bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  if (bytes.isEmpty()) return;
  char* data = Reserve(FSize + 2 * std::size_t(bytes.size()));
  for (const char b : bytes) {
    const auto byte = static_cast<unsigned char>(b);
    data[FSize++] = kDigits[byte >> 4];
    data[FSize++] = kDigits[byte & 0x0F];
  }
}

bool TSecret::AppendUnhex(QByteArrayView hex) {
  const auto digit = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  // Every digit is checked before any room is taken, so a bad string adds nothing; an empty one
  // succeeds.
  if (hex.size() % 2 != 0) return false;
  for (const char c : hex)
    if (digit(c) < 0) return false;
  if (hex.isEmpty()) return true;
  char* data = Reserve(FSize + std::size_t(hex.size()) / 2);
  // "aF" gives 10 << 4 | 15, the byte 0xAF.
  for (qsizetype i = 0; i < hex.size(); i += 2) data[FSize++] = char(digit(hex[i]) << 4 | digit(hex[i + 1]));
  return true;
}

void TSecret::Resize(std::size_t size) {
  if (size < FSize)
    OPENSSL_cleanse(FData + size, FSize - size);
  else if (size > FSize)
    Reserve(size);
  FSize = size;
}

void TSecret::Clear() {
  GivePages(FData, FSize, FRoom);
  FData = nullptr;
  FSize = FRoom = 0;
}

bool TSecret::operator==(const TSecret& other) const {
  // CRYPTO_memcmp's time does not depend on where equal-length bytes first differ; only the
  // lengths are compared plainly.
  return FSize == other.FSize && (FSize == 0 || CRYPTO_memcmp(FData, other.FData, FSize) == 0);
}

TSecret Utf8Of(QStringView text) {
  QByteArray utf8 = text.toUtf8();
  TSecret taken(utf8);
  // Made here and used only here: no copy shares its bytes.
  OPENSSL_cleanse(utf8.data(), std::size_t(utf8.size()));
  return taken;
}

TSecret TakeUtf8(QString& text) {
  TSecret taken = Utf8Of(text);
  text.fill(QChar(u'\0'));
  text.clear();
  return taken;
}
