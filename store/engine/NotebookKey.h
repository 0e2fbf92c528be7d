// What unlocks a notebook: the program's own password, which every notebook
// has unless its user gave it a passphrase, or that passphrase.
//
// Either is turned into the cipher's key by PBKDF2-HMAC-SHA1 over the file's
// salt (its first 16 bytes): the program's password in the 64,000 rounds of
// the notebook format, a passphrase in 1,000,000, so that each guess at it
// costs an attacker with the file a good part of a second. The file keeps no
// count of rounds: a passphrase's notebook opens only with the same 1,000,000.
// A passphrase is kept only until its key is derived, then wiped; the key
// stays, for the file it was derived for and for copies of that file (a
// backup keeps the salt with the key). Both are held as TSecret: out of a
// core dump, and wiped when let go.
#pragma once

#include "store/engine/Secret.h"

#include <QByteArray>
#include <QString>

#include <memory>

class TNotebookKey {
public:
  // The program's own password.
  TNotebookKey();
  // A password taken as the program's is (for the few that pass another).
  TNotebookKey(const QString& password);  // NOLINT(google-explicit-constructor): a password is a key
  // The user's own passphrase, in UTF-8 whatever the locale. The caller
  // wipes its own QString; the UTF-8 made from it here is wiped.
  static TNotebookKey Passphrase(const QString& passphrase);
  // The user's own passphrase as its UTF-8 bytes, taken over.
  static TNotebookKey Passphrase(TSecret utf8);

  // Whether this is a passphrase of the user's own.
  bool OwnPassphrase() const;
  // The rounds its keys are derived in.
  int Rounds() const;
  // The key as the engine takes it (sqlite3_key_v2), for the file whose
  // first page starts with `salt`, or for a new file (an empty `salt`): the
  // derived key as "x'HEX'", a passphrase's new file with the salt it was
  // derived with after it ("x'KEYSALT'"); for a new file locked with the
  // program's password, that password, which the engine derives from with a
  // salt of its own. Empty for no password at all. Raises EDatabaseError for
  // a passphrase already wiped and asked for another file.
  TSecret KeyText(const QByteArray& salt) const;
  // The key derived for `salt`.
  TSecret KeyFor(const QByteArray& salt) const;

private:
  struct TState;
  std::shared_ptr<TState> FState;
};

namespace NotebookCipher {
// The rounds of a passphrase's key derivation.
constexpr int kPassphraseRounds = 1000000;
}  // namespace NotebookCipher

// The rounds a passphrase given now is derived with: kPassphraseRounds, or
// the test's.
int PassphraseRounds();

// Derives the keys of the passphrases given from now on in `rounds` rounds,
// so that a test making and opening its own passphrase notebooks does not
// spend a quarter of a second on each; 0 gives back kPassphraseRounds. A
// notebook made so opens only in the same test.
void SetPassphraseRoundsForTest(int rounds);
