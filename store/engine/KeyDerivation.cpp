#include "store/engine/KeyDerivation.h"

// The SHA-1 block function, which OpenSSL 3 still has but calls deprecated.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <algorithm>
#include <array>

namespace {

constexpr int kBlock = 64, kDigest = 20;

// What a derivation works on, in one place, so that all of it is wiped at the end.
struct TWork {
  // The HMAC key, padded to a block, and each pad made from it.
  std::array<unsigned char, kBlock> key{};
  std::array<unsigned char, kBlock> pad{};
  // The hash states after each pad, taken once.
  SHA_CTX inner{}, outer{};
  // The state being hashed, one round's hash and the block of 20 bytes after a pad.
  SHA_CTX c{};
  unsigned char u[kDigest]{};
  std::array<unsigned char, kBlock> last{};
  std::array<unsigned char, kDigest> sum{};
};

// Hashes `last` after the pad whose state is `from`, and puts the digest back at the start of `last`.
void HashLast(TWork& w, const SHA_CTX& from) {
  w.c = from;
  SHA1_Transform(&w.c, w.last.data());
  const SHA_LONG* digest[5] = {&w.c.h0, &w.c.h1, &w.c.h2, &w.c.h3, &w.c.h4};
  for (int i = 0; i < 5; ++i)
    for (int b = 0; b < 4; ++b) w.last[i * 4 + b] = static_cast<unsigned char>(*digest[i] >> (24 - 8 * b));
}

// Wipes the stack below the caller, where the hash functions kept their
// schedules of words (of the pads, and of the last rounds).
__attribute__((noinline)) void WipeStackBelow() {
  unsigned char room[16384];
  OPENSSL_cleanse(room, sizeof room);
}

}  // namespace

// Written out rather than taken from OpenSSL's PKCS5_PBKDF2_HMAC_SHA1, which
// gives the same bytes two to three times slower: it hashes both pads again
// in every round, where here their states are taken once and each later round
// is one block function per pad.
TSecret Pbkdf2HmacSha1(QByteArrayView secret, QByteArrayView salt, int rounds, int size) {
  TWork w;
  if (secret.size() > kBlock)
    SHA1(reinterpret_cast<const unsigned char*>(secret.data()), std::size_t(secret.size()), w.key.data());
  else
    std::copy(secret.begin(), secret.end(), w.key.begin());
  SHA1_Init(&w.inner);
  SHA1_Init(&w.outer);
  for (int i = 0; i < kBlock; ++i) w.pad[i] = w.key[i] ^ 0x36;
  SHA1_Update(&w.inner, w.pad.data(), kBlock);
  for (int i = 0; i < kBlock; ++i) w.pad[i] = w.key[i] ^ 0x5c;
  SHA1_Update(&w.outer, w.pad.data(), kBlock);
  // From the second round on, each hash is of 20 bytes after a pad: one block
  // with its padding and length (84 bytes) laid out once.
  w.last[kDigest] = 0x80;
  w.last[kBlock - 2] = (84 * 8) >> 8;
  w.last[kBlock - 1] = (84 * 8) & 0xFF;
  TSecret out;
  for (quint32 block = 1; out.Size() < std::size_t(size); ++block) {
    const unsigned char count[4] = {static_cast<unsigned char>(block >> 24), static_cast<unsigned char>(block >> 16),
                                    static_cast<unsigned char>(block >> 8), static_cast<unsigned char>(block)};
    w.c = w.inner;
    SHA1_Update(&w.c, salt.data(), std::size_t(salt.size()));
    SHA1_Update(&w.c, count, sizeof count);
    SHA1_Final(w.u, &w.c);
    w.c = w.outer;
    SHA1_Update(&w.c, w.u, kDigest);
    SHA1_Final(w.u, &w.c);
    std::copy(w.u, w.u + kDigest, w.sum.begin());
    std::copy(w.u, w.u + kDigest, w.last.begin());
    for (int r = 1; r < rounds; ++r) {
      HashLast(w, w.inner);
      HashLast(w, w.outer);
      for (int i = 0; i < kDigest; ++i) w.sum[i] ^= w.last[i];
    }
    out.Append(QByteArrayView(reinterpret_cast<const char*>(w.sum.data()),
                              std::min<qsizetype>(kDigest, qsizetype(size) - qsizetype(out.Size()))));
  }
  OPENSSL_cleanse(&w, sizeof w);
  WipeStackBelow();
  return out;
}
