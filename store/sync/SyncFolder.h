// The folder that carries a notebook's changes between machines: a folder a
// sync engine (Syncthing, a network share, a stick carried by hand) keeps the
// same on each of them. Every device writes only under a folder of its own,
// DIR/<device>/, so no two machines ever write one path and the sync engine
// never has a conflict to resolve:
//
//   DIR/notarium-sync.key            the folder's key parameters (no secret)
//   DIR/<device>/<sequence>.chg      a change file, written once, never rewritten
//   DIR/<device>/<name>.rec          a small record of the device's own, replaced whole
//
// Every change file and record is encrypted and authenticated with AES-256-GCM
// under the folder key, with a random nonce of its own, its header (the
// format's version, what it is, the device and the sequence or name its path
// gives) authenticated with it: a file copied or renamed to another path does
// not read. A file is written under a temporary name the sync engine takes
// for one of its own and does not carry, put on the disk, and only then given
// its name.
//
// The folder key is derived from what unlocks the notebook (the user's
// passphrase, or the program's password) and the folder's own salt, never a
// notebook file's salt, so that the notebooks of two machines (each with a salt
// of its own) derive the same folder key. A notebook with a passphrase of the
// user's gives a folder that only that passphrase opens; a notebook with the
// program's password gives a folder that anyone with the program opens, which
// is what such a notebook file protects too.
//
// Two devices joining an empty folder at the same moment each make a key file
// under the same fixed name. On a folder both see directly (a network share),
// the first to give its file the name wins and the other reads that one (or,
// with a passphrase already spent on its own salt, is told to join again).
// Under a sync engine each may place its own before it sees the other's; the
// engine then keeps one under the name and the other as a conflict copy
// beside it. Nothing random in the name makes that a conflict rather than two
// key files side by side, and the device whose key lost finds the verifier of
// the file under the name no longer matches: Open raises WrongKey and says so
// (naming the conflict copy), never reading the folder with a key nobody else
// has; joining again gives it the key that won. A device that joins a folder
// whose devices' files have come before its key file makes no key at all.
#pragma once

#include "core/Exceptions.h"
#include "store/engine/NotebookKey.h"
#include "store/engine/Secret.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

enum class TSyncFolderFault {
  Missing,
  NotAFolder,
  // The folder belongs to another notebook (another passphrase, or a
  // passphrase where the program's password was expected, or the other way).
  WrongKey,
  // Its key file is of a later version of the program.
  NewerVersion,
  Unreadable,
  Unwritable,
  // Publish found a change file at the path it was to take: another device
  // writes under the same id, or the notebook was restored from a copy.
  Exists,
};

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
  // The file's path, as the listing found it.
  QString path;
};

enum class TChangeFileFault { None, Unauthentic, Truncated, NewerVersion, Unreadable };

// What reading a change file or record gave: its plain text, or with a fault
// a message that names the file (and no plain text at all).
struct TChangeFileRead {
  QByteArray plain;
  TChangeFileFault fault = TChangeFileFault::None;
  QString message;
};

// Its const members may run on several threads at once; nothing of it changes after it is made.
class TSyncFolder {
public:
  // Joins `dir` with the notebook's key: makes the folder's key file (its
  // version, salt, the kind of key and its rounds, a verifier) when the folder
  // has none; otherwise derives the folder key from the one there and checks
  // its verifier (WrongKey on a mismatch). A folder that holds devices'
  // folders but no key file (the sync engine has not brought it yet, or it was
  // lost) gets none: Unreadable.
  //
  // `key` derives once more here, for the folder's salt. A passphrase's key
  // keeps the passphrase only until its first derivation: a TNotebookKey that
  // has opened the notebook (or one that has joined a folder) cannot derive
  // again and raises EDatabaseError. The caller gives Join a key of its own,
  // made from the same passphrase (TNotebookKey::Passphrase(utf8.Copy()) before
  // the notebook's key takes the bytes over), and remembers Key() for later
  // rounds, which then Open the folder without the passphrase.
  static TSyncFolder Join(const QString& dir, const TNotebookKey& key);
  // Opens `dir` with a folder key remembered earlier (from Key()), checking it
  // against the verifier of the folder's key file. A folder without a key
  // file is another folder (WrongKey), or one whose key has not come yet when
  // it holds devices' folders (Unreadable).
  static TSyncFolder Open(const QString& dir, const TSecret& folderKey);

  // Whether `folderKey` opens a conflict copy of the folder's key file: this
  // device made its key at the same moment as another, and lost. It joins the
  // folder again, and Reseals the files it wrote meanwhile.
  static bool KeyLostToAnother(const QString& dir, const TSecret& folderKey);

  const QString& Dir() const { return FDir; }
  // 32 bytes; the caller remembers it (inside the encrypted notebook).
  const TSecret& Key() const { return FKey; }

  // Writes DIR/<device>/<sequence>.chg. Raises Exists when a file is there
  // (it is never replaced), Unwritable when the file cannot be written whole
  // and put on the disk (nothing is left at the path then). An empty file
  // there is no change file but what a run killed while giving its file the
  // name on a file system without links left: it is taken over.
  void Publish(const QString& device, quint64 sequence, const QByteArray& plain);
  // Every change file of every device, by device then sequence. Temporary
  // files, conflict copies and every other name are left out.
  QList<TChangeFileName> ChangeFiles() const;
  // Reads and authenticates one. A fault is reported, never raised, and no
  // plain text comes with it. A file given its name on a file system without
  // links may read as truncated for a moment: it is read again later.
  TChangeFileRead Read(const TChangeFileName& file) const;
  // A file that is gone already is not an error.
  void Remove(const TChangeFileName& file);

  // A small record of a device's own (its progress over the others' files, its
  // snapshot marker, its name): DIR/<device>/<name>.rec, replaced whole. A name
  // is letters, digits, '-' and '_'. ReadRecord gives nullopt when there is none.
  void PutRecord(const QString& device, const QString& name, const QByteArray& plain);
  std::optional<TChangeFileRead> ReadRecord(const QString& device, const QString& name) const;

  // Encrypts again under this folder's key those of the device's own change
  // files and records that only `oldKey` opens: the ones it wrote while its
  // key was one that lost to another device's. Their texts, names and
  // numbers stay; no other device could read them, so none has them yet.
  // Returns how many.
  int Reseal(const QString& device, const TSecret& oldKey);

  // The devices that have a folder here, in order.
  QStringList Devices() const;
  // The sync engine's conflict copies in the folder and the devices' folders
  // ("7.sync-conflict-20261214-070102-ABCDEFG.chg"), as paths in order: two
  // devices wrote one path, which happens only when they share an id (a
  // notebook file copied with its device id) or made the key file at once.
  // They are never read as change files.
  QStringList ConflictCopies() const;

  // Whether `name` can be a device's id or a record's name: 1 to 64 letters,
  // digits, '-' and '_'.
  static bool ValidName(const QString& name);
  // The name of the folder's key file.
  static const QString& KeyFileName();

private:
  TSyncFolder(QString dir, TSecret key) : FDir(std::move(dir)), FKey(std::move(key)) {}

  QString FDir;
  TSecret FKey;
};
