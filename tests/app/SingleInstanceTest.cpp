// One copy per user: a second start of the real program brings the running
// copy forward and ends with exit code 0, showing nothing.
#include "TestHelper.h"
#include "app/Unit1.h"
#include "platform/Forms.h"
#include "platform/SingleInstance.h"
#include "store/engine/Notebook.h"
#include "testing/TestModalHost.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

namespace {

// Starts the program in a folder of its own on the offscreen platform.
std::unique_ptr<QProcess> StartProgram(const QString& folder) {
  auto p = std::make_unique<QProcess>();
  p->setWorkingDirectory(folder);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  p->setProcessEnvironment(env);
  p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p->start(QStringLiteral(NOTARIUM_EXE), {});
  return p;
}

// Waits while the event loop runs, so that this process's own server can
// answer the program it started.
bool WaitForExit(QProcess& p, int ms) {
  QElapsedTimer t;
  t.start();
  while (p.state() != QProcess::NotRunning && t.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    p.waitForFinished(20);
  }
  return p.state() == QProcess::NotRunning;
}

bool ServerAnswers(const QString& name) {
  QLocalSocket s;
  s.connectToServer(name);
  const bool ok = s.waitForConnected(200);
  s.abort();
  return ok;
}

// Whether a process of this user's listens at `path`.
bool OwnServerAnswers(const QString& path) {
  QLocalSocket s;
  s.connectToServer(path);
  ucred peer{};
  socklen_t size = sizeof peer;
  const bool ok = s.waitForConnected(200) &&
                  ::getsockopt(static_cast<int>(s.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
                  peer.uid == ::geteuid();
  s.abort();
  return ok;
}

// Sets an environment variable for the life of the object, or removes it for a null value.
class ScopedEnv {
public:
  ScopedEnv(const char* name, const QByteArray& value)
      : FName(name), FOld(qgetenv(name)), FWasSet(qEnvironmentVariableIsSet(name)) {
    if (value.isNull())
      qunsetenv(name);
    else
      qputenv(name, value);
  }
  ~ScopedEnv() {
    if (FWasSet)
      qputenv(FName, FOld);
    else
      qunsetenv(FName);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
  const char* FName;
  QByteArray FOld;
  bool FWasSet;
};

// The user a test plays the other user with: nobody.
constexpr uid_t kOtherUser = 65534;

// A listener at `path` running as another user, as someone who could put a socket in the folder would leave there:
// a child process binds the path while it is root, then gives up root and listens as the other user. Only root can
// play this; Listening() is false elsewhere.
class ForeignListener {
public:
  explicit ForeignListener(const QString& path) {
    const QByteArray bytes = QFile::encodeName(path);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (::geteuid() != 0 || static_cast<size_t>(bytes.size()) >= sizeof(addr.sun_path)) return;
    std::memcpy(addr.sun_path, bytes.constData(), static_cast<size_t>(bytes.size()));
    int ready[2];
    if (::pipe(ready) != 0 || ::pipe(FStop) != 0) return;
    FPid = ::fork();
    if (FPid == 0) {
      ::close(ready[0]);
      ::close(FStop[1]);
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      char ok = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
                ::setgroups(0, nullptr) == 0 && ::setresgid(kOtherUser, kOtherUser, kOtherUser) == 0 &&
                ::setresuid(kOtherUser, kOtherUser, kOtherUser) == 0 && ::listen(fd, 16) == 0;
      (void)!::write(ready[1], &ok, 1);
      char c;
      (void)!::read(FStop[0], &c, 1);
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(FStop[0]);
    char ok = 0;
    FListening = FPid > 0 && ::read(ready[0], &ok, 1) == 1 && ok;
    ::close(ready[0]);
    FPath = bytes;
  }
  ~ForeignListener() {
    if (FPid <= 0) return;
    ::close(FStop[1]);
    ::waitpid(FPid, nullptr, 0);
    ::unlink(FPath.constData());
  }
  ForeignListener(const ForeignListener&) = delete;
  ForeignListener& operator=(const ForeignListener&) = delete;
  bool Listening() const { return FListening; }

private:
  pid_t FPid = -1;
  int FStop[2] = {-1, -1};
  bool FListening = false;
  QByteArray FPath;
};

TEST(SingleInstance, NameDependsOnTitleAndIsSafe) {
  const QString name = TSingleInstance::ServerName(kApplicationTitle);
  EXPECT_EQ(name, TSingleInstance::ServerName(kApplicationTitle));
  EXPECT_NE(name, TSingleInstance::ServerName(QStringLiteral("Notarium 2.0")));
  EXPECT_FALSE(name.contains(QLatin1Char(' ')));
  EXPECT_FALSE(name.contains(QLatin1Char('/')));
}

TEST(SingleInstance, TestsListenUnderANameOfTheirOwn) {
  const QString testName = TSingleInstance::ServerName(kApplicationTitle);
  const QByteArray instance = qgetenv("NOTARIUM_INSTANCE");
  qunsetenv("NOTARIUM_INSTANCE");
  const QString usersName = TSingleInstance::ServerName(kApplicationTitle);
  const QString usersPath = TSingleInstance::SocketPath(kApplicationTitle);
  qputenv("NOTARIUM_INSTANCE", instance);
  EXPECT_NE(testName, usersName);

  // The user's own copy runs (played here unless it really runs): the tests
  // neither signal it nor fail to listen.
  QLocalServer users;
  users.listen(usersPath);
  TSingleInstance mine(kApplicationTitle);
  EXPECT_FALSE(mine.SignalRunningCopy());
  EXPECT_TRUE(mine.Listen());
  QCoreApplication::processEvents();
  EXPECT_FALSE(users.hasPendingConnections());
}

TEST(SingleInstance, SecondRealStartRestoresTheRunningWindowAndExitsZero) {
  TestModalHost host;
  // This test process plays the running copy: it listens under the
  // program's own name and has a minimised main window.
  TSingleInstance first(kApplicationTitle);
  ASSERT_TRUE(first.Listen());
  TForm window(Application);
  window.SetCaption(kApplicationTitle);
  window.Show();
  window.SetWindowState(wsMinimized);
  ASSERT_EQ(window.WindowState(), wsMinimized);
  int restores = 0;
  first.OnRestore = [&] {
    ++restores;
    window.Restore();
  };

  QTemporaryDir folder;
  auto second = StartProgram(folder.path());
  ASSERT_TRUE(second->waitForStarted(5000));
  ASSERT_TRUE(WaitForExit(*second, 10000)) << "the second start did not end";
  EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second->exitCode(), 0);
  // The message may still be on its way when the second copy has ended.
  EXPECT_TRUE(QTest::qWaitFor([&] { return restores > 0; }, 5000));
  EXPECT_EQ(restores, 1);
  EXPECT_NE(window.WindowState(), wsMinimized) << "the running copy's window is restored";
  EXPECT_TRUE(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty())
      << "the second start leaves nothing behind";
}

TEST(SingleInstance, TwoRealStartsLeaveOneRunningCopy) {
  QTemporaryDir folder;
  CreateNotebook(folder.filePath(QStringLiteral("db.mdb")));
  const QString name = TSingleInstance::SocketPath(kApplicationTitle);
  ASSERT_FALSE(ServerAnswers(name));

  auto first = StartProgram(folder.path());
  ASSERT_TRUE(first->waitForStarted(5000));
  struct Stop {
    QProcess* p;
    ~Stop() {
      p->kill();
      p->waitForFinished(5000);
    }
  } stop{first.get()};
  ASSERT_TRUE(QTest::qWaitFor([&] { return ServerAnswers(name); }, 10000)) << "the first copy does not listen";

  auto second = StartProgram(folder.path());
  ASSERT_TRUE(second->waitForStarted(5000));
  ASSERT_TRUE(second->waitForFinished(10000));
  EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second->exitCode(), 0);
  EXPECT_EQ(first->state(), QProcess::Running) << "the running copy goes on";
  EXPECT_TRUE(ServerAnswers(name));
}

TEST(SingleInstance, StaleSocketOfACrashedCopyIsTakenOver) {
  // A copy that ended abnormally leaves its socket file behind, with nobody
  // listening on it.
  const QString title = QStringLiteral("Notarium stale test");
  const QString name = TSingleInstance::SocketPath(title);
  const QByteArray path = QFile::encodeName(name);
  QLocalServer::removeServer(name);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  ASSERT_LT(static_cast<size_t>(path.size()), sizeof(addr.sun_path));
  std::memcpy(addr.sun_path, path.constData(), static_cast<size_t>(path.size()));
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
  ::close(fd);
  ASSERT_TRUE(QFile::exists(QString::fromLocal8Bit(path)));

  TSingleInstance next(title);
  EXPECT_FALSE(next.SignalRunningCopy());
  EXPECT_TRUE(next.Listen()) << "the stale socket is replaced";
  EXPECT_TRUE(ServerAnswers(name));
}

// The socket lives where only the user can put one: the session's runtime folder when it is the user's own and
// private, else a private folder of the user's under the temporary folder. A runtime folder others may enter, a link
// in its place, or a fallback folder someone else took first is not used.
TEST(SingleInstance, TheSocketLivesInAFolderOnlyTheUserReaches) {
  QTemporaryDir temp;
  const ScopedEnv tmpdir("TMPDIR", QFile::encodeName(temp.path()));
  const QString fallback = temp.filePath(QStringLiteral("notarium-%1").arg(::geteuid()));
  QTemporaryDir runtime;  // made 0700
  QTemporaryDir open;
  ASSERT_EQ(::chmod(QFile::encodeName(open.path()).constData(), 0777), 0);
  const QString link = temp.filePath(QStringLiteral("runtime-link"));
  ASSERT_TRUE(QFile::link(runtime.path(), link));
  const struct {
    const char* what;
    QByteArray runtime;
    QString expected;
  } rows[] = {
      {"the runtime folder", QFile::encodeName(runtime.path()), runtime.path()},
      {"no runtime folder", QByteArray(), fallback},
      {"a relative one", "run/user", fallback},
      {"one anybody may write to", QFile::encodeName(open.path()), fallback},
      {"a link to a private one", QFile::encodeName(link), fallback},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const ScopedEnv variable("XDG_RUNTIME_DIR", row.runtime);
    EXPECT_EQ(TSingleInstance::SocketFolder(), row.expected);
    EXPECT_EQ(TSingleInstance::SocketPath(kApplicationTitle),
              row.expected + QLatin1Char('/') + TSingleInstance::ServerName(kApplicationTitle));
  }
  struct stat st {};
  ASSERT_EQ(::lstat(QFile::encodeName(fallback).constData(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u) << "made private whatever the umask";

  // The fallback's name is known to all: one made loose by the user is tightened, and one that is a link, or
  // another user's, leaves the program without a place to listen (it runs all the same).
  const ScopedEnv none("XDG_RUNTIME_DIR", QByteArray());
  ASSERT_EQ(::chmod(QFile::encodeName(fallback).constData(), 0777), 0);
  EXPECT_EQ(TSingleInstance::SocketFolder(), fallback);
  ASSERT_EQ(::lstat(QFile::encodeName(fallback).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_TRUE(QDir(fallback).removeRecursively());
  ASSERT_TRUE(QFile::link(runtime.path(), fallback));
  EXPECT_EQ(TSingleInstance::SocketFolder(), QString()) << "a link in the fallback's place";
  TSingleInstance alone(kApplicationTitle);
  EXPECT_FALSE(alone.SignalRunningCopy());
  EXPECT_TRUE(alone.Listen());
  ASSERT_TRUE(QFile::remove(fallback));
  if (::geteuid() == 0) {
    ASSERT_TRUE(QDir().mkdir(fallback));
    ASSERT_EQ(::chown(QFile::encodeName(fallback).constData(), kOtherUser, kOtherUser), 0);
    EXPECT_EQ(TSingleInstance::SocketFolder(), QString()) << "another user's folder in the fallback's place";
  }
}

// A listener of another user's at the socket's path (whoever managed to put it there) is no running copy: the
// start is not ended by it, and the program listens in its place.
TEST(SingleInstance, AListenerOfAnotherUserIsNoRunningCopy) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can listen as another user";
  QTemporaryDir runtime;
  const ScopedEnv variable("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
  const QString title = QStringLiteral("Notarium foreign test");
  const QString path = TSingleInstance::SocketPath(title);
  ASSERT_TRUE(path.startsWith(runtime.path()));
  {
    const ForeignListener foreign(path);
    ASSERT_TRUE(foreign.Listening());
    TSingleInstance next(title);
    EXPECT_FALSE(next.SignalRunningCopy());
    EXPECT_TRUE(next.Listen());
    EXPECT_TRUE(OwnServerAnswers(path));
  }

  // The real program, with another user's listeners at the socket's path and at the name of /tmp anyone can
  // compute: it starts and listens.
  QTemporaryDir folder;
  CreateNotebook(folder.filePath(QStringLiteral("db.mdb")));
  const QString program = TSingleInstance::SocketPath(kApplicationTitle);
  const ForeignListener atThePath(program);
  const ForeignListener inTmp(QDir::tempPath() + QLatin1Char('/') + TSingleInstance::ServerName(kApplicationTitle));
  ASSERT_TRUE(atThePath.Listening());
  ASSERT_TRUE(inTmp.Listening());
  auto started = StartProgram(folder.path());
  ASSERT_TRUE(started->waitForStarted(5000));
  struct Stop {
    QProcess* p;
    ~Stop() {
      p->kill();
      p->waitForFinished(5000);
    }
  } stop{started.get()};
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return OwnServerAnswers(program) || started->state() != QProcess::Running; }, 10000));
  EXPECT_EQ(started->state(), QProcess::Running) << "the program ended beside another user's listener";
  EXPECT_TRUE(OwnServerAnswers(program));
}

}  // namespace

namespace {

// --help and --version answer on the standard output and end with 0, without
// a window, a notebook or a display: no QT_QPA_PLATFORM is given.
TEST(CommandLine, HelpAndVersionAnswerWithoutAWindow) {
  QTemporaryDir folder;
  const struct {
    const char* argument;
    const char* expected;
  } rows[] = {{"--help", "usage: notarium"}, {"-h", "--user-notebook"}, {"--version", "notarium 1.0"}};
  for (const auto& r : rows) {
    QProcess p;
    StartWithoutADisplay(p, QStringLiteral(NOTARIUM_EXE), folder.path(), {QString::fromLatin1(r.argument)});
    ASSERT_TRUE(p.waitForFinished(30000)) << r.argument;
    EXPECT_EQ(p.exitCode(), 0) << r.argument;
    EXPECT_TRUE(p.readAllStandardOutput().contains(r.expected)) << r.argument;
    EXPECT_TRUE(QDir(folder.path()).isEmpty()) << r.argument << ": nothing is made";
  }
}

}  // namespace
