#include "store/engine/Notebook.h"

#include "core/PrivateFile.h"
#include "store/engine/ListStatements.h"
#include "store/engine/NotebookFiles.h"
#include "store/engine/Sqlite.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The entries of a category; the narrowest index, through which the keys of
// all entries are read. A category's entries, and its favourites, by title
// in the lists' order, with all that a list shows of each but the body: a
// list is read from its index alone, already in order.
struct Index {
  const char* name;
  QString sql;
};
std::vector<Index> Indexes() {
  return {
      {"notes_by_category", QStringLiteral("CREATE INDEX IF NOT EXISTS notes_by_category ON notes (Cat_id)")},
      {"notes_by_title", QStringLiteral("CREATE INDEX IF NOT EXISTS notes_by_title ON notes (Cat_id, ") +
                             QLatin1String(kListOrderColumns) + QLatin1Char(')')},
      {"notes_favourites_by_title",
       QStringLiteral("CREATE INDEX IF NOT EXISTS notes_favourites_by_title ON notes (Cat_id, Favorite, Title COLLATE "
                      "SERBIAN, Entered)")},
  };
}

// Jet's text fields hold up to 255 characters; the checks make the engine
// refuse values a field cannot take, with its own message.
const char* const kSchema[] = {
    "CREATE TABLE kategorije ("
    " ID INTEGER PRIMARY KEY AUTOINCREMENT,"
    " Category TEXT(255) CHECK (Category IS NULL OR (typeof(Category) = 'text' AND length(Category) <= 255)))",
    "CREATE TABLE notes ("
    " NoteID INTEGER PRIMARY KEY AUTOINCREMENT,"
    " Title TEXT(255) CHECK (Title IS NULL OR (typeof(Title) = 'text' AND length(Title) <= 255)),"
    " Body MEMO CHECK (Body IS NULL OR typeof(Body) = 'text'),"
    " Entered DATETIME CHECK (Entered IS NULL OR Entered = date(Entered) OR Entered = datetime(Entered)),"
    " Cat_id INTEGER NOT NULL REFERENCES kategorije (ID) ON DELETE CASCADE CHECK (typeof(Cat_id) = 'integer'),"
    " Favorite INTEGER NOT NULL DEFAULT 0 CHECK (Favorite IN (0, 1)))",
};

struct Table {
  const char* name;
  QStringList fields;
};

const Table kTables[] = {
    {"kategorije", {QStringLiteral("ID"), QStringLiteral("Category")}},
    {"notes",
     {QStringLiteral("Title"), QStringLiteral("Body"), QStringLiteral("Entered"), QStringLiteral("Cat_id"),
      QStringLiteral("Favorite")}},
};

std::function<void(TCreateStep)>& CreateHook() {
  static std::function<void(TCreateStep)> hook;
  return hook;
}

std::function<int(TFileStep)>& FileStepHook() {
  static std::function<int(TFileStep)> hook;
  return hook;
}

void Reached(TCreateStep step) {
  if (CreateHook()) CreateHook()(step);
}

// Whether anything stands at the path, a link to nothing included.
bool Taken(const QByteArray& path) {
  struct stat st;
  return ::lstat(path.constData(), &st) == 0;
}

// Whether new files may be put in place with a second name; a test turns it off to take the way of file systems
// without links on any file system.
bool& LinksAllowedFlag() {
  static bool allowed = true;
  return allowed;
}
bool LinksAllowed() { return LinksAllowedFlag(); }

}  // namespace

QString TNewFile::Prefix(const QString& beside, const char* kind) {
  return QStringLiteral(".%1.%2-").arg(QFileInfo(beside).fileName(), QLatin1String(kind));
}

TNewFile::TNewFile(const QString& beside, const char* kind) {
  Make(QFileInfo(beside).absolutePath() + QLatin1Char('/') + Prefix(beside, kind), QString());
}

TNewFile::TNewFile(const QString& folder, const QString& prefix, const QString& suffix) {
  Make(QFileInfo(folder).absoluteFilePath() + QLatin1Char('/') + prefix, suffix);
}

void TNewFile::Make(const QString& stem, const QString& suffix) {
  if (const int error = FileStepFault(TFileStep::Make)) {
    FError = error;
    return;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    FName = QFile::encodeName(
        stem + QStringLiteral("%1").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0')) + suffix);
    const int fd = ::open(FName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kPrivateFileMode);
    if (fd >= 0) {
      ::close(fd);
      FMade = true;
      return;
    }
    FError = errno;
    if (FError != EEXIST) return;
  }
}

TNewFile::~TNewFile() {
  if (!FMade) return;
  ::unlink((FName + "-journal").constData());
  if (!FMoved) ::unlink(FName.constData());
}

int TNewFile::LinkTo(const QByteArray& target) {
  if (const int error = FileStepFault(TFileStep::Name)) return error;
  if (LinksAllowed()) {
    if (::link(FName.constData(), target.constData()) == 0) {
      // The hidden name goes at once: a run killed now leaves only the notebook.
      ::unlink(FName.constData());
      FMoved = true;
      return 0;
    }
    if (errno == EEXIST) return EEXIST;
    if (::renameat2(AT_FDCWD, FName.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0) {
      FMoved = true;
      return 0;
    }
    if (errno == EEXIST) return EEXIST;
  }
  return MoveOverReservation(target);
}

int TNewFile::Replace(const QByteArray& target) {
  if (const int error = FileStepFault(TFileStep::Name)) return error;
  if (::rename(FName.constData(), target.constData()) != 0) return errno;
  FMoved = true;
  return 0;
}

int TNewFile::MoveOverReservation(const QByteArray& target) {
  const int fd = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kPrivateFileMode);
  if (fd < 0) return errno;
  struct stat reserved {};
  const bool known = ::fstat(fd, &reserved) == 0;
  ::close(fd);
  if (::rename(FName.constData(), target.constData()) == 0) {
    FMoved = true;
    return 0;
  }
  const int error = errno;
  // The reservation goes again, if it is still the empty file this run made.
  struct stat now {};
  if (known && ::stat(target.constData(), &now) == 0 && now.st_ino == reserved.st_ino &&
      now.st_dev == reserved.st_dev && now.st_size == 0)
    ::unlink(target.constData());
  return error;
}

namespace {

// What the engine's own check of the whole file finds wrong, the first few items, a line each; empty when nothing is.
QStringList IntegrityProblems(TSqlDatabase& db) {
  QStringList problems;
  try {
    TSqlStatement st = db.Prepare(QStringLiteral("PRAGMA integrity_check(10)"));
    // One row may hold several lines, under a heading that names the schema.
    while (st.Step())
      for (const QString& line : st.Column(0).toString().split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (!line.startsWith(QLatin1String("***"))) problems << line;
  } catch (const EDatabaseError& e) {
    problems << e.Message();
  }
  if (problems == QStringList{QStringLiteral("ok")}) problems.clear();
  return problems;
}

// The tables that do not read back whole: a row or an index of theirs cannot be read, or the engine's check names
// one of their indexes.
QStringList DamagedTables(TSqlDatabase& db, const QStringList& problems) {
  QStringList damaged;
  TSqlStatement tables =
      db.Prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rootpage"));
  while (tables.Step()) {
    const QString table = tables.Column(0).toString();
    bool whole = true;
    try {
      // The rows whole, then the count, which the engine takes from the smallest index.
      for (const QString& sql :
           {QStringLiteral("SELECT * FROM \"%1\""), QStringLiteral("SELECT count(*) FROM \"%1\"")}) {
        TSqlStatement st = db.Prepare(sql.arg(table));
        while (st.Step()) {
        }
      }
      TSqlStatement indexes =
          db.Prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = ?"));
      indexes.Bind(1, table);
      while (whole && indexes.Step()) {
        const QString index = indexes.Column(0).toString();
        for (const QString& p : problems) whole = whole && !p.contains(index);
      }
    } catch (const EDatabaseError&) {
      whole = false;
    }
    if (!whole) damaged << table;
  }
  return damaged;
}

// Raises the error that says the notebook is damaged, when the engine finds it so.
void CheckIntegrity(TSqlDatabase& db) {
  const QStringList problems = IntegrityProblems(db);
  if (problems.isEmpty()) return;
  QStringList tables;
  try {
    tables = DamagedTables(db, problems);
  } catch (const EDatabaseError&) {
    // The list of tables itself does not read: nothing more to name.
  }
  if (tables.isEmpty())
    throw EDatabaseError(QStringLiteral("The notebook %1 is damaged: %2").arg(db.Path(), problems.first()), 0,
                         TDbFailure::Damaged);
  throw EDatabaseError(QStringLiteral("The notebook %1 is damaged: table %2 does not read back whole (%3).")
                           .arg(db.Path(), tables.join(QStringLiteral(", table ")), problems.first()),
                       0, TDbFailure::Damaged);
}

qint64 Count(TSqlDatabase& db, const char* table) {
  TSqlStatement st = db.Prepare(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table)));
  st.Step();
  return st.Column(0).toLongLong();
}

}  // namespace

bool WriteAheadLogBeside(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path + QStringLiteral("-wal")).constData(), &st) == 0 && st.st_size > 0;
}

// The system's own text, safe to ask for from any thread.
QString SystemError(int error) { return QString::fromStdString(std::system_category().message(error)); }

void PlaceNewFile(const QString& path, const QString& what, const std::function<void(const QString& hidden)>& build) {
  const QString absolute = QFileInfo(path).absoluteFilePath();
  const QByteArray target = QFile::encodeName(absolute);
  const auto exists = [&] {
    // A link is no way to a file elsewhere: what stands at the path, a link to nothing too, is never replaced.
    const QFileInfo link(absolute);
    if (link.isSymLink())
      return EDatabaseError(
          QStringLiteral("%1 already exists, as a link to %2; nothing was changed.").arg(absolute, LinkEnd(absolute)));
    return EDatabaseError(QStringLiteral("%1 already exists; nothing was changed.").arg(absolute));
  };
  const auto failed = [&](const QString& why) {
    return EDatabaseError(QStringLiteral("The %1 %2 cannot be created: %3").arg(what, absolute, why));
  };
  const auto refuseBesideLog = [&] {
    if (WriteAheadLogBeside(absolute))
      throw EDatabaseError(QStringLiteral("Another program has a notebook %1 open, or stopped with it open: its "
                                          "write-ahead log %1-wal lies there and would be read into a new file at "
                                          "that path. Nothing was changed.")
                               .arg(absolute),
                           0, TDbFailure::Locked);
  };
  if (Taken(target)) throw exists();
  refuseBesideLog();
  Reached(TCreateStep::Checked);
  // The file is made under a name of its own in the same folder and gets its path only once it is complete, and only
  // if nothing has come to stand there meanwhile: a run that dies leaves nothing at the path, and a run never removes
  // a file it did not make.
  TNewFile temp(absolute);
  if (!temp.Made()) throw failed(SystemError(temp.Error()));
  try {
    build(QFile::decodeName(temp.Name()));
  } catch (const EDatabaseError& e) {
    throw failed(e.Message());
  }
  SyncToDisk(temp.Name(), O_RDONLY);
  Reached(TCreateStep::Built);
  refuseBesideLog();
  if (const int error = temp.LinkTo(target)) throw error == EEXIST ? exists() : failed(SystemError(error));
  SyncToDisk(QFile::encodeName(QFileInfo(absolute).absolutePath()), O_RDONLY | O_DIRECTORY);
}

void CreateNotebook(const QString& path, const TNotebookKey& password, const std::function<void(TSqlDatabase&)>& fill) {
  PlaceNewFile(path, QStringLiteral("notebook"), [&](const QString& hidden) {
    TSqlDatabase db(hidden, password, TSqlDatabase::OpenMode::Create);
    Reached(TCreateStep::Opened);
    // A run that dies leaves its file behind: one file, without a journal beside it.
    db.Exec(QStringLiteral("PRAGMA journal_mode = MEMORY"));
    db.Exec(QStringLiteral("BEGIN"));
    for (const char* statement : kSchema) db.Exec(QString::fromLatin1(statement));
    for (const Index& index : Indexes()) db.Exec(index.sql);
    if (fill) fill(db);
    db.Exec(QStringLiteral("COMMIT"));
  });
}

void UpgradeNotebook(TSqlDatabase& db) {
  for (const Index& index : Indexes()) {
    try {
      TSqlStatement present =
          db.Prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?"));
      present.Bind(1, QString::fromLatin1(index.name));
      if (present.Step()) continue;
      db.Exec(index.sql);
    } catch (const EDatabaseError&) {
      // A notebook that cannot be written now is read without the index.
    }
  }
}

bool SyncToDisk(const QByteArray& path, int flags) {
  if (const int error = FileStepFault(TFileStep::Sync)) {
    errno = error;
    return false;
  }
  const int fd = ::open(path.constData(), flags | O_CLOEXEC);
  if (fd < 0) return false;
  const int rc = ::fsync(fd);
  const int error = errno;
  ::close(fd);
  errno = error;
  return rc == 0;
}

void SetCreateNotebookHook(std::function<void(TCreateStep)> hook) { CreateHook() = std::move(hook); }

void SetFileStepHook(std::function<int(TFileStep)> hook) { FileStepHook() = std::move(hook); }

int FileStepFault(TFileStep step) { return FileStepHook() ? FileStepHook()(step) : 0; }

void SetFileLinksForTest(bool allowed) { LinksAllowedFlag() = allowed; }

void CheckNotebookTables(TSqlDatabase& db) {
  for (const Table& t : kTables) {
    TSqlStatement st = db.Prepare(QStringLiteral("PRAGMA table_info(%1)").arg(QLatin1String(t.name)));
    QStringList present;
    while (st.Step()) present << st.Column(1).toString();
    if (present.isEmpty())
      throw EDatabaseError(
          QStringLiteral("%1 is not a notebook: it has no table %2.").arg(db.Path(), QLatin1String(t.name)), 0,
          TDbFailure::NotANotebook);
    for (const QString& f : t.fields)
      if (!present.contains(f, Qt::CaseInsensitive))
        throw EDatabaseError(
            QStringLiteral("%1 is not a notebook: table %2 has no field %3.").arg(db.Path(), QLatin1String(t.name), f),
            0, TDbFailure::NotANotebook);
  }
}

TNotebookCounts CheckNotebook(const QString& path, const TNotebookKey& password) {
  TSqlDatabase db(path, password, TSqlDatabase::OpenMode::MustExist);
  CheckIntegrity(db);
  CheckNotebookTables(db);
  TSqlStatement orphans = db.Prepare(
      QStringLiteral("SELECT count(*) FROM notes WHERE NOT EXISTS (SELECT 1 FROM kategorije WHERE ID = notes.Cat_id)"));
  orphans.Step();
  return {Count(db, "notes"), Count(db, "kategorije"), orphans.ColumnInt64(0)};
}

QString FormatStoredDateTime(const QDateTime& value) {
  if (value.time() == QTime(0, 0)) return value.date().toString(QStringLiteral("yyyy-MM-dd"));
  return value.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

std::optional<QDateTime> ParseStoredDateTime(const QString& text) {
  const QString t = text.trimmed();
  QDateTime dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
  if (dt.isValid()) return dt;
  const QDate d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
  if (d.isValid()) return QDateTime(d, QTime(0, 0));
  const QDate shown = QDate::fromString(t, QStringLiteral("dd.MM.yyyy"));
  if (shown.isValid()) return QDateTime(shown, QTime(0, 0));
  return std::nullopt;
}
