#include "KeyDerivation.h"

// The SHA-1 block function, which OpenSSL 3 still has but calls deprecated.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/sha.h>

#include <algorithm>
#include <array>

// Written out rather than taken from OpenSSL's PKCS5_PBKDF2_HMAC_SHA1, which
// gives the same bytes two to three times slower: it hashes both pads again
// in every round, where here their states are taken once and each later round
// is one block function per pad.
QByteArray Pbkdf2HmacSha1(const QByteArray& secret, const QByteArray& salt, int rounds, int size) {
  constexpr int kBlock = 64, kDigest = 20;
  // The HMAC key, padded to a block; the two pads' hash states are taken once.
  std::array<unsigned char, kBlock> key{};
  if (secret.size() > kBlock)
    SHA1(reinterpret_cast<const unsigned char*>(secret.constData()), std::size_t(secret.size()), key.data());
  else
    std::copy(secret.begin(), secret.end(), key.begin());
  std::array<unsigned char, kBlock> pad{};
  SHA_CTX inner, outer;
  SHA1_Init(&inner);
  SHA1_Init(&outer);
  for (int i = 0; i < kBlock; ++i) pad[i] = key[i] ^ 0x36;
  SHA1_Update(&inner, pad.data(), kBlock);
  for (int i = 0; i < kBlock; ++i) pad[i] = key[i] ^ 0x5c;
  SHA1_Update(&outer, pad.data(), kBlock);
  // From the second round on, each hash is of 20 bytes after a pad: one block
  // with its padding and length (84 bytes) laid out once.
  std::array<unsigned char, kBlock> last{};
  last[kDigest] = 0x80;
  last[kBlock - 2] = (84 * 8) >> 8;
  last[kBlock - 1] = (84 * 8) & 0xFF;
  const auto hashLast = [&last](const SHA_CTX& from) {
    SHA_CTX c = from;
    SHA1_Transform(&c, last.data());
    const SHA_LONG digest[5] = {c.h0, c.h1, c.h2, c.h3, c.h4};
    for (int w = 0; w < 5; ++w)
      for (int b = 0; b < 4; ++b) last[w * 4 + b] = static_cast<unsigned char>(digest[w] >> (24 - 8 * b));
  };
  QByteArray out;
  for (quint32 block = 1; out.size() < size; ++block) {
    unsigned char u[kDigest];
    const unsigned char count[4] = {static_cast<unsigned char>(block >> 24), static_cast<unsigned char>(block >> 16),
                                    static_cast<unsigned char>(block >> 8), static_cast<unsigned char>(block)};
    SHA_CTX c = inner;
    SHA1_Update(&c, salt.constData(), std::size_t(salt.size()));
    SHA1_Update(&c, count, sizeof count);
    SHA1_Final(u, &c);
    c = outer;
    SHA1_Update(&c, u, kDigest);
    SHA1_Final(u, &c);
    std::array<unsigned char, kDigest> sum;
    std::copy(u, u + kDigest, sum.begin());
    std::copy(u, u + kDigest, last.begin());
    for (int r = 1; r < rounds; ++r) {
      hashLast(inner);
      hashLast(outer);
      for (int i = 0; i < kDigest; ++i) sum[i] ^= last[i];
    }
    out.append(reinterpret_cast<const char*>(sum.data()), std::min<qsizetype>(kDigest, size - out.size()));
  }
  return out;
}
