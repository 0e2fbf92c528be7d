#include "store/engine/NotebookKey.h"

#include "store/engine/CipherFormat.h"
#include "store/engine/KeyDerivation.h"
#include "store/engine/Notebook.h"
#include "store/engine/Sqlite.h"

#include <QRandomGenerator>

#include <atomic>
#include <iterator>
#include <mutex>

using namespace NotebookCipher;

namespace {

// The rounds a test has fixed; 0 while the notebook format's hold.
std::atomic<int> gTestRounds{0};

}  // namespace

int PassphraseRounds() {
  const int rounds = gTestRounds.load(std::memory_order_relaxed);
  return rounds > 0 ? rounds : kPassphraseRounds;
}

void SetPassphraseRoundsForTest(int rounds) { gTestRounds.store(rounds > 0 ? rounds : 0); }

struct TNotebookKey::TState {
  std::mutex lock;
  // The password or passphrase in UTF-8; a passphrase's is wiped once its key is derived.
  TSecret secret;
  int rounds = kKeyRounds;
  bool own = false;
  // The key derived last, and the salt it was derived with.
  QByteArray salt;
  TSecret key;

  bool wiped = false;

  // The key for `salt`; a passphrase wiped for another salt cannot give one.
  const TSecret& Derive(const QByteArray& forSalt) {
    if (!key.IsEmpty() && salt == forSalt) return key;
    if (wiped)
      throw EDatabaseError(QStringLiteral("The passphrase was given for another notebook; it is asked for again."));
    key = Pbkdf2HmacSha1(secret.View(), forSalt, rounds, kKeySize);
    salt = forSalt;
    if (own) {
      secret.Clear();
      wiped = true;
    }
    return key;
  }
};

TNotebookKey::TNotebookKey() : TNotebookKey(kNotebookPassword) {}

TNotebookKey::TNotebookKey(const QString& password) : FState(std::make_shared<TState>()) {
  FState->secret = Utf8Of(password);
}

TNotebookKey TNotebookKey::Passphrase(const QString& passphrase) {
  TNotebookKey key(passphrase);
  key.FState->rounds = PassphraseRounds();
  key.FState->own = true;
  return key;
}

TNotebookKey TNotebookKey::Passphrase(TSecret utf8) {
  TNotebookKey key{QString()};
  key.FState->secret = std::move(utf8);
  key.FState->rounds = PassphraseRounds();
  key.FState->own = true;
  return key;
}

bool TNotebookKey::OwnPassphrase() const { return FState->own; }

int TNotebookKey::Rounds() const { return FState->rounds; }

TSecret TNotebookKey::KeyFor(const QByteArray& salt) const {
  const std::lock_guard guard(FState->lock);
  return FState->Derive(salt).Copy();
}

TSecret TNotebookKey::KeyText(const QByteArray& salt) const {
  const std::lock_guard guard(FState->lock);
  TState& s = *FState;
  // A new file, or no password at all: the engine derives the program's password's key itself, with a salt of its own.
  if (!s.own && (salt.isEmpty() || s.secret.IsEmpty())) return s.secret.Copy();
  // A new file: the key with the salt it was derived with, which the engine writes at the file's start.
  if (s.own && salt.isEmpty() && s.key.IsEmpty()) {
    quint32 words[kSaltSize / 4];
    QRandomGenerator::system()->generate(std::begin(words), std::end(words));
    s.Derive(QByteArray(reinterpret_cast<const char*>(words), kSaltSize));
  }
  TSecret text;
  text.Append(QByteArrayView("x'"));
  text.AppendHex(salt.isEmpty() ? s.key.View() : s.Derive(salt).View());
  if (salt.isEmpty()) text.AppendHex(s.salt);
  text.Append('\'');
  return text;
}
