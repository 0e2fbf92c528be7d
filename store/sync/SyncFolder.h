// The folder that carries a notebook's changes between machines: every device
// writes only under DIR/<device>/ (change files DIR/<device>/<sequence>.chg,
// written once, and records DIR/<device>/<name>.rec, replaced whole), so no
// two machines ever write one path.
//
// A minimal stand-in of the folder layer for the round's own tests: it keeps
// the key file's verifier (so a folder of another notebook is refused) but
// writes the files' contents as they are given, unencrypted. The encrypted
// folder layer replaces it with the same interface.
#pragma once

#include "Exceptions.h"
#include "NotebookKey.h"
#include "Secret.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

enum class TSyncFolderFault { Missing, NotAFolder, WrongKey, NewerVersion, Unreadable, Unwritable, Exists };

// A folder that cannot be used, or a file that cannot be written into it. The
// message, in English, names the path and what is wrong.
class ESyncFolderError : public Exception {
public:
  ESyncFolderError(TSyncFolderFault fault, const QString& message) : Exception(message), Fault(fault) {}
  TSyncFolderFault Fault;
};

struct TChangeFileName {
  QString device;
  quint64 sequence = 0;
  QString path;
};

enum class TChangeFileFault { None, Unauthentic, Truncated, NewerVersion, Unreadable };

struct TChangeFileRead {
  QByteArray plain;
  TChangeFileFault fault = TChangeFileFault::None;
  QString message;
};

class TSyncFolder {
public:
  static TSyncFolder Join(const QString& dir, const TNotebookKey& key);
  static TSyncFolder Open(const QString& dir, const TSecret& folderKey);

  const QString& Dir() const { return FDir; }
  const TSecret& Key() const { return FKey; }

  void Publish(const QString& device, quint64 sequence, const QByteArray& plain);
  QList<TChangeFileName> ChangeFiles() const;
  TChangeFileRead Read(const TChangeFileName& file) const;
  void Remove(const TChangeFileName& file);

  void PutRecord(const QString& device, const QString& name, const QByteArray& plain);
  std::optional<TChangeFileRead> ReadRecord(const QString& device, const QString& name) const;

  QStringList Devices() const;

  static bool ValidName(const QString& name);
  static const QString& KeyFileName();

private:
  TSyncFolder(QString dir, TSecret key) : FDir(std::move(dir)), FKey(std::move(key)) {}

  QString FDir;
  TSecret FKey;
};
