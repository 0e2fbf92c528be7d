// A backup: a consistent copy of the notebook's file, made while the program
// may go on saving into it.
#include "store/engine/Exchange.h"
#include "store/engine/NotebookFiles.h"
#include "store/engine/Passphrase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <climits>
#include <cstdlib>

namespace {

// The kind of the hidden file a change of key writes the notebook anew to.
constexpr const char* kRekeyKind = "rekey";

// ---------------------------------------------------------------- backup

std::function<void(TBackupPause)>& PauseHook() {
  static std::function<void(TBackupPause)> hook;
  return hook;
}

void Paused(TBackupPause where) {
  if (PauseHook()) PauseHook()(where);
}

// Whether the notebook of `db` is written through the engine's write-ahead log now (by whichever program has it
// open), which the engine learns from the file as it reads it.
bool InLogMode(TSqlDatabase& db) {
  db.Exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
  TSqlStatement mode = db.Prepare(QStringLiteral("PRAGMA journal_mode"));
  return mode.Step() && mode.Column(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
}

// Copies the whole of `from` into `to`, a thousand pages (a megabyte) at a time.
// - A notebook written through the write-ahead log is copied as it stands at the copy's first moment, which one
//   read transaction holds for the copy's length: writers go on into the log meanwhile and never wait for the copy.
// - A notebook with its rollback journal is read-locked only during a step, a few milliseconds, so a writer of the
//   notebook (the user saving in Notarium) waits no longer than that. A write from elsewhere makes the engine start
//   the copy over, so the copy is always of one moment of the notebook. Returns false when writes kept coming so that
//   no copy got through; `to` is then left unfinished.
// The copy is a notebook with its rollback journal either way, one file that opens anywhere.
bool CopyPages(TSqlDatabase& from, TSqlDatabase& to) {
  constexpr int kPagesPerStep = 1024;
  constexpr int kRestarts = 3;
  constexpr int kBusyWaits = 200;  // each after the engine's own wait for the lock
  constexpr int kBusySleepMs = 10;
  struct Backup {
    sqlite3_backup* handle;
    ~Backup() {
      if (handle) sqlite3_backup_finish(handle);
    }
    int Finish() { return sqlite3_backup_finish(std::exchange(handle, nullptr)); }
  };
  // One moment of a notebook in log mode, held from the first step to the last (a transaction the caller has open
  // holds one already).
  const bool holdMoment = InLogMode(from) && sqlite3_get_autocommit(from.Handle());
  if (holdMoment) {
    from.Exec(QStringLiteral("BEGIN"));
    from.Exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
  }
  const auto endMoment = qScopeGuard([&] {
    if (holdMoment) sqlite3_exec(from.Handle(), "COMMIT", nullptr, nullptr, nullptr);
  });
  Backup backup{sqlite3_backup_init(to.Handle(), "main", from.Handle(), "main")};
  if (!backup.handle) throw to.Failure(to.ErrorText());
  int restarts = 0, waits = 0, remaining = -1;
  int rc = SQLITE_OK;
  for (;;) {
    rc = sqlite3_backup_step(backup.handle, kPagesPerStep);
    if (rc == SQLITE_OK) {
      const int left = sqlite3_backup_remaining(backup.handle);
      if (remaining >= 0 && left >= remaining && ++restarts > kRestarts) break;
      remaining = left;
      Paused(TBackupPause::PagesCopied);
    } else if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && ++waits <= kBusyWaits) {
      sqlite3_sleep(kBusySleepMs);
    } else {
      break;
    }
  }
  // finish gives the step's failure as its own result, and the destination's message stays readable.
  const int finished = backup.Finish();
  if (rc == SQLITE_OK) return false;
  if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
    throw EDatabaseError(QStringLiteral("The notebook %1 stayed busy with another program's writing; no copy was made.")
                             .arg(from.Path()));
  if (rc != SQLITE_DONE || finished != SQLITE_OK)
    throw to.Failure(QString::fromUtf8(sqlite3_errstr(rc != SQLITE_DONE ? rc : finished)));
  // The copied first page says how the notebook was written: a copy of one in log mode would take the log too.
  if (InLogMode(to)) to.Exec(QStringLiteral("PRAGMA journal_mode = DELETE"));
  return true;
}

// Copies what is left of the open file `in` into the open file `out`, calling `each` after each piece; false with
// errno set on a failure.
bool CopyBytes(int in, int out, const std::function<void()>& each = {}) {
  std::vector<char> buffer(1 << 20);
  for (;;) {
    const ssize_t got = ::read(in, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    if (const int error = FileStepFault(TFileStep::Write)) {
      errno = error;
      return false;
    }
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::write(out, buffer.data() + done, static_cast<size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) return false;
      done += put;
    }
    if (each) each();
  }
}

// The notebook's file as it stands at one moment, its pages as they are (still encrypted), for a notebook whose
// writes keep a copy page by page from getting through. The file is read while the notebook is read-locked, when no
// writer can be in the middle of a commit, into a scratch file on the notebook's own disk (beside it, or in the
// temporary folder), which goes at memory speed: a writer waits for that moment only. The scratch file is unnamed
// and goes with the descriptor returned.
int SnapshotFile(TSqlDatabase& from) {
  // The file is read by its path: where another file has taken that path (or none is there), it is not the notebook
  // the connection holds.
  int moved = 0;
  if (sqlite3_file_control(from.Handle(), "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK || moved)
    throw EDatabaseError(
        QStringLiteral("The notebook %1 kept being written while its file is no longer at that path; no copy was made.")
            .arg(from.Path()));
  const QString folder = QFileInfo(from.Path()).absolutePath();
  int scratch = ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (scratch < 0)
    scratch = ::open(QFile::encodeName(QDir::tempPath()).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (scratch < 0)
    throw EDatabaseError(QStringLiteral("No scratch file for the copy of %1: %2").arg(from.Path(), SystemError(errno)));
  auto closeScratch = qScopeGuard([scratch] { ::close(scratch); });
  const TNotebookFile in(from.Path());
  if (!in.IsOpen() || ::lseek(in.Handle(), 0, SEEK_SET) != 0)
    throw EDatabaseError(
        QStringLiteral("%1 cannot be read: %2").arg(from.Path(), SystemError(in.IsOpen() ? errno : in.Error())));
  from.Exec(QStringLiteral("BEGIN"));
  {
    const auto unlock = qScopeGuard([&from] {
      try {
        from.Exec(QStringLiteral("COMMIT"));
      } catch (const EDatabaseError&) {
      }
    });
    // The first read takes the read lock, which the transaction keeps until it ends.
    from.Exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    if (!CopyBytes(in.Handle(), scratch, [] { Paused(TBackupPause::FileCopying); }))
      throw EDatabaseError(QStringLiteral("%1 cannot be copied: %2").arg(from.Path(), SystemError(errno)));
  }
  if (::lseek(scratch, 0, SEEK_SET) != 0)
    throw EDatabaseError(QStringLiteral("%1 cannot be copied: %2").arg(from.Path(), SystemError(errno)));
  closeScratch.dismiss();
  return scratch;
}

// The notebook file `path` names: the path itself, or the file at the end of the links that stand there.
template <typename Refusal>
QString NotebookFileOf(const QString& path, const Refusal& refuse) {
  const QByteArray name = QFile::encodeName(path);
  struct stat st {};
  if (::lstat(name.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char resolved[PATH_MAX];
  if (::realpath(name.constData(), resolved)) return QFile::decodeName(resolved);
  if (errno == ENOENT)
    throw refuse(QStringLiteral("The notebook %1 is a link to %2, which does not exist.").arg(path, LinkEnd(path)), 0,
                 TDbFailure::Missing);
  throw refuse(QStringLiteral("The notebook %1 cannot be followed to its file: %2").arg(path, SystemError(errno)), 0,
               TDbFailure::Other);
}

}  // namespace

void SetBackupPauseHook(std::function<void(TBackupPause)> hook) { PauseHook() = std::move(hook); }

bool SameFile(const QString& a, const QString& b) {
  struct stat sa, sb;
  return ::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0 &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

TNotebookCounts BackupNotebook(const QString& path, const QString& dest, const TNotebookKey& password) {
  TSqlDatabase from(path, password, TSqlDatabase::OpenMode::ReadOnly);
  return BackupNotebook(from, dest, password);
}

TNotebookCounts BackupNotebook(TSqlDatabase& from, const QString& dest, const TNotebookKey& password) {
  const QString target = QFileInfo(dest).absoluteFilePath();
  CheckNotebookTables(from);
  if (SameFile(from.Path(), target))
    throw EDatabaseError(
        QStringLiteral("%1 is the notebook itself; a backup goes to a file of its own. Nothing was changed.")
            .arg(target));
  const QFileInfo folder(QFileInfo(target).absolutePath());
  if (!folder.exists())
    throw EDatabaseError(QStringLiteral("The folder %1 does not exist; no backup was made.").arg(folder.filePath()));
  if (!folder.isDir())
    throw EDatabaseError(QStringLiteral("%1 is not a folder; no backup was made.").arg(folder.filePath()));
  if (::access(QFile::encodeName(folder.filePath()).constData(), W_OK | X_OK) != 0)
    throw EDatabaseError(
        QStringLiteral("The folder %1 cannot be written to; no backup was made.").arg(folder.filePath()));
  TNotebookCounts counts;
  PlaceNewFile(target, QStringLiteral("backup"), [&](const QString& hidden) {
    bool copied = false;
    {
      // Keyed before the copy, so that the engine writes every page encrypted with the notebook's password.
      TSqlDatabase to(hidden, password, TSqlDatabase::OpenMode::Create);
      to.Exec(QStringLiteral("PRAGMA journal_mode = MEMORY"));
      copied = CopyPages(from, to);
    }
    if (!copied) {
      // Writes kept coming: the file of one moment, copied whole, then written out at the pace of the backup's disk.
      const int snapshot = SnapshotFile(from);
      const auto closeSnapshot = qScopeGuard([snapshot] { ::close(snapshot); });
      const int out = ::open(QFile::encodeName(hidden).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
      if (out < 0) throw EDatabaseError(SystemError(errno));
      const auto closeOut = qScopeGuard([out] { ::close(out); });
      if (!CopyBytes(snapshot, out)) throw EDatabaseError(SystemError(errno));
    }
    counts = CheckNotebook(hidden, password);
  });
  return counts;
}

TNotebookCounts ChangeNotebookKey(const QString& path, const TNotebookKey& current, const TNotebookKey& next) {
  const auto unchanged = [](const QString& why, int code = 0, TDbFailure kind = TDbFailure::Other) {
    return EDatabaseError(QStringLiteral("%1 Its key was not changed.").arg(why), code, kind);
  };
  // The file the notebook's path names is what takes the new key: a link to it (or to a link to it) stays a link,
  // and the notebook is written anew beside the file itself, in its own folder.
  const QFileInfo info(NotebookFileOf(QFileInfo(path).absoluteFilePath(), unchanged));
  const QString notebook = info.filePath();
  const QString folder = info.absolutePath();
  const TNotebookUse use(notebook, TNotebookUse::TMode::Exclusive);
  struct stat locked {};
  const bool there = ::stat(QFile::encodeName(notebook).constData(), &locked) == 0;
  const auto refuseBesideLog = [&] {
    if (WriteAheadLogBeside(notebook))
      throw unchanged(QStringLiteral("Another program has the notebook %1 open: its write-ahead log %1-wal lies beside "
                                     "it. Close that program and try again.")
                          .arg(notebook),
                      0, TDbFailure::Locked);
  };
  refuseBesideLog();
  if (info.exists() && !info.isWritable())
    throw unchanged(QStringLiteral("The notebook %1 may not be written.").arg(notebook));
  if (info.exists() && ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
    throw unchanged(QStringLiteral("The folder %1 may not be written.").arg(folder));
  // What a change that was killed left behind: no other change can be going on now.
  const QString leftPrefix = TNewFile::Prefix(notebook, kRekeyKind);
  for (const QString& left : QDir(folder).entryList(QDir::Files | QDir::Hidden))
    if (left.startsWith(leftPrefix)) QFile::remove(QDir(folder).filePath(left));
  // The notebook anew, under a hidden name in its folder; gone again unless it takes the notebook's place.
  TNewFile fresh(notebook, kRekeyKind);
  const QString hidden = QFile::decodeName(fresh.Name());
  struct stat mode {};
  try {
    TSqlDatabase from(notebook, current, TSqlDatabase::OpenMode::ReadOnly);
    CheckNotebookTables(from);
    if (::stat(QFile::encodeName(notebook).constData(), &mode) != 0) throw EDatabaseError(SystemError(errno));
    if (!fresh.Made())
      throw EDatabaseError(QStringLiteral("No new file can be made in %1: %2").arg(folder, SystemError(fresh.Error())));
    TSqlDatabase to(hidden, next, TSqlDatabase::OpenMode::Create);
    to.Exec(QStringLiteral("PRAGMA journal_mode = MEMORY"));
    if (!CopyPages(from, to))
      throw EDatabaseError(QStringLiteral("The notebook %1 kept being written by another program.").arg(notebook));
  } catch (const EDatabaseError& e) {
    throw unchanged(e.Message(), e.Code(), e.Kind());
  }
  if (const int error = FileStepFault(TFileStep::Mode)) throw unchanged(SystemError(error));
  if (::chmod(fresh.Name().constData(), mode.st_mode & 07777) != 0 || !SyncToDisk(fresh.Name(), O_RDONLY))
    throw unchanged(SystemError(errno));
  TNotebookCounts counts;
  try {
    counts = CheckNotebook(hidden, next);
  } catch (const EDatabaseError& e) {
    throw unchanged(e.Message(), e.Code(), e.Kind());
  }
  // The file put in place is the one that was locked and read, and no program has begun writing to it since.
  struct stat now {};
  if (!there || ::stat(QFile::encodeName(notebook).constData(), &now) != 0 || now.st_dev != locked.st_dev ||
      now.st_ino != locked.st_ino)
    throw unchanged(
        QStringLiteral("The notebook %1 was moved or replaced by another program meanwhile.").arg(notebook));
  refuseBesideLog();
  // The one step that changes what the notebook's path holds.
  if (const int error = fresh.Replace(QFile::encodeName(notebook))) throw unchanged(SystemError(error));
  SyncToDisk(QFile::encodeName(folder), O_RDONLY | O_DIRECTORY);
  return counts;
}
