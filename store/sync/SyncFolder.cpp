// The minimal, unencrypted stand-in of the folder layer (see SyncFolder.h).
#include "SyncFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>

namespace {

QByteArray Hashed(QByteArrayView what, QByteArrayView key) {
  QCryptographicHash h(QCryptographicHash::Sha256);
  h.addData(what);
  h.addData(key);
  return h.result();
}

// Raises Missing when nothing exists at `dir` and NotAFolder when something other than a directory
// does, so Join and Open refuse before they read or write any key file.
void CheckFolder(const QString& dir) {
  const QFileInfo info(dir);
  if (!info.exists())
    throw ESyncFolderError(TSyncFolderFault::Missing, QStringLiteral("The sync folder %1 is missing.").arg(dir));
  if (!info.isDir())
    throw ESyncFolderError(TSyncFolderFault::NotAFolder,
                           QStringLiteral("The sync folder %1 is not a folder.").arg(dir));
}

QString KeyPath(const QString& dir) { return QDir(dir).filePath(TSyncFolder::KeyFileName()); }

// On a failed open `*ok` is false and the result is empty; an existing but empty file still gives
// `ok` true with no bytes.
QByteArray ReadAll(const QString& path, bool* ok) {
  QFile f(path);
  *ok = f.open(QIODevice::ReadOnly);
  return *ok ? f.readAll() : QByteArray();
}

}  // namespace

const QString& TSyncFolder::KeyFileName() {
  static const QString name = QStringLiteral("notarium-sync.key");
  return name;
}

// Allows 1 to 64 letters, digits, underscores or hyphens; Devices drops every other subfolder, so
// only such names are ever joined into a path from the folder listing.
bool TSyncFolder::ValidName(const QString& name) {
  static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
  return valid.match(name).hasMatch();
}

// The key file's first 16 bytes are the salt. A folder without a key file gets 16 fresh random
// bytes and a key file of salt plus verifier. A folder with one reuses its salt, so the same
// notebook key derives the same folder key on every machine, and the final Open refuses a key
// whose verifier differs.
TSyncFolder TSyncFolder::Join(const QString& dir, const TNotebookKey& key) {
  CheckFolder(dir);
  bool ok = false;
  QByteArray salt = ReadAll(KeyPath(dir), &ok).left(16);
  if (!ok) {
    salt.resize(16);
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
  }
  const TSecret derived = key.KeyFor(salt);
  TSecret folderKey(Hashed("folder key", derived.View()));
  if (!ok) {
    QSaveFile f(KeyPath(dir));
    // QSaveFile commits the file whole or not at all, so a failed write leaves no partial key file
    // behind.
    if (!f.open(QIODevice::WriteOnly) || f.write(salt + Hashed("verifier", folderKey.View())) < 0 || !f.commit())
      throw ESyncFolderError(TSyncFolderFault::Unwritable,
                             QStringLiteral("The key file of %1 cannot be written.").arg(dir));
  }
  return Open(dir, folderKey);
}

TSyncFolder TSyncFolder::Open(const QString& dir, const TSecret& folderKey) {
  CheckFolder(dir);
  bool ok = false;
  const QByteArray file = ReadAll(KeyPath(dir), &ok);
  if (!ok)
    throw ESyncFolderError(TSyncFolderFault::Missing, QStringLiteral("The sync folder %1 has no key file.").arg(dir));
  // Everything after the 16-byte salt must equal the SHA-256 verifier of `folderKey`; any other
  // key raises WrongKey.
  if (file.mid(16) != Hashed("verifier", folderKey.View()))
    throw ESyncFolderError(TSyncFolderFault::WrongKey,
                           QStringLiteral("The sync folder %1 belongs to another notebook.").arg(dir));
  return TSyncFolder(dir, folderKey.Copy());
}

// For example, device "a1" and sequence 7 give DIR/a1/7.chg. The existence check reports Exists,
// and the NewOnly open refuses an existing file as well, so a change file is never replaced.
void TSyncFolder::Publish(const QString& device, quint64 sequence, const QByteArray& plain) {
  QDir().mkpath(QDir(FDir).filePath(device));
  const QString path = QDir(FDir).filePath(QStringLiteral("%1/%2.chg").arg(device).arg(sequence));
  if (QFileInfo::exists(path))
    throw ESyncFolderError(TSyncFolderFault::Exists, QStringLiteral("%1 exists already.").arg(path));
  QFile f(path);
  if (!f.open(QIODevice::NewOnly) || f.write(plain) != plain.size())
    throw ESyncFolderError(TSyncFolderFault::Unwritable, QStringLiteral("%1 cannot be written.").arg(path));
}

QList<TChangeFileName> TSyncFolder::ChangeFiles() const {
  QList<TChangeFileName> files;
  // Only names of digits followed by .chg count, and the sequence is read from the digits.
  static const QRegularExpression name(QStringLiteral("^([0-9]+)\\.chg$"));
  for (const QString& device : Devices())
    for (const QString& f : QDir(QDir(FDir).filePath(device)).entryList(QDir::Files)) {
      const QRegularExpressionMatch m = name.match(f);
      if (m.hasMatch())
        files.append({device, m.captured(1).toULongLong(), QDir(FDir).filePath(device + QLatin1Char('/') + f)});
    }
  // Sorting by device and then numerically by sequence puts 10.chg after 9.chg, where text order
  // of the names would put it before.
  std::sort(files.begin(), files.end(), [](const TChangeFileName& a, const TChangeFileName& b) {
    return a.device != b.device ? a.device < b.device : a.sequence < b.sequence;
  });
  return files;
}

// Only Unreadable can be reported here; the bytes come back exactly as they are stored.
TChangeFileRead TSyncFolder::Read(const TChangeFileName& file) const {
  bool ok = false;
  QByteArray plain = ReadAll(file.path, &ok);
  if (!ok) return {{}, TChangeFileFault::Unreadable, QStringLiteral("%1 cannot be read.").arg(file.path)};
  return {plain, TChangeFileFault::None, {}};
}

void TSyncFolder::Remove(const TChangeFileName& file) { QFile::remove(file.path); }

void TSyncFolder::PutRecord(const QString& device, const QString& name, const QByteArray& plain) {
  QDir().mkpath(QDir(FDir).filePath(device));
  // A record is replaced whole through QSaveFile, so a reader sees either the old content or the
  // new. For example, device "b" and name "progress" give DIR/b/progress.rec.
  QSaveFile f(QDir(FDir).filePath(QStringLiteral("%1/%2.rec").arg(device, name)));
  if (!f.open(QIODevice::WriteOnly) || f.write(plain) != plain.size() || !f.commit())
    throw ESyncFolderError(TSyncFolderFault::Unwritable, QStringLiteral("%1 cannot be written.").arg(f.fileName()));
}

std::optional<TChangeFileRead> TSyncFolder::ReadRecord(const QString& device, const QString& name) const {
  bool ok = false;
  QByteArray plain = ReadAll(QDir(FDir).filePath(QStringLiteral("%1/%2.rec").arg(device, name)), &ok);
  // A record that cannot be opened, such as one its device has not written yet, yields nothing
  // instead of an error.
  if (!ok) return std::nullopt;
  return TChangeFileRead{plain, TChangeFileFault::None, {}};
}

QStringList TSyncFolder::Devices() const {
  QStringList devices;
  // The listing is sorted by name, and only valid device names are kept.
  for (const QString& d : QDir(FDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
    if (ValidName(d)) devices << d;
  return devices;
}
