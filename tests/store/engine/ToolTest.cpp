// The notarium-db tool as a user runs it.
#include "FatStick.h"
#include "SqlcipherShell.h"
#include "TestHelper.h"
#include "store/engine/Exchange.h"
#include "store/engine/Notebook.h"
#include "store/engine/Sqlite.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>

#include <functional>

#include <gtest/gtest.h>

#include <cstdio>

#include <sqlite3.h>

#include <csignal>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Result = TRunResult;

Result Tool(const QString& folder, const QStringList& args) {
  return RunToEnd(QStringLiteral(NOTARIUM_DB_EXE), folder, args);
}

}  // namespace

TEST(NotariumDb, CreateThenCheckANewNotebook) {
  QTemporaryDir dir;
  const Result created = Tool(dir.path(), {QStringLiteral("create")});
  EXPECT_EQ(created.code, 0) << created.err.toStdString();
  const QString file = QDir(dir.path()).absoluteFilePath(QStringLiteral("db.mdb"));
  EXPECT_TRUE(QFile::exists(file)) << "the default file is ./db.mdb";
  const Result checked = Tool(dir.path(), {QStringLiteral("check")});
  EXPECT_EQ(checked.code, 0);
  EXPECT_TRUE(checked.out.contains(QStringLiteral("0 entries in 0 categories"))) << checked.out.toStdString();
  EXPECT_NO_THROW(CheckNotebook(file)) << "the program's password opens it";
}

TEST(NotariumDb, CreateRefusesToOverwrite) {
  QTemporaryDir dir;
  const QString file = QDir(dir.path()).absoluteFilePath(QStringLiteral("mine.mdb"));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("precious");
  f.close();
  const Result r = Tool(dir.path(), {QStringLiteral("create"), QStringLiteral("mine.mdb")});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.err.contains(QStringLiteral("already exists"))) << r.err.toStdString();
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("precious"));
}

TEST(NotariumDb, CheckSaysWhatIsWrong) {
  QTemporaryDir dir;
  QFile text(QDir(dir.path()).absoluteFilePath(QStringLiteral("text.mdb")));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("just some text\n");
  text.close();
  CreateNotebook(QDir(dir.path()).absoluteFilePath(QStringLiteral("other.mdb")), QStringLiteral("secret"));
  const std::pair<const char*, const char*> rows[] = {
      {"missing.mdb", "does not exist"}, {"text.mdb", "is not a notebook"}, {"other.mdb", "another password"}};
  for (const auto& [file, expected] : rows) {
    SCOPED_TRACE(file);
    const Result r = Tool(dir.path(), {QStringLiteral("check"), QString::fromLatin1(file)});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QString::fromLatin1(expected))) << r.err.toStdString();
  }
  EXPECT_FALSE(QFile::exists(QDir(dir.path()).absoluteFilePath(QStringLiteral("missing.mdb"))));
}

TEST(NotariumDb, WrongUseShowsUsage) {
  QTemporaryDir dir;
  for (const QStringList& args : {QStringList{}, QStringList{QStringLiteral("drop")},
                                  QStringList{QStringLiteral("check"), QStringLiteral("a"), QStringLiteral("b")}}) {
    const Result r = Tool(dir.path(), args);
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("usage"))) << r.err.toStdString();
  }
}

namespace {

// A notebook of 1,500 entries with one bit flipped in the given page.
QString DamagedNotebook(const QString& folder, int page, int offsetInPage) {
  const QString file = QDir(folder).absoluteFilePath(QStringLiteral("page%1.mdb").arg(page));
  CreateNotebook(file);
  {
    TSqlDatabase db(file, kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
    db.Exec(QStringLiteral("INSERT INTO kategorije (Category) VALUES ('Posao')"));
    db.Exec(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500) "
                       "INSERT INTO notes (Title, Body, Entered, Cat_id, Favorite) "
                       "SELECT 'title ' || i, hex(randomblob(250)), '2024-01-01', 1, 0 FROM n"));
  }
  QFile f(file);
  if (!f.open(QIODevice::ReadWrite) || f.size() < qint64(page) * 1024) return QString();
  const qint64 at = qint64(page - 1) * 1024 + offsetInPage;
  f.seek(at);
  char byte = 0;
  f.getChar(&byte);
  f.seek(at);
  f.putChar(char(byte ^ 0x10));
  return file;
}

}  // namespace

TEST(NotariumDb, CheckReportsDamageAsDamage) {
  QTemporaryDir dir;
  struct Row {
    int page;
    const char* names;  // what the message must name besides the damage
  };
  // Page 400 holds entries; a flip past the first page's salt leaves the
  // password's key intact, so the rest of the file still reads with it.
  const Row rows[] = {{400, "notes"}, {1, ""}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.page);
    const QString file = DamagedNotebook(dir.path(), row.page, 200);
    ASSERT_FALSE(file.isEmpty()) << "the notebook has that many pages";
    const Result r = Tool(dir.path(), {QStringLiteral("check"), file});
    EXPECT_NE(r.code, 0) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("damaged"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QString::fromLatin1(row.names))) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(QStringLiteral("password"))) << r.err.toStdString();
  }
}

// Damage is a failure of its own kind, whether the check finds it, the first
// page does not read back, or a read of an open notebook meets it.
TEST(NotebookDamage, IsAKindOfItsOwn) {
  QTemporaryDir dir;
  const auto kindOf = [](const std::function<void()>& action) {
    try {
      action();
    } catch (const EDatabaseError& e) {
      return e.Kind();
    }
    ADD_FAILURE() << "no failure";
    return TDbFailure::Other;
  };
  for (const int page : {400, 1}) {
    SCOPED_TRACE(page);
    const QString file = DamagedNotebook(dir.path(), page, 200);
    ASSERT_FALSE(file.isEmpty());
    EXPECT_EQ(kindOf([&file] { CheckNotebook(file); }), TDbFailure::Damaged) << "the check";
    EXPECT_EQ(kindOf([&file] {
                TSqlDatabase db(file, kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
                TSqlStatement all = db.Prepare(QStringLiteral("SELECT Body FROM notes"));
                while (all.Step()) {
                }
              }),
              TDbFailure::Damaged)
        << "opening and reading";
  }
}

// Two real processes make the same notebook at the same moment, again and
// again: one makes it, the other is told it exists, and nothing else is left.
TEST(NotariumDb, TwoCreatesOfOnePathAtOnce) {
  QTemporaryDir dir;
  const QString file = QDir(dir.path()).absoluteFilePath(QStringLiteral("db.mdb"));
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    QProcess first, second;
    for (QProcess* p : {&first, &second}) {
      p->setWorkingDirectory(dir.path());
      p->start(QStringLiteral(NOTARIUM_DB_EXE), {QStringLiteral("create")});
    }
    int made = 0;
    for (QProcess* p : {&first, &second}) {
      ASSERT_TRUE(p->waitForFinished(60000));
      const QString err = QString::fromLocal8Bit(p->readAllStandardError());
      if (p->exitCode() == 0) {
        ++made;
      } else {
        EXPECT_TRUE(err.contains(QStringLiteral("already exists"))) << err.toStdString();
      }
    }
    EXPECT_EQ(made, 1);
    EXPECT_EQ(CheckNotebook(file).entries, 0);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("db.mdb")});
    QFile::remove(file);
  }
}

// ---------------------------------------------------------------- export, import, backup

namespace {

QByteArray Bytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void Write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

QStringList Listing(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A notebook with Serbian letters, markup, a body of several lines starting with '#', a null title, an empty
// category and a favourite.
void FillNotebook(const QString& file) {
  CreateNotebook(file, kNotebookPassword, [](TSqlDatabase& db) {
    db.Exec(QStringLiteral("INSERT INTO kategorije (Category) VALUES ('Šećer & \"so\"'), ('Prazna')"));
    db.Exec(
        QStringLiteral("INSERT INTO notes (Cat_id, Title, Body, Entered, Favorite) VALUES "
                       "(1, '<script>alert(''ž'')</script>', '# prvi' || char(10) || 'drugi', '2024-01-02', 1), "
                       "(1, NULL, 'bez naslova', '2024-01-03 08:09:10', 0)"));
  });
}

}  // namespace

// An export to a pipe goes through it to the program reading it; the pipe stays a pipe.
TEST(NotariumDb, ExportToAPipeWritesThroughIt) {
  QTemporaryDir dir;
  FillNotebook(dir.filePath(QStringLiteral("db.mdb")));
  const QString fifo = dir.filePath(QStringLiteral("pipe"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  QProcess reader;
  reader.start(QStringLiteral("cat"), {fifo});
  ASSERT_TRUE(reader.waitForStarted());
  const Result r = Tool(dir.path(), {QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("json"),
                                     QStringLiteral("-o"), QStringLiteral("pipe")});
  ASSERT_TRUE(reader.waitForFinished(60000));
  EXPECT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_TRUE(reader.readAllStandardOutput().contains("\"format\": \"notarium-export\""));
  struct stat st {};
  ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the pipe is not replaced by a file";
}

// An export is never written through a link someone else could swap in: the user's own link in a folder anybody
// may write to is refused, with exit 1 and the file it points at left alone; in the user's own folder it is followed.
TEST(NotariumDb, ExportNeverWritesThroughALinkOthersCanPlace) {
  QTemporaryDir dir;
  FillNotebook(dir.filePath(QStringLiteral("db.mdb")));
  for (const mode_t mode : {mode_t(0777), mode_t(0700)}) {
    SCOPED_TRACE(mode);
    const QString folder = dir.filePath(QStringLiteral("out%1").arg(mode, 0, 8));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString victim = dir.filePath(QStringLiteral("victim%1").arg(mode, 0, 8));
    Write(victim, "mine\n");
    ASSERT_TRUE(QFile::link(victim, folder + QStringLiteral("/out.json")));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), mode), 0);
    const Result r = Tool(dir.path(), {QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("json"),
                                       QStringLiteral("-o"), folder + QStringLiteral("/out.json")});
    if (mode == 0777) {
      EXPECT_EQ(r.code, 1);
      EXPECT_TRUE(r.err.contains(QStringLiteral("is a symbolic link that another user could have put there")))
          << r.err.toStdString();
      EXPECT_EQ(Bytes(victim), QByteArray("mine\n"));
    } else {
      EXPECT_EQ(r.code, 0) << r.err.toStdString();
      EXPECT_TRUE(Bytes(victim).contains("\"format\": \"notarium-export\""));
    }
    ::chmod(QFile::encodeName(folder).constData(), 0700);
  }
}

TEST(NotariumDb, ExportWritesEachFormatToOutOrStandardOutput) {
  QTemporaryDir dir;
  FillNotebook(dir.filePath(QStringLiteral("db.mdb")));
  struct Row {
    const char* format;
    QStringList expected;
  };
  const Row rows[] = {
      {"json",
       {QStringLiteral("\"format\": \"notarium-export\""), QStringLiteral("\"title\": \"<script>alert('ž')</script>\""),
        QStringLiteral("\"title\": null"), QStringLiteral("\"body\": \"# prvi\\ndrugi\""),
        QStringLiteral("\"entered\": \"2024-01-03T08:09:10\""), QStringLiteral("\"favorite\": true"),
        QStringLiteral("\"name\": \"Prazna\",\n      \"entries\": []")}},
      {"markdown",
       {QStringLiteral("## Šećer \\& \"so\""), QStringLiteral("### \\<script\\>alert('ž')\\</script\\>"),
        QStringLiteral("```\n# prvi\ndrugi\n```"), QStringLiteral("## Prazna\n\n_No entries._")}},
      {"html",
       {QStringLiteral("<a href=\"#category-2\">Prazna</a>"), QStringLiteral("Šećer &amp; &quot;so&quot;"),
        QStringLiteral("&lt;script&gt;alert(&#39;ž&#39;)&lt;/script&gt;"), QStringLiteral("<pre>\n# prvi\ndrugi</pre>"),
        QStringLiteral("Entered 2024-01-02 · favourite")}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.format);
    const QString format = QString::fromLatin1(row.format);
    const Result shown = Tool(dir.path(), {QStringLiteral("export"), QStringLiteral("--format"), format});
    ASSERT_EQ(shown.code, 0) << shown.err.toStdString();
    const QString out = QStringLiteral("out.") + format;
    const Result written = Tool(dir.path(), {QStringLiteral("export"), QStringLiteral("db.mdb"),
                                             QStringLiteral("--format=") + format, QStringLiteral("-o"), out});
    ASSERT_EQ(written.code, 0) << written.err.toStdString();
    const QString text = QString::fromUtf8(Bytes(dir.filePath(out)));
    EXPECT_EQ(text, shown.out) << "the same document to a file and to the standard output";
    for (const QString& part : row.expected)
      EXPECT_TRUE(text.contains(part)) << "lacks " << part.toStdString() << " in\n" << text.toStdString();
  }
}

TEST(NotariumDb, ExportRefusesAsCheckDoes) {
  QTemporaryDir dir;
  Write(dir.filePath(QStringLiteral("text.mdb")), "just some text\n");
  CreateNotebook(dir.filePath(QStringLiteral("other.mdb")), QStringLiteral("secret"));
  for (const char* file : {"missing.mdb", "text.mdb", "other.mdb"}) {
    SCOPED_TRACE(file);
    const QStringList check{QStringLiteral("check"), QString::fromLatin1(file)};
    const Result checked = Tool(dir.path(), check);
    const Result exported =
        Tool(dir.path(), {QStringLiteral("export"), QString::fromLatin1(file), QStringLiteral("--format"),
                          QStringLiteral("json"), QStringLiteral("-o"), QStringLiteral("out.json")});
    EXPECT_EQ(exported.code, 1);
    EXPECT_FALSE(checked.err.isEmpty());
    EXPECT_EQ(exported.err, checked.err);
    EXPECT_TRUE(exported.out.isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("out.json"))));
  }
  // Nor is the notebook ever the export's own file.
  FillNotebook(dir.filePath(QStringLiteral("db.mdb")));
  const QByteArray before = Bytes(dir.filePath(QStringLiteral("db.mdb")));
  const Result onto = Tool(dir.path(), {QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("html"),
                                        QStringLiteral("-o"), QStringLiteral("./db.mdb")});
  EXPECT_EQ(onto.code, 1);
  EXPECT_TRUE(onto.err.contains(QStringLiteral("notebook itself"))) << onto.err.toStdString();
  EXPECT_EQ(Bytes(dir.filePath(QStringLiteral("db.mdb"))), before);
}

TEST(NotariumDb, ExportImportExportGivesTheSameBytes) {
  QTemporaryDir dir;
  FillNotebook(dir.filePath(QStringLiteral("db.mdb")));
  const QStringList json{QStringLiteral("--format"), QStringLiteral("json")};
  const Result first = Tool(dir.path(), QStringList{QStringLiteral("export")} + json + QStringList{"-o", "a.json"});
  ASSERT_EQ(first.code, 0) << first.err.toStdString();
  const Result imported =
      Tool(dir.path(), {QStringLiteral("import"), QStringLiteral("a.json"), QStringLiteral("b.mdb")});
  ASSERT_EQ(imported.code, 0) << imported.err.toStdString();
  EXPECT_TRUE(imported.out.contains(QStringLiteral("2 entries in 2 categories"))) << imported.out.toStdString();
  const Result second = Tool(dir.path(), QStringList{QStringLiteral("export"), QStringLiteral("b.mdb")} + json);
  ASSERT_EQ(second.code, 0) << second.err.toStdString();
  EXPECT_EQ(second.out.toUtf8(), Bytes(dir.filePath(QStringLiteral("a.json"))));
  EXPECT_EQ(Listing(dir.path()),
            (QStringList{QStringLiteral("a.json"), QStringLiteral("b.mdb"), QStringLiteral("db.mdb")}));
}

// A bad export names what is wrong and where, and leaves neither the notebook nor its hidden file.
TEST(NotariumDb, ImportOfABadExportLeavesNothing) {
  QTemporaryDir dir;
  const QByteArray head = R"({"format":"notarium-export","version":1,"categories":[)";
  const QByteArray good = R"({"name":"Dobra","entries":[{"title":"a","body":"b","entered":null,"favorite":false}]},)";
  struct Row {
    QByteArray json;
    QStringList expected;
  };
  const Row rows[] = {
      {head + good, {QStringLiteral("not whole, readable JSON")}},
      {R"({"format":"something-else","version":1,"categories":[]})", {QStringLiteral("not a Notarium export")}},
      {head + good + R"({"entries":[{"title":"t","body":"b","entered":null,"favorite":false}]}]})",
       {QStringLiteral("Category 2, entry 1"), QStringLiteral("no category")}},
      {head + good +
           R"({"name":"Duga","entries":[{"title":"ok","body":null,"entered":null,"favorite":true},{"title":")" +
           QByteArray(256, 'x') + R"(","body":"b","entered":null,"favorite":false}]}]})",
       {QStringLiteral("Category 2 \"Duga\", entry 2"), QStringLiteral("256 characters")}},
      {head + good + R"({"name":"Tipovi","entries":[{"title":"t","body":["b"],"entered":null,"favorite":false}]}]})",
       {QStringLiteral("Category 2 \"Tipovi\", entry 1"), QStringLiteral("\"body\" is a list")}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.json.left(100).toStdString());
    Write(dir.filePath(QStringLiteral("in.json")), row.json);
    const Result r = Tool(dir.path(), {QStringLiteral("import"), QStringLiteral("in.json"), QStringLiteral("new.mdb")});
    EXPECT_EQ(r.code, 1);
    for (const QString& part : row.expected)
      EXPECT_TRUE(r.err.contains(part)) << r.err.toStdString() << "\nlacks: " << part.toStdString();
    EXPECT_EQ(Listing(dir.path()), QStringList{QStringLiteral("in.json")});
  }
}

TEST(NotariumDb, ImportNeverTouchesAnExistingFile) {
  QTemporaryDir dir;
  FillNotebook(dir.filePath(QStringLiteral("db.mdb")));
  ASSERT_EQ(Tool(dir.path(), {"export", "--format", "json", "-o", "a.json"}).code, 0);
  Write(dir.filePath(QStringLiteral("mine.mdb")), "precious");
  for (const char* target : {"mine.mdb", "db.mdb"}) {
    SCOPED_TRACE(target);
    const QByteArray before = Bytes(dir.filePath(QString::fromLatin1(target)));
    const Result r =
        Tool(dir.path(), {QStringLiteral("import"), QStringLiteral("a.json"), QString::fromLatin1(target)});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("already exists; nothing was changed."))) << r.err.toStdString();
    EXPECT_EQ(Bytes(dir.filePath(QString::fromLatin1(target))), before);
  }
  EXPECT_EQ(Listing(dir.path()),
            (QStringList{QStringLiteral("a.json"), QStringLiteral("db.mdb"), QStringLiteral("mine.mdb")}));
}

TEST(NotariumDb, BackupIsACopyThatOpensWithThePassword) {
  QTemporaryDir dir;
  FillNotebook(dir.filePath(QStringLiteral("db.mdb")));
  const QByteArray before = Bytes(dir.filePath(QStringLiteral("db.mdb")));
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("safe")));
  const Result r = Tool(dir.path(), {QStringLiteral("backup"), QStringLiteral("safe/copy.mdb")});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  const TNotebookCounts counts = CheckNotebook(dir.filePath(QStringLiteral("safe/copy.mdb")));
  EXPECT_EQ(counts.entries, 2);
  EXPECT_EQ(counts.categories, 2);
  EXPECT_EQ(Bytes(dir.filePath(QStringLiteral("db.mdb"))), before);
  EXPECT_EQ(Listing(dir.filePath(QStringLiteral("safe"))), QStringList{QStringLiteral("copy.mdb")});
}

namespace {

constexpr const char* kBackupWriter = "backup-writer";

// Adds entries "w 0", "w 1", ... to the notebook the test names, each in its own transaction, says "ready" after
// the first, and goes on until the test's stop file appears. It pauses a moment between entries, as a program
// writing for its user does: a loop committing back to back would hold every reader off for as long as it runs,
// which no backup of any program could get through.
int WriteUntilStopped() {
  const QString file = qEnvironmentVariable("NOTARIUM_TEST_BACKUP_DB");
  const QString stop = qEnvironmentVariable("NOTARIUM_TEST_BACKUP_STOP");
  try {
    TSqlDatabase db(file, kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
    TSqlStatement add =
        db.Prepare(QStringLiteral("INSERT INTO notes (Cat_id, Title, Body, Entered, Favorite) VALUES (1, ?, "
                                  "hex(randomblob(300)), '2024-01-01', 0)"));
    for (int i = 0; i < 1000000 && !QFile::exists(stop); ++i) {
      add.Bind(1, QStringLiteral("w %1").arg(i));
      add.Step();
      add.Reset();
      QThread::msleep(2);
      if (i == 0) {
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
      }
    }
    return 0;
  } catch (const Exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}

const bool kBackupWriterRegistered = RegisterTestHelper(kBackupWriter, &WriteUntilStopped);

// A notebook at `file` of one category and `entries` entries whose bodies hold `bodyBytes` random bytes in hex.
void SeedNotebook(const QString& file, int entries, int bodyBytes) {
  CreateNotebook(file, kNotebookPassword, [=](TSqlDatabase& db) {
    db.Exec(QStringLiteral("INSERT INTO kategorije (Category) VALUES ('Posao')"));
    db.Exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                           "INSERT INTO notes (Title, Body, Entered, Cat_id, Favorite) "
                           "SELECT 'seed ' || i, hex(randomblob(%2)), '2024-01-01', 1, 0 FROM n")
                .arg(entries)
                .arg(bodyBytes));
  });
}

// Starts the test helper `helper` on the notebook `file`, stopped by the file "stop" in `dir`, and waits for its
// first write.
void StartWriter(QProcess& writer, const char* helper, const QTemporaryDir& dir, const QString& file) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("NOTARIUM_TEST_BACKUP_DB"), file);
  env.insert(QStringLiteral("NOTARIUM_TEST_BACKUP_STOP"), dir.filePath(QStringLiteral("stop")));
  writer.setProcessEnvironment(env);
  writer.start(QCoreApplication::applicationFilePath(), TestHelperArguments(helper));
  ASSERT_TRUE(writer.waitForReadyRead(60000)) << "the writer never got going";
  ASSERT_EQ(writer.readLine(), QByteArray("ready\n"));
}

}  // namespace

// The copy is taken while another process adds entries one transaction at a time: it is whole, and it holds the
// entries of one moment, "w 0" up to some "w k" with none missing between.
TEST(NotariumDb, BackupWhileAnotherProcessWrites) {
  ASSERT_TRUE(kBackupWriterRegistered);
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("db.mdb"));
  // Big enough that the copy takes several steps, so that the writer's commits fall between them.
  SeedNotebook(file, 3000, 200);
  QProcess writer;
  StartWriter(writer, kBackupWriter, dir, file);
  if (HasFatalFailure()) return;
  const Result r = Tool(dir.path(), {QStringLiteral("backup"), QStringLiteral("copy.mdb")});
  Write(dir.filePath(QStringLiteral("stop")), "");
  ASSERT_TRUE(writer.waitForFinished(60000));
  EXPECT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().toStdString();
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  const Result checked = Tool(dir.path(), {QStringLiteral("check"), QStringLiteral("copy.mdb")});
  EXPECT_EQ(checked.code, 0) << checked.err.toStdString();
  TSqlDatabase copy(dir.filePath(QStringLiteral("copy.mdb")), kNotebookPassword, TSqlDatabase::OpenMode::ReadOnly);
  TSqlStatement st =
      copy.Prepare(QStringLiteral("SELECT count(*), count(DISTINCT Title), max(CAST(substr(Title, 3) AS INTEGER)) FROM "
                                  "notes WHERE Title LIKE 'w %'"));
  ASSERT_TRUE(st.Step());
  const qint64 written = st.Column(0).toLongLong();
  EXPECT_GE(written, 1) << "the writer's first entry came before the copy";
  EXPECT_EQ(st.Column(1).toLongLong(), written);
  EXPECT_EQ(st.Column(2).toLongLong(), written - 1) << "no entry missing between w 0 and the last";
  EXPECT_EQ(CheckNotebook(dir.filePath(QStringLiteral("copy.mdb"))).entries, 3000 + written);
}

namespace {

// A backup of a notebook of a few megabytes, paused at each of the points `where` names while another connection of
// the notebook saves, waiting for no lock at all, through the engine's log (as the main window writes) or with the
// rollback journal: says which saves were refused, and checks that the copy is whole and holds the entries of one
// moment (the seeded ones and "w 0" up to some "w k", none missing between).
QStringList SavesDuringABackup(const std::function<bool(TBackupPause)>& where, bool throughTheLog = false) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("db.mdb"));
  // Three megabytes: the copy page by page takes several steps.
  SeedNotebook(file, 3000, 500);
  TSqlDatabase saver(file, kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
  if (throughTheLog) {
    EXPECT_TRUE(saver.UseWriteAheadLog()) << "a notebook on a disk of this machine";
  }
  saver.SetBusyTimeout(0);
  int saves = 0;
  QStringList refused;
  SetBackupPauseHook([&](TBackupPause pause) {
    if (!where(pause)) return;
    try {
      saver.Exec(QStringLiteral("INSERT INTO notes (Title, Body, Entered, Cat_id, Favorite) "
                                "VALUES ('w %1', '', '2024-01-01', 1, 0)")
                     .arg(saves));
      ++saves;
    } catch (const EDatabaseError& e) {
      refused << e.Message();
    }
  });
  const auto unhook = qScopeGuard([] { SetBackupPauseHook({}); });
  EXPECT_NO_THROW(BackupNotebook(file, dir.filePath(QStringLiteral("copy.mdb"))));
  EXPECT_GE(saves + refused.size(), 1) << "the backup paused in the middle of its copy";
  TSqlDatabase copy(dir.filePath(QStringLiteral("copy.mdb")), kNotebookPassword, TSqlDatabase::OpenMode::ReadOnly);
  TSqlStatement st = copy.Prepare(
      QStringLiteral("SELECT count(*), max(CAST(substr(Title, 3) AS INTEGER)) FROM notes WHERE Title LIKE 'w %'"));
  EXPECT_TRUE(st.Step());
  const qint64 written = st.Column(0).toLongLong();
  EXPECT_LE(written, saves);
  if (written > 0) {
    EXPECT_EQ(st.Column(1).toLongLong(), written - 1) << "no entry missing between w 0 and the last";
  }
  EXPECT_EQ(CheckNotebook(dir.filePath(QStringLiteral("copy.mdb"))).entries, 3000 + written);
  return refused;
}

}  // namespace

// A backup paused between the steps of its copy page by page holds no lock: a save that waits for none goes
// through there, each time, and the copy is still of one moment.
TEST(NotariumDb, SavesGoOnDuringABackup) {
  const QStringList refused = SavesDuringABackup([](TBackupPause pause) { return pause == TBackupPause::PagesCopied; });
  EXPECT_TRUE(refused.isEmpty()) << refused.join(QLatin1Char('\n')).toStdString();
}

// Through the log a backup holds no save off anywhere: every pause of its copy takes a save, however many, and the
// copy is of the moment it began (none of those saves in it).
TEST(NotariumDb, SavesGoOnWhereverABackupPausesThroughTheLog) {
  const QStringList refused = SavesDuringABackup([](TBackupPause) { return true; }, true);
  EXPECT_TRUE(refused.isEmpty()) << refused.join(QLatin1Char('\n')).toStdString();
}

TEST(NotariumDb, BackupRefusals) {
  QTemporaryDir dir;
  FillNotebook(dir.filePath(QStringLiteral("db.mdb")));
  Write(dir.filePath(QStringLiteral("taken.mdb")), "precious");
  ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("db.mdb")), dir.filePath(QStringLiteral("link.mdb"))));
  ASSERT_EQ(::link(QFile::encodeName(dir.filePath(QStringLiteral("db.mdb"))).constData(),
                   QFile::encodeName(dir.filePath(QStringLiteral("hard.mdb"))).constData()),
            0);
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
  // Root writes into any folder whose mode says no; no one writes into a process's folder under /proc.
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("locked")));
  QFile::setPermissions(dir.filePath(QStringLiteral("locked")), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  const QString unwritable =
      ::geteuid() == 0 ? QStringLiteral("/proc/self/copy.mdb") : dir.filePath(QStringLiteral("locked/copy.mdb"));
  struct Row {
    QStringList args;
    const char* expected;
  };
  const Row rows[] = {
      {{QStringLiteral("missing/copy.mdb")}, "does not exist"},
      {{unwritable}, "cannot be written to"},
      {{QStringLiteral("db.mdb"), QStringLiteral("db.mdb")}, "is the notebook itself"},
      {{QStringLiteral("sub/../db.mdb")}, "is the notebook itself"},
      {{QStringLiteral("link.mdb")}, "is the notebook itself"},
      {{QStringLiteral("hard.mdb")}, "is the notebook itself"},
      {{QStringLiteral("taken.mdb")}, "already exists; nothing was changed."},
      {{QStringLiteral("other.mdb"), QStringLiteral("copy.mdb")}, "does not exist"},
  };
  const QByteArray notebook = Bytes(dir.filePath(QStringLiteral("db.mdb")));
  const QStringList listing = Listing(dir.path());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args.join(QLatin1Char(' ')).toStdString());
    const Result r = Tool(dir.path(), QStringList{QStringLiteral("backup")} + row.args);
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QString::fromLatin1(row.expected))) << r.err.toStdString();
    EXPECT_EQ(Bytes(dir.filePath(QStringLiteral("db.mdb"))), notebook);
    EXPECT_EQ(Bytes(dir.filePath(QStringLiteral("taken.mdb"))), QByteArray("precious"));
    EXPECT_EQ(Listing(dir.path()), listing);
    EXPECT_TRUE(Listing(dir.filePath(QStringLiteral("locked"))).isEmpty());
  }
  QFile::setPermissions(dir.filePath(QStringLiteral("locked")),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST(NotariumDb, HelpAndWrongUse) {
  QTemporaryDir dir;
  struct Row {
    QStringList args;
    int code;
    const char* out;  // what the standard output shows, or, for a wrong use, the error stream
  };
  const Row rows[] = {
      {{"--help"}, 0, "notarium-db import JSON [FILE]"},
      {{"create", "--help"}, 0, "usage: notarium-db create [FILE]"},
      {{"check", "--help"}, 0, "usage: notarium-db check [FILE]"},
      {{"export", "--help"}, 0, "\"format\":\"notarium-export\""},
      {{"import", "x.json", "--help"}, 0, "usage: notarium-db import JSON [FILE]"},
      {{"backup", "--help"}, 0, "usage: notarium-db backup [FILE] DEST"},
      {{"export", "--format", "json", "--pretty"}, 2, "unknown option --pretty"},
      {{"backup", "--force", "copy.mdb"}, 2, "unknown option --force"},
      {{"create", "-x"}, 2, "unknown option -x"},
      {{"export"}, 2, "needs --format"},
      {{"export", "--format", "pdf"}, 2, "unknown format pdf"},
      {{"export", "--format"}, 2, "--format needs a value"},
      {{"import"}, 2, "usage: notarium-db import"},
      {{"backup", "a", "b", "c"}, 2, "usage: notarium-db backup"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args.join(QLatin1Char(' ')).toStdString());
    const Result r = Tool(dir.path(), row.args);
    EXPECT_EQ(r.code, row.code);
    const QString& shown = row.code == 0 ? r.out : r.err;
    EXPECT_TRUE(shown.contains(QString::fromLatin1(row.out))) << shown.toStdString();
    if (row.code != 0) {
      EXPECT_TRUE(r.out.isEmpty());
    }
  }
  EXPECT_EQ(Listing(dir.path()), QStringList{}) << "neither help nor a wrong use makes a file";
}

// On a FAT stick, which has no hard links, create, import and backup make
// their files whole and still never write over one that is there.
TEST(NotariumDb, NewFilesOnAFatStick) {
  FatStick stick;
  if (!stick.Mounted()) GTEST_SKIP() << "no FAT file system through FUSE on this machine";
  QTemporaryDir home;
  const QString notebook = QDir(home.path()).filePath(QStringLiteral("db.mdb"));
  CreateNotebook(notebook);
  {
    TSqlDatabase db(notebook, kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
    db.Exec(QStringLiteral("INSERT INTO kategorije (Category) VALUES ('Posao')"));
    db.Exec(
        QStringLiteral("INSERT INTO notes (Title, Body, Entered, Cat_id, Favorite) VALUES ('Sastanak', 'U devet.', "
                       "'2026-05-01', 1, 0)"));
  }
  const Result exported = Tool(home.path(), {QStringLiteral("export"), QStringLiteral("--format"),
                                             QStringLiteral("json"), QStringLiteral("-o"), QStringLiteral("e.json")});
  ASSERT_EQ(exported.code, 0) << exported.err.toStdString();

  const struct {
    const char* what;
    QStringList args;
    const char* made;
    qint64 entries;
  } rows[] = {
      {"create", {QStringLiteral("create"), stick.Path("new.mdb")}, "new.mdb", 0},
      {"backup", {QStringLiteral("backup"), notebook, stick.Path("copy.mdb")}, "copy.mdb", 1},
      {"import", {QStringLiteral("import"), QStringLiteral("e.json"), stick.Path("imported.mdb")}, "imported.mdb", 1},
  };
  for (const auto& r : rows) {
    const Result made = Tool(home.path(), r.args);
    EXPECT_EQ(made.code, 0) << r.what << ": " << made.err.toStdString();
    EXPECT_EQ(CheckNotebook(stick.Path(r.made)).entries, r.entries) << r.what;
    const Result again = Tool(home.path(), r.args);
    EXPECT_EQ(again.code, 1) << r.what << ": never over a file that is there";
    EXPECT_TRUE(again.err.contains(QStringLiteral("already exists"))) << r.what << ": " << again.err.toStdString();
    EXPECT_EQ(CheckNotebook(stick.Path(r.made)).entries, r.entries) << r.what;
  }
  EXPECT_EQ(QDir(stick.Path(".")).entryList(QDir::Files | QDir::Hidden).size(), 3) << "no hidden file is left";
}

// A program killed in the middle of a change leaves its journal beside the notebook. Export, backup and check each
// undo the change first, and see the notebook as it was before it.
TEST(NotariumDb, AJournalLeftBehindIsUndoneFirst) {
  const QStringList commands[] = {
      {QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("json")},
      {QStringLiteral("backup"), QStringLiteral("copy.mdb")},
      {QStringLiteral("check")},
  };
  for (const QStringList& command : commands) {
    SCOPED_TRACE(command.first().toStdString());
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("db.mdb"));
    SeedNotebook(file, 400, 300);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      try {
        TSqlDatabase db(file, kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
        // A small cache spills the change into the file before the commit.
        db.Exec(QStringLiteral("PRAGMA cache_size = 2"));
        db.Exec(QStringLiteral("BEGIN"));
        db.Exec(QStringLiteral("UPDATE notes SET Title = 'changed', Body = Body || Body"));
        ::raise(SIGKILL);
      } catch (...) {
        ::_exit(1);
      }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_GT(QFileInfo(file + QStringLiteral("-journal")).size(), 0) << "a journal was left behind";
    const Result r = Tool(dir.path(), command);
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    if (command.first() == QLatin1String("export")) {
      EXPECT_TRUE(r.out.contains(QStringLiteral("seed 400")));
      EXPECT_FALSE(r.out.contains(QStringLiteral("changed")));
    }
    EXPECT_EQ(CheckNotebook(file).entries, 400);
    TSqlDatabase db(file, kNotebookPassword, TSqlDatabase::OpenMode::ReadOnly);
    TSqlStatement changed = db.Prepare(QStringLiteral("SELECT count(*) FROM notes WHERE Title = 'changed'"));
    ASSERT_TRUE(changed.Step());
    EXPECT_EQ(changed.Column(0).toLongLong(), 0) << "the half-made change is undone";
  }
}

// Import takes a file: a device that never ends, a pipe or a folder is refused at once, and nothing is made.
TEST(NotariumDb, ImportTakesOnlyAFile) {
  QTemporaryDir dir;
  for (const QString& source : {QStringLiteral("/dev/zero"), dir.path()}) {
    SCOPED_TRACE(source.toStdString());
    const Result r = Tool(dir.path(), {QStringLiteral("import"), source, QStringLiteral("new.mdb")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("is not a file"))) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("new.mdb"))));
  }
}

// The tool tells its version; its counts agree with their words.
TEST(NotariumDb, VersionAndCountWords) {
  QTemporaryDir dir;
  const Result version = Tool(dir.path(), {QStringLiteral("--version")});
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out.trimmed(), QStringLiteral("notarium-db 1.0"));
  const QString file = dir.filePath(QStringLiteral("db.mdb"));
  SeedNotebook(file, 1, 10);
  const Result one = Tool(dir.path(), {QStringLiteral("check")});
  EXPECT_TRUE(one.out.contains(QStringLiteral(": 1 entry in 1 category;"))) << one.out.toStdString();
  SeedNotebook(dir.filePath(QStringLiteral("two.mdb")), 2, 10);
  const Result two = Tool(dir.path(), {QStringLiteral("backup"), QStringLiteral("two.mdb"), QStringLiteral("c.mdb")});
  EXPECT_TRUE(two.out.contains(QStringLiteral(": 2 entries in 1 category."))) << two.out.toStdString();
}

namespace {

void WriteText(const QString& file, const QByteArray& text) {
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(text);
}

// Whether `key` opens the notebook, whole.
bool Opens(const QString& file, const TNotebookKey& key) {
  try {
    CheckNotebook(file, key);
    return true;
  } catch (const EDatabaseError&) {
    return false;
  }
}

}  // namespace

// A passphrase set, used by every command, changed and removed through the tool, from files as a script gives them.
TEST(NotariumDb, PassphraseSetUsedChangedAndRemoved) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("db.mdb"));
  SeedNotebook(file, 3, 10);
  WriteText(dir.filePath(QStringLiteral("first")),
            QString::fromUtf8("kišobran 🙂\nthe rest is not read\n").toUtf8());
  WriteText(dir.filePath(QStringLiteral("second")), QByteArray("drugi\r\n"));
  const auto tool = [&](QStringList args) { return Tool(dir.path(), args); };
  Result r = tool({QStringLiteral("passphrase"), QStringLiteral("--passphrase-file"), QStringLiteral("first")});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_TRUE(Opens(file, TNotebookKey::Passphrase(QString::fromUtf8("kišobran 🙂"))));
  EXPECT_FALSE(Opens(file, TNotebookKey()));
  // Every command that reads it needs the passphrase, and without a terminal says how to give it.
  for (const QStringList& args :
       {QStringList{QStringLiteral("check")}, QStringList{QStringLiteral("export"), QStringLiteral("--format=json")},
        QStringList{QStringLiteral("backup"), QStringLiteral("b.mdb")}}) {
    SCOPED_TRACE(args.join(u' ').toStdString());
    r = tool(args);
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("--passphrase-file"))) << r.err.toStdString();
    r = tool(args + QStringList{QStringLiteral("--passphrase-file"), QStringLiteral("second")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("does not open"))) << r.err.toStdString();
    r = tool(args + QStringList{QStringLiteral("--passphrase-file"), QStringLiteral("first")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
  }
  r = tool({QStringLiteral("check"), QStringLiteral("--passphrase-file"), QStringLiteral("first")});
  EXPECT_TRUE(r.out.contains(QStringLiteral("3 entries in 1 category; locked with a passphrase of its own.")))
      << r.out.toStdString();
  EXPECT_TRUE(
      Opens(dir.filePath(QStringLiteral("b.mdb")), TNotebookKey::Passphrase(QString::fromUtf8("kišobran 🙂"))))
      << "the backup keeps the passphrase";
  // Changed: the current one is needed, and a wrong one changes nothing.
  r = tool({QStringLiteral("passphrase"), QStringLiteral("--passphrase-file"), QStringLiteral("second"),
            QStringLiteral("--current-passphrase-file"), QStringLiteral("second")});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(Opens(file, TNotebookKey::Passphrase(QString::fromUtf8("kišobran 🙂"))));
  r = tool({QStringLiteral("passphrase"), QStringLiteral("--passphrase-file"), QStringLiteral("second"),
            QStringLiteral("--current-passphrase-file"), QStringLiteral("first")});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_TRUE(Opens(file, TNotebookKey::Passphrase(QStringLiteral("drugi"))));
  r = tool({QStringLiteral("passphrase"), QStringLiteral("--remove"), QStringLiteral("--current-passphrase-file"),
            QStringLiteral("second")});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_TRUE(Opens(file, TNotebookKey()));
  r = tool({QStringLiteral("check")});
  EXPECT_TRUE(r.out.contains(QStringLiteral("locked with the program's password."))) << r.out.toStdString();
}

// Passphrase files that cannot give one, and a new passphrase without a terminal or a file: a message, exit 1,
// nothing changed.
TEST(NotariumDb, PassphraseRefusals) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("db.mdb"));
  SeedNotebook(file, 1, 10);
  WriteText(dir.filePath(QStringLiteral("empty")), QByteArray());
  WriteText(dir.filePath(QStringLiteral("blank")), QByteArray("\n"));
  // Bytes a lossy reading would turn into U+FFFD, so that two different key files gave one key.
  WriteText(dir.filePath(QStringLiteral("latin1")), QByteArray("caf\xe9 au lait\n"));
  WriteText(dir.filePath(QStringLiteral("surrogate")), QByteArray("key\xed\xa0\x80\n"));
  WriteText(dir.filePath(QStringLiteral("overlong")), QByteArray("\xc0\xafkey\n"));
  // A line one byte over 1 MiB, and one of 2 MiB without a line end: nothing of it may be cut off.
  const qsizetype limit = qsizetype(1) << 20;
  WriteText(dir.filePath(QStringLiteral("long")), QByteArray(limit + 1, 'a') + "\r\n");
  WriteText(dir.filePath(QStringLiteral("longer")), QByteArray(2 * limit, 'b'));
  const struct {
    QStringList args;
    const char* says;
  } rows[] = {
      {{QStringLiteral("--passphrase-file"), QStringLiteral("missing")}, "does not exist"},
      {{QStringLiteral("--passphrase-file"), QStringLiteral("empty")}, "is empty"},
      {{QStringLiteral("--passphrase-file"), QStringLiteral("blank")}, "is empty"},
      {{QStringLiteral("--passphrase-file"), dir.path()}, "is not a file"},
      {{}, "--passphrase-file"},
      {{QStringLiteral("--passphrase-file"), QStringLiteral("latin1")}, "is not UTF-8"},
      {{QStringLiteral("--passphrase-file"), QStringLiteral("surrogate")}, "is not UTF-8"},
      {{QStringLiteral("--passphrase-file"), QStringLiteral("overlong")}, "is not UTF-8"},
      {{QStringLiteral("--passphrase-file"), QStringLiteral("long")}, "is longer than 1048576 bytes"},
      {{QStringLiteral("--passphrase-file"), QStringLiteral("longer")}, "is longer than 1048576 bytes"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.says);
    const Result r = Tool(dir.path(), QStringList{QStringLiteral("passphrase")} + row.args);
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QLatin1String(row.says))) << r.err.toStdString();
    EXPECT_TRUE(Opens(file, TNotebookKey()));
  }
  // A line of exactly 1 MiB is taken whole, its line end left out.
  WriteText(dir.filePath(QStringLiteral("full")), QByteArray(limit, 'c') + "\r\nnext line\n");
  const Result r =
      Tool(dir.path(), {QStringLiteral("passphrase"), QStringLiteral("--passphrase-file"), QStringLiteral("full")});
  EXPECT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_TRUE(Opens(file, TNotebookKey::Passphrase(QString(limit, QLatin1Char('c')))));
}

// What the README says of the bare sqlcipher shell: it counts the entries and lists the categories, but a read the
// engine answers through the title index (a category's titles), the check of the file and any change of an entry
// fail without the program's dialect; with the dialect loaded they work.
TEST(NotariumDb, TheShellNeedsTheDialectForTheEntries) {
  if (!HaveSqlcipherShell()) GTEST_SKIP() << "no sqlcipher shell";
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("db.mdb"));
  SeedNotebook(file, 2, 10);
  const auto shell = [&](const QString& load, const QString& statement) {
    return RunSqlcipherShell(file, QStringLiteral("PRAGMA key = 'lavandula';\n%1%2\n").arg(load, statement));
  };
  const QString dialect = QStringLiteral(".load %1\n").arg(QStringLiteral(NOTARIUM_JET_MODULE));
  const struct {
    const char* statement;
    const char* bare;  // what the bare shell prints, or nullptr for the same as with the dialect
    const char* loaded;
  } rows[] = {
      {"SELECT count(*) FROM notes;", nullptr, "2"},
      {"SELECT Category FROM kategorije;", nullptr, "Posao"},
      {"SELECT Title FROM notes WHERE Cat_id = 1;", "no such collation sequence: SERBIAN", "seed 1\nseed 2"},
      {"PRAGMA integrity_check;", "no such collation sequence: SERBIAN", "ok"},
      {"UPDATE notes SET Favorite = 1; SELECT changes();", "no such collation sequence: SERBIAN", "2"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.statement);
    const QString statement = QString::fromLatin1(row.statement);
    const QString bare = shell(QString(), statement);
    if (row.bare)
      EXPECT_TRUE(bare.contains(QLatin1String(row.bare))) << bare.toStdString();
    else
      EXPECT_EQ(bare, QLatin1String(row.loaded));
    EXPECT_EQ(shell(dialect, statement), QLatin1String(row.loaded));
  }
}

// Entries whose category another program deleted without them: check names how many, export keeps them under a
// category of their own (which import makes a real one again), and no entry is dropped.
TEST(NotariumDb, EntriesWithoutACategoryAreReportedAndKept) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("db.mdb"));
  CreateNotebook(file, TNotebookKey(), [](TSqlDatabase& db) {
    db.Exec(
        QStringLiteral("INSERT INTO kategorije (ID, Category) VALUES (1, 'Posao'), (2, '%1')").arg(kOrphansCategory));
    db.Exec(
        QStringLiteral("INSERT INTO notes (Title, Body, Cat_id) VALUES ('a', 'x', 1), ('b', 'y', 1), "
                       "('c', 'z', 2)"));
  });
  {
    // Another program, without the notebook's rule that a category's entries go with it.
    TSqlDatabase other(file, TNotebookKey(), TSqlDatabase::OpenMode::MustExist);
    other.Exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
    other.Exec(QStringLiteral("DELETE FROM kategorije WHERE ID = 1"));
  }
  const Result checked = Tool(dir.path(), {QStringLiteral("check")});
  EXPECT_EQ(checked.code, 0);
  EXPECT_TRUE(checked.out.contains(QStringLiteral("3 entries in 1 category"))) << checked.out.toStdString();
  EXPECT_TRUE(checked.err.contains(QStringLiteral("2 entries belong to no category"))) << checked.err.toStdString();
  const Result exported = Tool(dir.path(), {QStringLiteral("export"), QStringLiteral("--format=json"),
                                            QStringLiteral("-o"), QStringLiteral("all.json")});
  EXPECT_EQ(exported.code, 0) << exported.err.toStdString();
  EXPECT_TRUE(exported.err.contains(QStringLiteral("2 entries belong to no category"))) << exported.err.toStdString();
  const Result imported =
      Tool(dir.path(), {QStringLiteral("import"), QStringLiteral("all.json"), QStringLiteral("back.mdb")});
  EXPECT_TRUE(imported.out.contains(QStringLiteral("3 entries in 2 categories"))) << imported.out.toStdString();
  const TExchangeNotebook back = ReadNotebook(dir.filePath(QStringLiteral("back.mdb")));
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[1].name, QStringLiteral("%1 2").arg(kOrphansCategory)) << "a name no category has";
  EXPECT_EQ(back[1].entries.size(), 2u);
  const Result clean = Tool(dir.path(), {QStringLiteral("check"), QStringLiteral("back.mdb")});
  EXPECT_EQ(clean.err, QString());
}
