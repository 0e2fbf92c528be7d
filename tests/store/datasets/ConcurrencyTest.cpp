// Two processes adding entries to one notebook at the same time: the engine
// waits for its turn, both succeed, and nothing is lost. Another program
// writing all the time while the program searches (starting search copies),
// switches categories and saves: every step succeeds and the file stays whole.
#include "StoreFixture.h"
#include "TestHelper.h"
#include "core/Clock.h"

#include "core/Exceptions.h"
#include "store/engine/ListStatements.h"

#include <QCoreApplication>
#include <QProcess>

#include <unistd.h>
#include <cstdio>

namespace {
constexpr int kEntriesPerWriter = 150;
constexpr const char* kWriter = "store-writer";

// One writer, as a helper process of the test below, which names the
// notebook and the category: it adds its entries and reports how many it
// added.
int AddEntries() {
  const QString file = qEnvironmentVariable("NOTARIUM_TEST_WRITER_DB");
  if (file.isEmpty()) {
    std::fputs("NOTARIUM_TEST_WRITER_DB names no notebook\n", stderr);
    return 1;
  }
  try {
    TestModalHost host;
    QDir::setCurrent(QFileInfo(file).absolutePath());
    TComponent owner;
    auto* c = new TADOConnection(&owner);
    c->SetConnectionString(kFormConnectionString);
    c->Open();
    auto* t = new TADOTable(&owner);
    t->SetConnection(c);
    t->SetTableName(QStringLiteral("notes"));
    t->Open();
    const int before = t->RecordCount();  // what the other writer had stored by now
    const qint64 cat = qEnvironmentVariable("NOTARIUM_TEST_WRITER_CAT").toLongLong();
    for (int i = 0; i < kEntriesPerWriter; ++i) {
      t->Append();
      t->FieldByName(QStringLiteral("Title"))
          ->SetAsString(QStringLiteral("%1 %2").arg(QCoreApplication::applicationPid()).arg(i));
      t->FieldByName(QStringLiteral("Cat_id"))->SetAsInteger(cat);
      t->FieldByName(QStringLiteral("Entered"))->SetAsDate(Today());
      t->FieldByName(QStringLiteral("Favorite"))->SetAsInteger(0);
      t->Post();
    }
    // Its own rows show in its static cursor, the other's do not.
    std::printf("added %d\n", t->RecordCount() - before);
    if (!host.Errors().empty()) {
      std::fprintf(stderr, "error shown: %s\n", host.Errors().front().toStdString().c_str());
      return 1;
    }
    return 0;
  } catch (...) {
    std::fprintf(stderr, "%s\n", ExceptionMessage(std::current_exception()).toStdString().c_str());
    return 1;
  }
}

const bool kWriterRegistered = RegisterTestHelper(kWriter, &AddEntries);

constexpr const char* kAskedWriter = "store-asked-writer";

// Another program, as the sqlcipher shell would be: for every byte the parent test sends it adds an entry and
// changes one, in a transaction of its own, as the parent goes on with its own work; it stops when its input ends and
// reports how many entries it added. (A writer that never pauses keeps every other writer out: the engine has no
// turns.)
int WriteWhenAsked() {
  try {
    TSqlDatabase db(qEnvironmentVariable("NOTARIUM_TEST_WRITER_DB"), TNotebookKey(QStringLiteral("lavandula")),
                    TSqlDatabase::OpenMode::MustExist);
    const QString cat = qEnvironmentVariable("NOTARIUM_TEST_WRITER_CAT");
    int added = 0;
    char asked = 0;
    while (::read(STDIN_FILENO, &asked, 1) == 1) {
      TSqlTransaction t(db);
      db.Exec(QStringLiteral("INSERT INTO notes (Title, Body, Entered, Cat_id, Favorite) VALUES ('w%1', 'written "
                             "alongside', '2026-12-14', %2, 0)")
                  .arg(added)
                  .arg(cat));
      db.Exec(QStringLiteral("UPDATE notes SET Body = Body || 'a' WHERE NoteID = (SELECT min(NoteID) FROM notes)"));
      t.Commit();
      ++added;
    }
    std::printf("added %d\n", added);
    return 0;
  } catch (...) {
    std::fprintf(stderr, "%s\n", ExceptionMessage(std::current_exception()).toStdString().c_str());
    return 1;
  }
}

const bool kAskedWriterRegistered = RegisterTestHelper(kAskedWriter, &WriteWhenAsked);
}  // namespace

TEST(StoreWriterHelper, IsNoTestOfItsOwn) {
  ASSERT_TRUE(kWriterRegistered);
  const ::testing::UnitTest& tests = *::testing::UnitTest::GetInstance();
  for (int i = 0; i < tests.total_test_suite_count(); ++i)
    EXPECT_STRNE(tests.GetTestSuite(i)->name(), "StoreWriter") << "the writer shows as a (skipped) test";
}

TEST_F(StoreTest, TwoProcessesAddEntriesAtTheSameTime) {
  const qint64 cat = AddCategory(QStringLiteral("Shared"));
  std::vector<std::unique_ptr<QProcess>> writers;
  for (int i = 0; i < 2; ++i) {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("NOTARIUM_TEST_WRITER_DB"), File());
    env.insert(QStringLiteral("NOTARIUM_TEST_WRITER_CAT"), QString::number(cat));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->start(QCoreApplication::applicationFilePath(), TestHelperArguments(kWriter));
    writers.push_back(std::move(p));
  }
  for (auto& p : writers) {
    ASSERT_TRUE(p->waitForFinished(60000));
    const QByteArray out = p->readAll();
    EXPECT_EQ(p->exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("added " + QByteArray::number(kEntriesPerWriter) + "\n")) << out.toStdString();
  }
  EXPECT_EQ(CheckNotebook(File()).entries, 2 * kEntriesPerWriter);
}

TEST_F(StoreTest, SearchesSwitchesAndSavesBesideAWriterInALoop) {
  constexpr int kRounds = 60;
  TestModalHost host;
  const qint64 kitchen = AddCategory(QStringLiteral("Kuhinja"));
  const qint64 work = AddCategory(QStringLiteral("Posao"));
  {
    TSqlDatabase& db = connection->Database();
    TSqlTransaction t(db);
    for (int i = 0; i < 200; ++i)
      db.Exec(
          QStringLiteral("INSERT INTO notes (Title, Body, Entered, Cat_id) VALUES ('naslov %1', '%2', '2026-12-14', "
                         "%3)")
              .arg(i)
              .arg(QString(300, QLatin1Char('a')))
              .arg(i % 2 ? kitchen : work));
    t.Commit();
  }

  QProcess writer;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("NOTARIUM_TEST_WRITER_DB"), File());
  env.insert(QStringLiteral("NOTARIUM_TEST_WRITER_CAT"), QString::number(kitchen));
  writer.setProcessEnvironment(env);
  writer.start(QCoreApplication::applicationFilePath(), TestHelperArguments(kAskedWriter));
  ASSERT_TRUE(writer.waitForStarted());

  TADOQuery* search = Query(QStringLiteral("Search"));
  TADOTable* notes = Table(QStringLiteral("Notes"), QStringLiteral("notes"));
  notes->Open();
  QStringList failures;
  for (int round = 0; round < kRounds; ++round) {
    const qint64 category = round % 2 ? kitchen : work;  // the user switches categories
    // The other program writes while this one searches (and starts reading a search copy, as the file changed).
    writer.write("xxx");
    writer.waitForBytesWritten();
    try {
      Run(search, SearchStatement(category, QStringLiteral("a")));
      for (int i = 0; i < search->RecordCount(); ++i) search->FieldByName(QStringLiteral("Body"))->AsStringAt(i);
      notes->Append();
      notes->FieldByName(QStringLiteral("Title"))->SetAsString(QStringLiteral("saved %1").arg(round));
      notes->FieldByName(QStringLiteral("Entered"))->SetAsDate(Today());
      notes->FieldByName(QStringLiteral("Cat_id"))->SetAsInteger(category);
      notes->FieldByName(QStringLiteral("Favorite"))->SetAsInteger(0);
      notes->Post();
    } catch (...) {
      failures << QStringLiteral("round %1: %2").arg(round).arg(ExceptionMessage(std::current_exception()));
    }
  }
  writer.closeWriteChannel();
  // A writer that failed has ended already.
  if (writer.state() != QProcess::NotRunning) {
    ASSERT_TRUE(writer.waitForFinished(120000));
  }
  const QByteArray written = writer.readAllStandardOutput();
  EXPECT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().toStdString();
  EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(host.Errors().empty()) << host.Errors().front().toStdString();
  connection->Close();

  const int added = QByteArray(written).replace("added ", "").trimmed().toInt();
  EXPECT_GT(added, 0) << written.toStdString();
  // CheckNotebook runs the engine's integrity check of the whole file.
  EXPECT_EQ(CheckNotebook(File(), TNotebookKey(QStringLiteral("lavandula"))).entries, 200 + kRounds + added);
}
