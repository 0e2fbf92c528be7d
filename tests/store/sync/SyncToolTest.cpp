// notarium-db sync as a user runs it: joining a folder, later rounds with the
// folder remembered, a new machine getting every entry, and its refusals.
#include "TestHelper.h"
#include "store/engine/Exchange.h"
#include "store/engine/Notebook.h"
#include "store/engine/Sqlite.h"
#include "store/sync/SyncFolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Result = TRunResult;

// Runs the notarium-db executable built into the test as NOTARIUM_DB_EXE, with the test's
// temporary folder as working directory, so that relative notebook and folder names in the
// arguments are found there.
Result Tool(const QString& folder, const QStringList& args) {
  return RunToEnd(QStringLiteral(NOTARIUM_DB_EXE), folder, args);
}

// Output and errors joined into one text, so that a failed check shows all the tool printed.
std::string Said(const Result& r) { return (r.out + r.err).toStdString(); }

// Splits on each single space, so no argument built here may hold a space, and two spaces in a row
// would give an empty argument.
QStringList Args(const char* line) { return QString::fromLatin1(line).split(QLatin1Char(' ')); }

// Writes straight through SQL into a notebook that must already exist; the entries' Cat_id values
// 1 and 2 point at the two new categories only while the fresh notebook numbers its categories
// from 1.
void Fill(const QString& file) {
  TSqlDatabase db(file, kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
  db.Exec(QStringLiteral("INSERT INTO kategorije (Category) VALUES ('Posao'), ('Kuća')"));
  db.Exec(
      QStringLiteral("INSERT INTO notes (Title, Body, Entered, Cat_id, Favorite) VALUES "
                     "('Šifra', 'tekst', '2024-05-01', 1, 1), ('Adresa', 'ulica', '2024-05-02', 2, 0)"));
}

// Compares notebooks by what they hold, not by file bytes: reads with `key` (default-constructed
// unless a test passes a passphrase key) and renders JSON.
std::string Exported(const QString& file, const TNotebookKey& key = TNotebookKey()) {
  return WriteExport(ReadNotebook(file, key), TExportFormat::Json).toStdString();
}

}  // namespace

TEST(NotariumDbSync, ANewMachineJoinsWithCreateThenSync) {
  QTemporaryDir dir;
  // The shared folder is made first: a round refuses a folder that does not exist.
  QDir(dir.path()).mkdir(QStringLiteral("shared"));
  ASSERT_EQ(Tool(dir.path(), Args("create a.mdb")).code, 0);
  Fill(dir.filePath(QStringLiteral("a.mdb")));
  const Result published = Tool(dir.path(), Args("sync a.mdb --folder shared"));
  ASSERT_EQ(published.code, 0) << Said(published);
  // The 4 changes are the two categories and two entries Fill wrote; the message names the
  // folder's full path followed by a slash.
  EXPECT_TRUE(published.out.contains(QStringLiteral("Published 4 changes to %1/").arg(dir.filePath("shared"))))
      << Said(published);
  EXPECT_TRUE(published.out.contains(QStringLiteral("Nothing new to apply."))) << Said(published);

  ASSERT_EQ(Tool(dir.path(), Args("create b.mdb")).code, 0);
  // B is empty, so it applies A's 4 changes and has none of its own to publish.
  const Result joined = Tool(dir.path(), Args("sync b.mdb --folder shared"));
  ASSERT_EQ(joined.code, 0) << Said(joined);
  EXPECT_TRUE(joined.out.contains(QStringLiteral("Applied 4 changes from "))) << Said(joined);
  EXPECT_TRUE(joined.out.contains(QStringLiteral("Nothing new to publish."))) << Said(joined);
  EXPECT_EQ(Exported(dir.filePath(QStringLiteral("b.mdb"))), Exported(dir.filePath(QStringLiteral("a.mdb"))));

  // Later rounds need only the notebook: the folder is remembered in it.
  {
    // Scoped so this connection is closed before the next round opens the notebook.
    TSqlDatabase b(dir.filePath(QStringLiteral("b.mdb")), kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
    b.Exec(QStringLiteral("UPDATE notes SET Favorite = 1 WHERE Title = 'Adresa'"));
  }
  // No --folder: the round finds the folder b.mdb remembered from its join. One changed row is
  // reported in the singular, "1 change".
  const Result again = Tool(dir.path(), Args("sync b.mdb"));
  EXPECT_EQ(again.code, 0) << Said(again);
  EXPECT_TRUE(again.out.contains(QStringLiteral("Published 1 change to"))) << Said(again);
  const Result back = Tool(dir.path(), Args("sync a.mdb"));
  EXPECT_EQ(back.code, 0) << Said(back);
  EXPECT_TRUE(back.out.contains(QStringLiteral("Applied 1 change from"))) << Said(back);
  EXPECT_EQ(Exported(dir.filePath(QStringLiteral("b.mdb"))), Exported(dir.filePath(QStringLiteral("a.mdb"))));

  // The other commands read a synced notebook as they always did.
  const Result checked = Tool(dir.path(), Args("check a.mdb"));
  EXPECT_EQ(checked.code, 0) << Said(checked);
  // Still 2 entries in 2 categories after rounds both ways, so applying left no copies behind.
  EXPECT_TRUE(checked.out.contains(QStringLiteral("2 entries in 2 categories"))) << Said(checked);
  EXPECT_EQ(Tool(dir.path(), Args("export a.mdb --format json -o a.json")).code, 0);
  // An export and an import into a new c.mdb must give back the same content as a.mdb.
  EXPECT_EQ(Tool(dir.path(), Args("import a.json c.mdb")).code, 0);
  EXPECT_EQ(Exported(dir.filePath(QStringLiteral("c.mdb"))), Exported(dir.filePath(QStringLiteral("a.mdb"))));
}

TEST(NotariumDbSync, Refusals) {
  QTemporaryDir dir;
  ASSERT_EQ(Tool(dir.path(), Args("create a.mdb")).code, 0);
  // Joined below with a key from another password, so this folder belongs to some other notebook.
  QDir(dir.path()).mkdir(QStringLiteral("theirs"));
  // A folder another notebook's key made.
  TSyncFolder::Join(dir.filePath(QStringLiteral("theirs")), TNotebookKey(QStringLiteral("their own password")));
  // An empty file where a folder is expected.
  QFile plain(dir.filePath(QStringLiteral("plain")));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  struct Row {
    const char* args;
    int code;
    const char* says;
  };
  // Each row gives the arguments, the exit code and a text the errors must hold; the unknown
  // language gives 2, the others 1. Since every row fails, a.mdb never remembers a folder, which
  // keeps the first row's case true.
  const Row rows[] = {
      {"sync a.mdb", 1, "has no sync folder yet: give one with --folder DIR"},
      {"sync a.mdb --folder missing", 1, "missing is missing"},
      {"sync a.mdb --folder plain", 1, "is not a folder"},
      {"sync a.mdb --folder theirs", 1, "another notebook"},
      {"sync none.mdb --folder theirs", 1, "none.mdb does not exist"},
      {"sync a.mdb --folder theirs --language de", 2, "unknown language de"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args);
    const Result r = Tool(dir.path(), Args(row.args));
    EXPECT_EQ(r.code, row.code) << Said(r);
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(row.says))) << Said(r);
  }
  // Join alone leaves no subfolder here, so any subfolder would have come from one of the refused
  // rounds.
  EXPECT_EQ(QDir(dir.filePath(QStringLiteral("theirs"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 0)
      << "nothing was written into a folder of another notebook";
}

// Beside the window, which keeps the notebook open and saves through the engine's log, a round goes through between
// its saves and the window reads what came; while a save of the window's holds the notebook past the engine's wait,
// the round gives up with nothing done.
TEST(NotariumDbSync, BesideTheWindow) {
  QTemporaryDir dir;
  QDir(dir.path()).mkdir(QStringLiteral("shared"));
  ASSERT_EQ(Tool(dir.path(), Args("create a.mdb")).code, 0);
  ASSERT_EQ(Tool(dir.path(), Args("create b.mdb")).code, 0);
  // B holds the content and publishes it; A stays empty until its round.
  Fill(dir.filePath(QStringLiteral("b.mdb")));
  ASSERT_EQ(Tool(dir.path(), Args("sync b.mdb --folder shared")).code, 0);
  // Stands in for the window: a.mdb kept open in write-ahead log mode for the rest of the test.
  TSqlDatabase window(dir.filePath(QStringLiteral("a.mdb")), kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
  ASSERT_TRUE(window.UseWriteAheadLog());
  // The connection is open but not writing, so this round goes through.
  const Result r = Tool(dir.path(), Args("sync a.mdb --folder shared"));
  EXPECT_EQ(r.code, 0) << Said(r);
  {
    TSqlStatement st = window.Prepare(QStringLiteral("SELECT count(*) FROM notes"));
    ASSERT_TRUE(st.Step());
    EXPECT_EQ(st.ColumnInt64(0), 2) << "the window reads what the round brought";
  }
  // Only Adresa changes here, since Fill made Šifra a favourite already.
  window.Exec(QStringLiteral("UPDATE notes SET Favorite = 1"));
  {
    // The open transaction with an unfinished write keeps the notebook busy past the tool's wait,
    // so the round ends with code 1.
    TSqlTransaction saving(window);
    window.Exec(QStringLiteral("UPDATE notes SET Title = 'napola'"));
    const Result held = Tool(dir.path(), Args("sync a.mdb"));
    EXPECT_EQ(held.code, 1) << Said(held);
    EXPECT_TRUE(held.err.contains(QStringLiteral("stayed busy with another program's writing; nothing was synced")))
        << Said(held);
  }
  // With the transaction's scope ended, a round goes through again and publishes one change.
  const Result after = Tool(dir.path(), Args("sync a.mdb"));
  EXPECT_EQ(after.code, 0) << Said(after);
  EXPECT_TRUE(after.out.contains(QStringLiteral("Published 1 change to"))) << Said(after);
}

// A notebook with a passphrase of its own gives a folder only that passphrase opens.
TEST(NotariumDbSync, APassphraseNotebooksFolder) {
  QTemporaryDir dir;
  QDir(dir.path()).mkdir(QStringLiteral("shared"));
  // The keys built below from the text without its newline open both notebooks, so the line end is
  // not taken as part of the passphrase.
  QFile phrase(dir.filePath(QStringLiteral("phrase")));
  ASSERT_TRUE(phrase.open(QIODevice::WriteOnly));
  phrase.write("kozja brada\n");
  phrase.close();
  // a.mdb is left without a passphrase, for the refusal at the end.
  for (const char* name : {"p.mdb", "q.mdb", "a.mdb"})
    ASSERT_EQ(Tool(dir.path(), {QStringLiteral("create"), QString::fromLatin1(name)}).code, 0);
  Fill(dir.filePath(QStringLiteral("p.mdb")));
  for (const char* name : {"p.mdb", "q.mdb"})
    ASSERT_EQ(Tool(dir.path(), {QStringLiteral("passphrase"), QString::fromLatin1(name),
                                QStringLiteral("--passphrase-file"), QStringLiteral("phrase")})
                  .code,
              0);
  // p publishes its 4 changes; q, empty, joins and applies them.
  const Result p = Tool(dir.path(), Args("sync p.mdb --folder shared --passphrase-file phrase"));
  ASSERT_EQ(p.code, 0) << Said(p);
  const Result q = Tool(dir.path(), Args("sync q.mdb --folder shared --passphrase-file phrase"));
  ASSERT_EQ(q.code, 0) << Said(q);
  EXPECT_TRUE(q.out.contains(QStringLiteral("Applied 4 changes"))) << Said(q);
  const TNotebookKey key = TNotebookKey::Passphrase(QStringLiteral("kozja brada"));
  // Two keys built apart from one passphrase, so equal exports show they open the same way.
  const TNotebookKey other = TNotebookKey::Passphrase(QStringLiteral("kozja brada"));
  EXPECT_EQ(Exported(dir.filePath(QStringLiteral("q.mdb")), key),
            Exported(dir.filePath(QStringLiteral("p.mdb")), other));
  // A later round needs no --folder but still the passphrase.
  const Result later = Tool(dir.path(), Args("sync q.mdb --passphrase-file phrase"));
  EXPECT_EQ(later.code, 0) << Said(later);
  // a.mdb's key did not make this folder, so the round is refused.
  const Result a = Tool(dir.path(), Args("sync a.mdb --folder shared"));
  EXPECT_EQ(a.code, 1) << Said(a);
  EXPECT_TRUE(a.err.contains(QStringLiteral("belongs to"))) << Said(a);
}
