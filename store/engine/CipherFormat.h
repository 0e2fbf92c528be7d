// The file format of every notebook: SQLCipher 3's. Pages of 1024 bytes,
// each ending in 48 reserved bytes (a 16-byte IV, the page's 20-byte
// HMAC-SHA1, padding); the key PBKDF2-HMAC-SHA1 of the password over the
// file's first 16 bytes in 64,000 rounds; the HMAC key PBKDF2-HMAC-SHA1 of
// the key over that salt XOR 0x3a in 2 rounds. Later SQLCipher versions
// changed every default, so the format is set at each open, not assumed.
#pragma once

#include <string>

struct sqlite3;

namespace NotebookCipher {
constexpr int kPageSize = 1024;
constexpr int kSaltSize = 16;
constexpr int kKeySize = 32;
constexpr int kKeyRounds = 64000;
constexpr int kReserve = 48;
constexpr int kIvSize = 16;
constexpr int kHmacSize = 20;
constexpr char kHmacSaltMask = 0x3a;
constexpr int kHmacKeyRounds = 2;
}  // namespace NotebookCipher

// The engine's version, as "3.4.1" or "4.5.6 community"; empty for an engine
// without encryption.
std::string CipherVersion(sqlite3* db);

// Sets a connection that has its key and has read nothing yet to the
// notebooks' format, on SQLCipher 3 and on every later version. Returns the
// engine's result code; SQLITE_MISUSE for an engine without encryption or
// older than 3.
int UseNotebookCipherFormat(sqlite3* db);
