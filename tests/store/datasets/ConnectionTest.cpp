// The connection: its string, the file it opens, and the three ways opening
// a notebook can fail.
#include "StoreFixture.h"

#include <QFile>

// The form's string is 555 characters and the reported one 567. The 12 extra characters match the
// length of Password=""; which the reported string carries right after the provider.
TEST_F(StoreTest, ConnectionStringIsReportedWithAnEmptyPasswordAfterTheProvider) {
  EXPECT_EQ(kFormConnectionString.size(), 555);
  ASSERT_TRUE(connection->Connected());
  const QString reported = connection->ConnectionString();
  EXPECT_EQ(reported.size(), 567);
  EXPECT_TRUE(reported.startsWith(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Password=\"\";User ID=Admin;")));
  EXPECT_EQ(connection->Provider(), QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
  EXPECT_EQ(connection->FileName(), QDir(folder.path()).absoluteFilePath(QStringLiteral("db.mdb")));
}

TEST_F(StoreTest, WritingTheSameStringBackKeepsTheConnectionUsable) {
  TADOTable* t = Table(QStringLiteral("ADOTable1"), QStringLiteral("kategorije"));
  t->Open();
  // The string is written back once as reported and once as the form gave it. The connection is
  // checked after each write, along with the table opened through it.
  for (const QString& s : {connection->ConnectionString(), kFormConnectionString}) {
    connection->SetConnectionString(s);
    EXPECT_TRUE(connection->Connected());
    EXPECT_TRUE(t->Active());
  }
  // Writing the original string back does not change what is reported: it still has the 12 extra
  // characters.
  EXPECT_EQ(connection->ConnectionString().size(), 567);
  EXPECT_NO_THROW(AddCategory(QStringLiteral("Still works")));
  // Another file is another connection.
  connection->SetConnectionString(
      QString(kFormConnectionString).replace(QStringLiteral(".\\db.mdb"), QStringLiteral("other.mdb")));
  // Only the file name differs from the form's string. Yet the connection ends up closed rather
  // than reopened, and its table goes inactive with it.
  EXPECT_FALSE(connection->Connected());
  EXPECT_FALSE(t->Active());
}

// Sets up one file for each way opening can fail: a missing file, a notebook locked with another
// password, a text file, and a database with no password.
TEST_F(StoreTest, OpeningFailsClearlyAndCreatesNothing) {
  QFile text(folder.filePath(QStringLiteral("notes.txt")));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  // Writes 4096 bytes of x so the file has content and a size to compare afterwards, but is not a
  // database.
  text.write(QByteArray(4096, 'x'));
  text.close();
  CreateNotebook(folder.filePath(QStringLiteral("other.mdb")), QStringLiteral("not-lavandula"));
  {
    // A plain, unprotected database file.
    TSqlDatabase plain(folder.filePath(QStringLiteral("plain.mdb")), QString(), TSqlDatabase::OpenMode::Create);
    plain.Exec(QStringLiteral("CREATE TABLE t (x)"));
  }
  struct Row {
    const char* file;
    const char* expected;
  } rows[] = {
      {"missing.mdb", "does not exist"},
      {"other.mdb", "locked with another password"},
      {"notes.txt", "is not a notebook"},
      {"plain.mdb", "is not a notebook"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.file);
    const QString path = folder.filePath(QString::fromLatin1(r.file));
    // A size of -1 stands for a file that was not there, so only files that existed get their size
    // compared.
    const bool existed = QFile::exists(path);
    const qint64 size = existed ? QFileInfo(path).size() : -1;
    TADOConnection c;
    // Swaps the form's relative .\db.mdb for the row's file name, leaving every other part of the
    // string unchanged.
    c.SetConnectionString(
        QString(kFormConnectionString).replace(QStringLiteral(".\\db.mdb"), QString::fromLatin1(r.file)));
    try {
      c.Open();
      // Reached only if Open did not throw, which counts as a failure for every row.
      ADD_FAILURE() << "opened";
    } catch (const EDatabaseError& e) {
      EXPECT_TRUE(e.Message().contains(QString::fromLatin1(r.expected))) << e.Message().toStdString();
      EXPECT_TRUE(e.Message().contains(path)) << "the message names the file: " << e.Message().toStdString();
    }
    EXPECT_FALSE(c.Connected());
    // Opening must neither create a missing file nor remove an existing one.
    EXPECT_EQ(QFile::exists(path), existed);
    if (existed) {
      EXPECT_EQ(QFileInfo(path).size(), size) << "the file is left as it was";
    }
  }
}

TEST_F(StoreTest, ANotebookCannotBeReadWithoutItsPassword) {
  // Opening with an empty password has to throw. The raw bytes are then checked for the plain
  // SQLite header and the category table's name.
  EXPECT_THROW(TSqlDatabase(File(), QString(), TSqlDatabase::OpenMode::MustExist), EDatabaseError);
  QFile f(File());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  EXPECT_FALSE(bytes.startsWith("SQLite format 3"));
  EXPECT_FALSE(bytes.contains("kategorije")) << "the schema is not readable in the file";
}

TEST_F(StoreTest, CheckCountsEntriesAndCategories) {
  const qint64 a = AddCategory(QStringLiteral("A"));
  AddCategory(QStringLiteral("B"));
  AddEntry(a, QStringLiteral("one"), QStringLiteral("1"));
  AddEntry(a, QStringLiteral("two"), QStringLiteral("2"));
  const TNotebookCounts counts = CheckNotebook(File());
  EXPECT_EQ(counts.entries, 2);
  EXPECT_EQ(counts.categories, 2);
  // CreateNotebook on a file that already exists throws, and the entry count read again afterwards
  // shows both entries are kept.
  EXPECT_THROW(CreateNotebook(File()), EDatabaseError) << "an existing notebook is never overwritten";
  EXPECT_EQ(CheckNotebook(File()).entries, 2);
}

TEST_F(StoreTest, CheckSaysWhichTableAFileLacks) {
  const QString path = folder.filePath(QStringLiteral("half.mdb"));
  {
    // Made with the notebook password so that opening succeeds and the check reaches the tables,
    // where notes is missing.
    TSqlDatabase db(path, kNotebookPassword, TSqlDatabase::OpenMode::Create);
    db.Exec(QStringLiteral("CREATE TABLE kategorije (ID INTEGER PRIMARY KEY, Category TEXT)"));
  }
  try {
    CheckNotebook(path);
    ADD_FAILURE();
  } catch (const EDatabaseError& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("has no table notes"))) << e.Message().toStdString();
  }
}

namespace {

// The sql IS NOT NULL filter drops the indexes SQLite makes by itself for keys, which have no SQL
// text. Ordering by name keeps the list comparable with kIndexes.
QStringList Indexes(TSqlDatabase& db) {
  QStringList names;
  TSqlStatement st = db.Prepare(
      QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY name"));
  while (st.Step()) names << st.Column(0).toString();
  return names;
}

// Kept in name order, matching the ORDER BY in Indexes.
const QStringList kIndexes = {QStringLiteral("notes_by_category"), QStringLiteral("notes_by_title"),
                              QStringLiteral("notes_favourites_by_title")};

}  // namespace

// A notebook made before the lists had indexes of their own gets them once,
// when it can be written; one that cannot is read as it is.
TEST_F(StoreTest, AnOlderNotebookGetsTheListsIndexes) {
  {
    TSqlDatabase db(File(), kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
    EXPECT_EQ(Indexes(db), kIndexes) << "a new notebook has them";
  }
  const QString older = folder.filePath(QStringLiteral("older.mdb"));
  {
    // Builds a notebook with the full schema but only the category index, as a notebook made
    // before the list indexes would have.
    TSqlDatabase db(older, kNotebookPassword, TSqlDatabase::OpenMode::Create);
    db.Exec(QStringLiteral("CREATE TABLE kategorije (ID INTEGER PRIMARY KEY AUTOINCREMENT, Category TEXT(255))"));
    db.Exec(
        QStringLiteral("CREATE TABLE notes (NoteID INTEGER PRIMARY KEY AUTOINCREMENT, Title TEXT(255), Body MEMO, "
                       "Entered DATETIME, Cat_id INTEGER NOT NULL REFERENCES kategorije (ID) ON DELETE CASCADE, "
                       "Favorite INTEGER NOT NULL DEFAULT 0)"));
    db.Exec(QStringLiteral("CREATE INDEX notes_by_category ON notes (Cat_id)"));
    db.Exec(QStringLiteral("INSERT INTO kategorije (Category) VALUES ('Posao')"));
    db.Exec(QStringLiteral(
        "INSERT INTO notes (Title, Body, Cat_id, Favorite) VALUES ('Čaj', 'b', 1, 1), ('Ajvar', 'b', 1, 0)"));
  }
  {
    // On a read-only file UpgradeNotebook leaves the indexes as they are, without throwing.
    TSqlDatabase readOnly(older, kNotebookPassword, TSqlDatabase::OpenMode::ReadOnly);
    UpgradeNotebook(readOnly);
    EXPECT_EQ(Indexes(readOnly), QStringList{QStringLiteral("notes_by_category")});
  }
  TSqlDatabase db(older, kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
  UpgradeNotebook(db);
  // A second run finds the indexes already there and changes nothing.
  UpgradeNotebook(db);
  EXPECT_EQ(Indexes(db), kIndexes);
  // INDEXED BY makes the statement fail unless notes_by_title exists and can be used. Ordering
  // with COLLATE SERBIAN puts Ajvar before Čaj.
  TSqlStatement titles = db.Prepare(QStringLiteral(
      "SELECT Title FROM notes INDEXED BY notes_by_title WHERE Cat_id = 1 ORDER BY Title COLLATE SERBIAN"));
  QStringList order;
  while (titles.Step()) order << titles.Column(0).toString();
  EXPECT_EQ(order, (QStringList{QStringLiteral("Ajvar"), QString::fromUtf8("Čaj")}));
  EXPECT_EQ(CheckNotebook(older).entries, 2);
}
