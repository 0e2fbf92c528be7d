// The Jet dialect (the SERBIAN collation and the like function) as an
// extension of the sqlcipher shell, so that the shell runs the windows'
// statements exactly as the program's own connection does:
//   .load /path/to/libnotarium-jet
#include "store/engine/JetSql.h"

struct sqlite3;
struct sqlite3_api_routines;

// The shell and the extension share one engine library, so the dialect
// registers through the same calls the program makes.
extern "C" int sqlite3_extension_init(sqlite3* db, char**, const sqlite3_api_routines*) {
  return RegisterJetDialect(db);
}
