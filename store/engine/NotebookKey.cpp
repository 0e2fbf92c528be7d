#include "NotebookKey.h"

#include "CipherFormat.h"
#include "KeyDerivation.h"
#include "Notebook.h"
#include "Sqlite.h"

#include <QRandomGenerator>

#include <iterator>
#include <mutex>

using namespace NotebookCipher;

struct TNotebookKey::TState {
  std::mutex lock;
  // The password or passphrase in UTF-8; a passphrase's is wiped once its key is derived.
  QByteArray secret;
  int rounds = kKeyRounds;
  bool own = false;
  // The key derived last, and the salt it was derived with.
  QByteArray salt;
  QByteArray key;

  bool wiped = false;

  void Wipe() {
    secret.fill('\0');
    secret.clear();
    wiped = true;
  }
  // The key for `salt`; a passphrase wiped for another salt cannot give one.
  const QByteArray& Derive(const QByteArray& forSalt) {
    if (!key.isEmpty() && salt == forSalt) return key;
    if (wiped)
      throw EDatabaseError(QStringLiteral("The passphrase was given for another notebook; it is asked for again."));
    key = Pbkdf2HmacSha1(secret, forSalt, rounds, kKeySize);
    salt = forSalt;
    if (own) Wipe();
    return key;
  }
};

TNotebookKey::TNotebookKey() : TNotebookKey(kNotebookPassword) {}

TNotebookKey::TNotebookKey(const QString& password) : FState(std::make_shared<TState>()) {
  FState->secret = password.toUtf8();
}

TNotebookKey TNotebookKey::Passphrase(const QString& passphrase) {
  TNotebookKey key(passphrase);
  key.FState->rounds = kPassphraseRounds;
  key.FState->own = true;
  return key;
}

bool TNotebookKey::OwnPassphrase() const { return FState->own; }

QByteArray TNotebookKey::KeyFor(const QByteArray& salt) const {
  const std::lock_guard guard(FState->lock);
  return FState->Derive(salt);
}

QString TNotebookKey::KeyText(const QByteArray& salt) const {
  const std::lock_guard guard(FState->lock);
  TState& s = *FState;
  if (!s.own) {
    // A new file, or no password at all: the engine derives the key itself, with a salt of its own.
    if (salt.isEmpty() || s.secret.isEmpty()) return QuoteSqlText(QString::fromUtf8(s.secret));
    return QuoteSqlText(QStringLiteral("x'%1'").arg(QString::fromLatin1(s.Derive(salt).toHex())));
  }
  if (!salt.isEmpty()) return QuoteSqlText(QStringLiteral("x'%1'").arg(QString::fromLatin1(s.Derive(salt).toHex())));
  // A new file: the key with the salt it was derived with, which the engine writes at the file's start.
  if (s.key.isEmpty()) {
    quint32 words[kSaltSize / 4];
    QRandomGenerator::system()->generate(std::begin(words), std::end(words));
    s.Derive(QByteArray(reinterpret_cast<const char*>(words), kSaltSize));
  }
  return QuoteSqlText(
      QStringLiteral("x'%1%2'").arg(QString::fromLatin1(s.key.toHex()), QString::fromLatin1(s.salt.toHex())));
}
