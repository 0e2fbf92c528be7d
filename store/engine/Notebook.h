// The notebook file itself: creating a new, password-protected notebook with
// its two tables, and checking that a file is one.
#pragma once

#include "store/engine/NotebookKey.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

class TSqlDatabase;

// The password every notebook of this program is locked with; the main
// window's connection string carries the same one.
inline const QString kNotebookPassword = QStringLiteral("lavandula");

struct TNotebookCounts {
  qint64 entries = 0;
  qint64 categories = 0;
  // Entries whose category is gone: another program deleted it without them.
  qint64 orphans = 0;
};

// Creates a notebook with the tables kategorije (ID, Category) and notes
// (its own key, Title, Body, Entered, Cat_id, Favorite), where deleting a
// category deletes its entries in the same operation. The notebook is built
// under a hidden name beside the path and takes the path only when complete
// and only if nothing stands there, a link included: a failed run leaves the
// path as it was, and one killed half-way may leave only its hidden file.
// `fill`, when given, adds to the notebook in the transaction that makes its
// tables, so the notebook takes the path whole or not at all.
// Raises EDatabaseError on failure.
void CreateNotebook(const QString& path, const TNotebookKey& password = TNotebookKey(),
                    const std::function<void(TSqlDatabase&)>& fill = {});

// Gives a notebook made by an earlier version the indexes through which the
// lists of a category are read (once; on a large notebook that takes a few
// seconds). A notebook that cannot be written now is left as it is.
void UpgradeNotebook(TSqlDatabase& db);

// Puts what was written to a file or folder (opened with `flags`) on the
// disk; false with errno set when that fails.
bool SyncToDisk(const QByteArray& path, int flags);

// Whether the engine's write-ahead log of a notebook at `path` lies beside it,
// not empty: another program has that notebook open, or stopped with it
// open. The engine reads such a log into whatever file then has the path, so
// no new file may be put there meanwhile.
bool WriteAheadLogBeside(const QString& path);

// The system's text for an errno value.
QString SystemError(int error);

// An empty file of this run's own, readable by its owner only, made beside
// `beside` under a hidden name no one else uses, Prefix(beside, kind) and a
// random number (".db.mdb.new-…"). It is removed, with the engine's journal,
// when the object goes, unless it was put at its path.
class TNewFile {
public:
  explicit TNewFile(const QString& beside, const char* kind = "new");
  // The same in `folder`, named `prefix`, the random number and `suffix`: for
  // a name another program must know as a passing file of its own (a sync
  // engine's temporary files, which it never carries).
  TNewFile(const QString& folder, const QString& prefix, const QString& suffix);
  ~TNewFile();
  TNewFile(const TNewFile&) = delete;
  TNewFile& operator=(const TNewFile&) = delete;

  // The start of the names of the files of this kind beside `beside`.
  static QString Prefix(const QString& beside, const char* kind);
  bool Made() const { return FMade; }
  int Error() const { return FError; }
  const QByteArray& Name() const { return FName; }

  // Gives the file the path `target` if nothing stands there; returns 0 or the system's error (EEXIST when something
  // does). A second name is given where the file system allows one, else the file is moved without replacing. A file
  // system that has neither (a FAT stick through FUSE, many network shares) gets the path reserved first, exclusively,
  // and the file is moved over that reservation of this run's own and nothing else.
  int LinkTo(const QByteArray& target);
  // Puts the file in the place of what stands at `target`, in one rename; returns 0 or the system's error.
  int Replace(const QByteArray& target);

private:
  void Make(const QString& stem, const QString& suffix);
  int MoveOverReservation(const QByteArray& target);
  QByteArray FName;
  bool FMade = false;
  bool FMoved = false;
  int FError = 0;
};

// Makes a new file at `path` the way CreateNotebook makes a notebook: `build`
// writes it under a hidden name in the same folder (the name it is given), and
// the file takes the path once `build` returns, only if nothing stands there
// and no write-ahead log of a notebook lies beside the path.
// On any failure neither the path nor the hidden file is left. `what` names
// the file in the messages ("notebook", "backup"). Raises EDatabaseError.
void PlaceNewFile(const QString& path, const QString& what, const std::function<void(const QString& hidden)>& build);

// The points CreateNotebook (and every maker of a new file through
// PlaceNewFile) passes, in order: the path was found free, the new file is
// open and still empty (CreateNotebook only), the file is complete but not yet
// at its path. A test hooks in there to act as another process would, or to
// end the run; an empty hook (the default) does nothing.
enum class TCreateStep { Checked, Opened, Built };
void SetCreateNotebookHook(std::function<void(TCreateStep)> hook);
// The steps by which the engine changes files beside the engine's own
// writing: a new file made, a copy's piece written, a file synced to the disk,
// a new file given its path (a second name or a rename), its mode set. A test
// hooks in to fail one as the system would (the hook returns the errno; 0
// lets it go on) or to end the process there; no hook (the default) lets
// every step go on.
enum class TFileStep { Make, Write, Sync, Name, Mode };
void SetFileStepHook(std::function<int(TFileStep)> hook);
// 0, or the errno the test's hook gives the step (for the engine's file code).
int FileStepFault(TFileStep step);
// Off, new files are put in place as on a file system without hard links
// (a FAT stick, many network shares): for tests on any file system.
void SetFileLinksForTest(bool allowed);

// Opens a notebook, has the engine check the whole file, and counts its
// entries and categories. Raises EDatabaseError saying exactly what is wrong:
// a missing file, another password, a file that is not a notebook, a table or
// field it lacks, or damage (naming the tables it is in).
TNotebookCounts CheckNotebook(const QString& path, const TNotebookKey& password = TNotebookKey());

// Raises EDatabaseError, as CheckNotebook does, when the open file lacks a
// table or field of a notebook.
void CheckNotebookTables(TSqlDatabase& db);

// How the notebook keeps a date: "yyyy-MM-dd", with " hh:mm:ss" only when
// there is a time of day. Reading also takes the shown form "dd.MM.yyyy".
QString FormatStoredDateTime(const QDateTime& value);
std::optional<QDateTime> ParseStoredDateTime(const QString& text);
