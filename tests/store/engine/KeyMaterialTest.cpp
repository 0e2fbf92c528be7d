// What a core dump of the tool would hold once it has opened a notebook with a
// passphrase of its own: neither the passphrase nor the key derived from it,
// raw or as text. The tool's memory is read as a core dump takes it: every
// mapping but those marked to be left out of one.
#include "store/engine/CipherFormat.h"
#include "store/engine/Notebook.h"
#include "store/engine/Passphrase.h"
#include "store/engine/Sqlite.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

struct Needle {
  std::string what;
  QByteArray bytes;
};

struct Found {
  std::string what;
  std::string where;
};

QByteArray Utf16(const QString& text) {
  return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * qsizetype(sizeof(char16_t)));
}

// One mapping of a process, as /proc/PID/smaps lists it.
struct Mapping {
  quint64 from = 0, to = 0;
  std::string line;
  bool readable = false;
  bool leftOutOfCores = false;
};

std::vector<Mapping> Mappings(pid_t pid) {
  std::vector<Mapping> maps;
  std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
  for (std::string line; std::getline(smaps, line);) {
    const std::size_t dash = line.find('-');
    const std::size_t space = line.find(' ');
    const bool header = dash != std::string::npos && space != std::string::npos && dash < space &&
                        line.find_first_not_of("0123456789abcdef") == dash;
    if (header) {
      Mapping m;
      m.from = std::stoull(line.substr(0, dash), nullptr, 16);
      m.to = std::stoull(line.substr(dash + 1, space - dash - 1), nullptr, 16);
      m.readable = line.size() > space + 1 && line[space + 1] == 'r';
      m.line = line;
      maps.push_back(m);
    } else if (line.rfind("VmFlags:", 0) == 0 && !maps.empty()) {
      std::istringstream flags(line.substr(8));
      for (std::string flag; flags >> flag;)
        if (flag == "dd") maps.back().leftOutOfCores = true;
    }
  }
  return maps;
}

// Where each needle stands in what a core dump of `pid` would hold. Sets `unreadable` when the memory cannot be
// read at all.
std::vector<Found> Search(pid_t pid, const std::vector<Needle>& needles, bool& unreadable) {
  std::vector<Found> found;
  const int mem = ::open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY);
  unreadable = mem < 0;
  if (unreadable) return found;
  std::size_t longest = 0;
  for (const Needle& n : needles) longest = std::max(longest, std::size_t(n.bytes.size()));
  constexpr std::size_t kChunk = std::size_t(1) << 20;
  std::vector<char> buffer(kChunk + longest);
  bool readAny = false;
  for (const Mapping& m : Mappings(pid)) {
    if (!m.readable || m.leftOutOfCores) continue;
    std::size_t kept = 0;  // the end of the chunk before, in front of this one: a needle may stand across the two
    for (quint64 at = m.from; at < m.to;) {
      const std::size_t want = std::size_t(std::min<quint64>(kChunk, m.to - at));
      const ssize_t got = ::pread(mem, buffer.data() + kept, want, off_t(at));
      if (got <= 0) break;  // [vvar] and the like
      readAny = true;
      const std::size_t size = kept + std::size_t(got);
      for (const Needle& n : needles)
        if (const void* hit = ::memmem(buffer.data(), size, n.bytes.constData(), std::size_t(n.bytes.size()))) {
          const quint64 address = at - kept + quint64(static_cast<const char*>(hit) - buffer.data());
          std::ostringstream where;
          where << std::hex << "0x" << address << " in " << m.line;
          found.push_back({n.what, where.str()});
        }
      kept = std::min(longest > 0 ? longest - 1 : 0, size);
      std::memmove(buffer.data(), buffer.data() + size - kept, kept);
      at += quint64(got);
    }
  }
  ::close(mem);
  unreadable = !readAny;
  return found;
}

// The bytes waiting in a pipe.
int Waiting(int fd) {
  int n = 0;
  return ::ioctl(fd, FIONREAD, &n) == 0 ? n : -1;
}

class KeyMaterial : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    path = dir.filePath(QStringLiteral("db.mdb"));
    // An entry larger than a pipe holds: the export's writing waits for a reader that does not come.
    CreateNotebook(path, TNotebookKey(), [](TSqlDatabase& db) {
      db.Exec(QStringLiteral("INSERT INTO kategorije (ID, Category) VALUES (1, 'Kuhinja')"));
      TSqlStatement add = db.Prepare(
          QStringLiteral("INSERT INTO notes (Title, Body, Entered, Cat_id) VALUES ('Dug', ?, '2026-12-13', 1)"));
      add.Bind(1, QString(1 << 20, QLatin1Char('a')));
      add.Step();
    });
  }
  void TearDown() override {
    if (child > 0) {
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);
    }
    for (const int fd : {out, err})
      if (fd >= 0) ::close(fd);
  }

  // Starts the tool with `args`, its standard output and error to pipes nobody reads yet.
  void Start(const std::vector<std::string>& args) {
    int outPipe[2], errPipe[2];
    ASSERT_EQ(::pipe2(outPipe, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(errPipe, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::vector<std::string> all{NOTARIUM_DB_EXE};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = ::posix_spawn(&child, NOTARIUM_DB_EXE, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    out = outPipe[0];
    err = errPipe[0];
    ASSERT_EQ(rc, 0) << std::strerror(rc);
  }
  // The tool's standard error once it has ended, or what it is doing.
  std::string Ended() {
    int status = 0;
    if (::waitpid(child, &status, WNOHANG) != child) return {};
    child = -1;
    std::string text;
    char chunk[4096];
    for (ssize_t n; (n = ::read(err, chunk, sizeof chunk)) > 0;) text.append(chunk, std::size_t(n));
    return "the tool ended (status " + std::to_string(status) + "): " + text;
  }

  QTemporaryDir dir;
  QString path;
  pid_t child = -1;
  int out = -1, err = -1;
};

}  // namespace

// The tool reads the passphrase from a file, derives the key, opens and reads the notebook, and is stopped while it
// writes the export (the key still in its hands): its memory holds none of them, outside what a core dump leaves
// out.
TEST_F(KeyMaterial, ACoreOfTheToolHoldsNeitherThePassphraseNorItsKey) {
  // A passphrase found nowhere by chance.
  const QString passphrase = QString::fromUtf8("kišobran %1 žuti").arg(QRandomGenerator::system()->generate64(), 0, 36);
  ChangeNotebookKey(path, TNotebookKey(), TNotebookKey::Passphrase(passphrase));
  QFile salt(path);
  ASSERT_TRUE(salt.open(QIODevice::ReadOnly));
  const QByteArray saltBytes = salt.read(NotebookCipher::kSaltSize);
  const QByteArray key = TNotebookKey::Passphrase(passphrase).KeyFor(saltBytes).View().toByteArray();
  ASSERT_EQ(key.size(), NotebookCipher::kKeySize);
  const QString file = dir.filePath(QStringLiteral("passphrase.txt"));
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(passphrase.toUtf8() + "\n");
  }

  Start({"export", path.toStdString(), "--format", "json", "--passphrase-file", file.toStdString()});
  ASSERT_FALSE(HasFatalFailure());
  // Stopped once the pipe is full: the tool waits in its write, with the notebook read.
  const int room = ::fcntl(out, F_GETPIPE_SZ);
  ASSERT_GT(room, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (Waiting(out) < room) {
    const std::string ended = Ended();
    ASSERT_TRUE(ended.empty()) << ended;
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the export did not fill its pipe";
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(::kill(child, SIGSTOP), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status));

  const QString hexLower = QString::fromLatin1(key.toHex());
  const QString hexUpper = hexLower.toUpper();
  const std::vector<Needle> needles = {
      {"the passphrase in UTF-8", passphrase.toUtf8()},
      {"the passphrase in UTF-16", Utf16(passphrase)},
      {"the raw key", key},
      {"the key in lowercase hex", hexLower.toLatin1()},
      {"the key in uppercase hex", hexUpper.toLatin1()},
      {"the key in lowercase hex, UTF-16", Utf16(hexLower)},
      {"the key in uppercase hex, UTF-16", Utf16(hexUpper)},
  };
  bool unreadable = false;
  const std::vector<Found> found = Search(child, needles, unreadable);
  if (unreadable) GTEST_SKIP() << "the tool's memory cannot be read here (/proc/PID/mem)";
  for (const Found& f : found) ADD_FAILURE() << f.what << " at " << f.where;

  // The search finds what is there: the export's own text, which the tool holds.
  const std::vector<Found> control = Search(child, {{"the entry's text", QByteArray(4096, 'a')}}, unreadable);
  EXPECT_FALSE(control.empty()) << "the search of the tool's memory finds nothing at all";
}
