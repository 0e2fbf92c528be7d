// Nothing the engine's callers do beside an open connection takes the
// connection's lock on the notebook away: every code path that reads the
// notebook's file while a connection of the same process holds a lock on it
// leaves that lock held, as another process sees it.
#include "store/engine/Exchange.h"
#include "store/engine/Notebook.h"
#include "store/engine/NotebookFiles.h"
#include "store/engine/Passphrase.h"
#include "store/engine/Sqlite.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <functional>
#include <thread>

namespace {

// The bytes the engine's read locks take, where another process asks for them.
constexpr off_t kSharedFirst = 0x40000000 + 2;
constexpr off_t kSharedSize = 510;

// Whether a process holds a read lock on the notebook at `path`, as a second process sees it (a process never sees
// its own locks).
bool ReadLockSeenFromOutside(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  const pid_t child = ::fork();
  if (child == 0) {
    // Only what is safe after a fork of a process with threads.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = kSharedFirst;
    probe.l_len = kSharedSize;
    if (fd < 0 || ::fcntl(fd, F_GETLK, &probe) != 0) ::_exit(2);
    ::_exit(probe.l_type == F_RDLCK ? 0 : 1);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return false;
  EXPECT_NE(WEXITSTATUS(status), 2) << "the probe could not ask for the lock";
  return WEXITSTATUS(status) == 0;
}

struct CodePath {
  const char* name;
  std::function<void(const QString& path, const QString& folder)> run;
};

void PrintTo(const CodePath& path, std::ostream* out) { *out << path.name; }

void Quietly(const std::function<void()>& f) {
  try {
    f();
  } catch (const EDatabaseError&) {
  }
}

const CodePath kCodePaths[] = {
    {"a second connection",
     [](const QString& path, const QString&) {
       TSqlDatabase(path, TNotebookKey(), TSqlDatabase::OpenMode::MustExist);
     }},
    {"a reading connection on a thread of its own, as a search copy's",
     [](const QString& path, const QString&) {
       std::thread reader([&] {
         TSqlDatabase db(path, TNotebookKey(), TSqlDatabase::OpenMode::ReadOnly);
         TSqlStatement st = db.Prepare(QStringLiteral("SELECT count(*) FROM notes"));
         st.Step();
       });
       reader.join();
     }},
    {"a connection with another password",
     [](const QString& path, const QString&) {
       Quietly([&] { TSqlDatabase(path, TNotebookKey(QStringLiteral("not it")), TSqlDatabase::OpenMode::ReadOnly); });
     }},
    {"the program's mark that the notebook is in use",
     [](const QString& path, const QString&) { TNotebookUse(path, TNotebookUse::TMode::Shared); }},
    {"a change of key refused while the program has the notebook",
     [](const QString& path, const QString&) {
       const TNotebookUse program(path, TNotebookUse::TMode::Shared);
       Quietly([&] { ChangeNotebookKey(path, TNotebookKey(), TNotebookKey::Passphrase(QStringLiteral("x"))); });
     }},
    {"a check", [](const QString& path, const QString&) { CheckNotebook(path); }},
    {"an export's read", [](const QString& path, const QString&) { ReadNotebook(path); }},
    {"a backup",
     [](const QString& path, const QString& folder) { BackupNotebook(path, folder + QStringLiteral("/copy.mdb")); }},
};

class LockKeptTest : public ::testing::TestWithParam<CodePath> {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    path = dir.filePath(QStringLiteral("db.mdb"));
    CreateNotebook(path, TNotebookKey(), [](TSqlDatabase& db) {
      db.Exec(QStringLiteral("INSERT INTO kategorije (ID, Category) VALUES (1, 'Kuhinja')"));
      for (int i = 0; i < 50; ++i)
        db.Exec(QStringLiteral("INSERT INTO notes (Title, Body, Entered, Cat_id) VALUES ('T%1', '%2', '2026-12-14', 1)")
                    .arg(i)
                    .arg(QString(2000, QLatin1Char('b'))));
    });
  }
  QTemporaryDir dir;
  QString path;
};

TEST_P(LockKeptTest, TheConnectionsReadLockStaysHeld) {
  TSqlDatabase holder(path, TNotebookKey(), TSqlDatabase::OpenMode::MustExist);
  holder.Exec(QStringLiteral("BEGIN"));
  holder.Exec(QStringLiteral("SELECT count(*) FROM notes"));
  ASSERT_TRUE(ReadLockSeenFromOutside(path)) << "the reading transaction takes no lock a second process sees";

  GetParam().run(path, dir.path());

  EXPECT_TRUE(ReadLockSeenFromOutside(path)) << GetParam().name << " dropped the open connection's lock";
  holder.Exec(QStringLiteral("COMMIT"));
}

INSTANTIATE_TEST_SUITE_P(EveryReader, LockKeptTest, ::testing::ValuesIn(kCodePaths),
                         [](const ::testing::TestParamInfo<CodePath>& info) { return std::to_string(info.index); });

TEST(NotebookFiles, DescriptorsKeptForReadersGoWithTheLastConnection) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("db.mdb"));
  CreateNotebook(path, TNotebookKey(), {});
  const int before = KeptNotebookDescriptors();
  {
    TSqlDatabase first(path, TNotebookKey(), TSqlDatabase::OpenMode::MustExist);
    for (int i = 0; i < 20; ++i) TSqlDatabase(path, TNotebookKey(), TSqlDatabase::OpenMode::ReadOnly);
    // Readers one after another take the one kept descriptor again rather than opening more.
    EXPECT_EQ(KeptNotebookDescriptors(), before + 1);
  }
  EXPECT_EQ(KeptNotebookDescriptors(), before);
  // Without a connection a reader closes its descriptor at once.
  { const TNotebookFile f(path); }
  EXPECT_EQ(KeptNotebookDescriptors(), before);
}

}  // namespace

namespace {

// A notebook whose folder may not be written cannot take a change (the engine cannot make its journal beside it): the
// failure says that it may not be written, not that the file was deleted or replaced. Run as another user, since the
// superuser writes into any folder.
TEST(NotebookFiles, AJournalThatCannotBeMadeIsNoGoneNotebook) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs to become another user";
  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("nobody"));
  ASSERT_TRUE(QDir().mkdir(folder));
  constexpr uid_t kNobody = 65534;
  ASSERT_EQ(::chown(QFile::encodeName(dir.path()).constData(), kNobody, kNobody), 0);
  ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), kNobody, kNobody), 0);
  const QByteArray folderName = QFile::encodeName(folder);
  const QString path = folder + QStringLiteral("/db.mdb");
  const pid_t child = ::fork();
  if (child == 0) {
    int code = 3;
    if (::setgid(kNobody) == 0 && ::setuid(kNobody) == 0) {
      try {
        CreateNotebook(path);
        TSqlDatabase db(path, TNotebookKey(), TSqlDatabase::OpenMode::MustExist);
        ::chmod(folderName.constData(), 0555);
        code = 4;
        db.Exec(QStringLiteral("INSERT INTO kategorije (Category) VALUES ('x')"));
      } catch (const EDatabaseError& e) {
        code = e.Kind() == TDbFailure::ReadOnly ? 0 : e.Kind() == TDbFailure::Gone ? 1 : 2;
      } catch (...) {
      }
    }
    ::_exit(code);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ::chmod(folderName.constData(), 0700);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: told as gone; 2: another kind; 3: could not become another user; 4: the "
                                       "change was taken";
}

}  // namespace
