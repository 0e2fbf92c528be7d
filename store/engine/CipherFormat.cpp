/*
 * Reads the engine's version and sets the connection to the notebooks' format. Versions below 3
 * are refused, version 4 and later take one compatibility setting, and version 3 takes the page
 * size, the key rounds, the HMAC key rounds and the HMAC, one by one.
 */
#include "store/engine/CipherFormat.h"

#include <sqlite3.h>

#include <cstdlib>
#include <string>

namespace {

int Exec(sqlite3* db, const std::string& sql) { return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr); }

}  // namespace

std::string CipherVersion(sqlite3* db) {
  std::string version;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA cipher_version", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
    if (const auto* text = sqlite3_column_text(st, 0)) version = reinterpret_cast<const char*>(text);
  sqlite3_finalize(st);
  return version;
}

int UseNotebookCipherFormat(sqlite3* db) {
  using namespace NotebookCipher;
  // strtol keeps only the leading number: "4.5.6 community" gives 4, and text without a leading
  // digit gives 0.
  const long major = std::strtol(CipherVersion(db).c_str(), nullptr, 10);
  if (major < 3) return SQLITE_MISUSE;
  // From version 4 on, one setting gives back all of version 3's.
  if (major >= 4) return Exec(db, "PRAGMA cipher_compatibility = 3");
  // The settings go in this order, and the first one that fails stops the rest and returns its
  // code.
  for (const std::string& sql :
       {"PRAGMA cipher_page_size = " + std::to_string(kPageSize), "PRAGMA kdf_iter = " + std::to_string(kKeyRounds),
        "PRAGMA fast_kdf_iter = " + std::to_string(kHmacKeyRounds), std::string("PRAGMA cipher_use_hmac = ON")})
    if (const int rc = Exec(db, sql); rc != SQLITE_OK) return rc;
  return SQLITE_OK;
}
