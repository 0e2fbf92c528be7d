// Thin RAII wrappers over SQLCipher's C API: a connection to one
// password-protected file and its prepared statements. Every failure becomes
// an EDatabaseError carrying the engine's text and the file's path.
#pragma once

#include "core/Exceptions.h"
#include "store/engine/NotebookKey.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class TNotebookConnectionMark;
struct sqlite3;
struct sqlite3_stmt;

// What kind of failure a notebook met, where the user can do something about
// it: another program holds the notebook, the disk is full, the notebook may
// not be written, it refuses a value, the disk failed, the file is missing,
// or it was deleted or replaced while it was open; a notebook locked with
// another password (its own passphrase) than the one given; a notebook whose
// pages do not read back; a file that is not a notebook at all.
enum class TDbFailure {
  Other,
  Missing,
  Locked,
  Full,
  ReadOnly,
  Refused,
  DiskError,
  Gone,
  OtherKey,
  Damaged,
  NotANotebook
};

// A failure of the notes database: the engine's message, or ours for a file
// that is missing, locked with another password or not a notebook. An
// engine's failure carries its extended result code beside its text.
class EDatabaseError : public Exception {
public:
  explicit EDatabaseError(QString message, int code = 0, TDbFailure kind = TDbFailure::Other)
      : Exception(std::move(message)), FCode(code), FKind(kind) {}
  // The engine's extended result code; 0 for a failure of our own.
  int Code() const { return FCode; }
  TDbFailure Kind() const { return FKind; }
  // Whether it was met reading the notebook, so that nothing was being saved
  // (set by the reader that knows it).
  bool WhileReading() const { return FWhileReading; }
  void SetWhileReading(bool reading) { FWhileReading = reading; }

private:
  int FCode;
  TDbFailure FKind;
  bool FWhileReading = false;
};

// The kind of failure an engine's extended result code tells, for a notebook
// that was open.
TDbFailure FailureOfCode(int code);
// The kind of a notebook's failure `error` holds; Other for any other error.
TDbFailure FailureOf(const std::exception_ptr& error);
// Whether `error` is a notebook's failure met reading it.
bool FailedWhileReading(const std::exception_ptr& error);
// The notebook's failure `error` holds, if it holds one.
std::optional<EDatabaseError> DatabaseErrorOf(const std::exception_ptr& error);

class TSqlStatement;

class TSqlDatabase {
public:
  // ReadOnly opens a file that must exist and never writes to it.
  enum class OpenMode { MustExist, Create, ReadOnly };

  // Opens (or creates) the file and unlocks it with the password. Raises
  // EDatabaseError with a message that tells a missing file, a wrong password
  // and a file that is no database apart, naming the file.
  TSqlDatabase(const QString& path, const TNotebookKey& password, OpenMode mode);
  ~TSqlDatabase();
  TSqlDatabase(const TSqlDatabase&) = delete;
  TSqlDatabase& operator=(const TSqlDatabase&) = delete;

  const QString& Path() const { return FPath; }
  sqlite3* Handle() const { return FDb; }
  void Exec(const QString& sql);
  TSqlStatement Prepare(const QString& sql);
  qint64 LastInsertRowId() const;
  int Changes() const;
  // Changes as one number that another connection's commit to the file
  // alters, and this connection's own commits do not.
  qint64 DataVersion();
  // How many rows this connection has inserted, updated or deleted since it
  // opened: a number that moves with each of its own changes only.
  qint64 TotalChanges() const;
  // Called for every row this connection inserts, updates or deletes, with
  // the table's name and the row's key, before the change is committed (it
  // may still be rolled back); an empty function stops it.
  using TRowChangeHook = std::function<void(const char* table, qint64 key)>;
  void SetRowChangeHook(TRowChangeHook hook);
  // Called when a transaction of this connection is rolled back (not for a
  // rollback to a savepoint); an empty function stops it.
  using TRollbackHook = std::function<void()>;
  void SetRollbackHook(TRollbackHook hook);
  // Whether a transaction of this connection is open: what it wrote is not
  // settled yet.
  bool InTransaction() const;
  // Puts the notebook's changes through the engine's write-ahead log for as
  // long as the connection is open, where a disk allows it, so that a reader
  // (a backup among them) never holds this connection's saves off; the last
  // connection of the process to close puts the notebook back as it was.
  // Whether the log is used.
  bool UseWriteAheadLog();
  // Puts everything of the write-ahead log into the file and empties the log,
  // waiting for readers as long as the busy timeout allows. Each commit tries
  // this without waiting; a reader that held an older moment then (a search
  // copy's reader, a backup) leaves the log for the next commit. True when the
  // log is empty, or not used.
  bool EmptyLog();
  // How long a statement waits for a lock another connection holds before it fails as Locked.
  int BusyTimeout() const { return FBusyMs; }
  void SetBusyTimeout(int ms);
  // Raises EDatabaseError for a failed result code.
  void Check(int rc) const;
  QString ErrorText() const;
  // The error for a failure the engine describes, naming the file.
  EDatabaseError Failure(const QString& engineText) const;

private:
  QString FPath;
  sqlite3* FDb = nullptr;
  int FBusyMs = 0;
  bool FWriteAheadLog = false;
  // Set by a commit refused because the file is no longer at the path, for the failure that follows.
  mutable bool FFileMoved = false;
  // Kept until the connection is closed: the file's other descriptors of this process stay open that long.
  std::unique_ptr<TNotebookConnectionMark> FOpenFile;
  std::unique_ptr<TRowChangeHook> FRowChangeHook;
  std::unique_ptr<TRollbackHook> FRollbackHook;
};

class TSqlStatement {
public:
  TSqlStatement(TSqlDatabase& db, sqlite3_stmt* stmt) : FDb(&db), FStmt(stmt) {}
  TSqlStatement(TSqlStatement&& other) noexcept : FDb(other.FDb), FStmt(other.FStmt) { other.FStmt = nullptr; }
  TSqlStatement& operator=(TSqlStatement&&) = delete;
  ~TSqlStatement();

  // Binds by position, from 1: null, integers, floats and text.
  void Bind(int index, const QVariant& value);
  // Binds bytes as they are (a blob).
  void BindBlob(int index, QByteArrayView bytes);
  // Binds a secret's bytes as UTF-8 text where they lie, with no copy on the way: `utf8` must stay as it is until
  // the statement is reset or gone.
  void BindSecretText(int index, const TSecret& utf8);
  // Steps once; true while there is a row.
  bool Step();
  void Reset();
  int ColumnCount() const;
  QString ColumnName(int i) const;
  // The declared type of the column's source, uppercased; empty for an expression.
  QString ColumnDeclType(int i) const;
  // The table and column a result column is read from, as the schema names
  // them; empty for an expression.
  QString ColumnTable(int i) const;
  QString ColumnOrigin(int i) const;
  // The value of column i of the current row: null, qint64, double or QString.
  QVariant Column(int i) const;
  bool IsNull(int i) const;
  bool IsText(int i) const;
  bool IsInteger(int i) const;
  qint64 ColumnInt64(int i) const;
  // Column i as the engine's UTF-8 bytes, valid until the next step or reset;
  // empty for null.
  QByteArrayView ColumnUtf8(int i) const;
  // Column i's bytes as they are (a blob), valid until the next step or reset; empty for null.
  QByteArrayView ColumnBlob(int i) const;

private:
  TSqlDatabase* FDb;
  sqlite3_stmt* FStmt;
};

// While it lives, the connection fails at once on a lock another holds instead of waiting: for a try that is
// made again later, which the user must not wait for.
class TNoLockWait {
public:
  explicit TNoLockWait(TSqlDatabase& db) : FDb(db), FBefore(db.BusyTimeout()) { db.SetBusyTimeout(0); }
  ~TNoLockWait() { FDb.SetBusyTimeout(FBefore); }
  TNoLockWait(const TNoLockWait&) = delete;
  TNoLockWait& operator=(const TNoLockWait&) = delete;

private:
  TSqlDatabase& FDb;
  int FBefore;
};

// While set, no connection uses the write-ahead log: every notebook keeps its
// rollback journal, as one in a network folder does, where a reader is held
// off by another program's writing (for the tests of that).
void KeepRollbackJournals(bool keep);

// A write transaction on a connection, taken at once ("BEGIN IMMEDIATE") and
// rolled back unless committed. Inside a transaction already open on the
// connection it is a savepoint of that one: Commit keeps its changes for the
// outer transaction to commit or roll back, and going uncommitted undoes its
// own changes only, the outer transaction going on.
class TSqlTransaction {
public:
  explicit TSqlTransaction(TSqlDatabase& db);
  ~TSqlTransaction();
  TSqlTransaction(const TSqlTransaction&) = delete;
  TSqlTransaction& operator=(const TSqlTransaction&) = delete;
  void Commit();

private:
  TSqlDatabase& FDb;
  // The savepoint's name inside an outer transaction; empty for a transaction of its own.
  QByteArray FSavepoint;
  bool FOpen = false;
};

// A text the engine holds, from its UTF-8 bytes, as a statement's column
// gives it.
QString TextOfEngine(QByteArrayView utf8);

// A password as the engine's key text (quoted for the key pragma).
QString QuoteSqlText(const QString& text);
