// A notebook locked with its user's own passphrase: set, changed, removed and
// opened; its backups keep it; nothing is changed while the program has the
// notebook open or when the disk fills; new files are the user's alone.
#include "SqlcipherShell.h"
#include "store/engine/Exchange.h"
#include "store/engine/Notebook.h"
#include "store/engine/Passphrase.h"
#include "store/engine/Sqlite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <functional>
#include <variant>

namespace {

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

unsigned ModeOf(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class PassphraseTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The notebooks here are given their passphrases and opened in this process alone: a few rounds serve.
    SetPassphraseRoundsForTest(1000);
    ASSERT_TRUE(dir.isValid());
    path = dir.filePath(QStringLiteral("db.mdb"));
    CreateNotebook(path, TNotebookKey(), [](TSqlDatabase& db) {
      db.Exec(QStringLiteral("INSERT INTO kategorije (ID, Category) VALUES (1, 'Kuhinja')"));
      db.Exec(
          Q("INSERT INTO notes (Title, Body, Entered, Cat_id) VALUES ('Čorba', 'lук и šargarepa', "
            "'2026-12-13', 1)"));
    });
    before = WriteExport(ReadNotebook(path), TExportFormat::Json);
  }

  void TearDown() override { SetPassphraseRoundsForTest(0); }

  // What the notebook holds, read with `key`; the failure's kind when it does not open.
  std::variant<QByteArray, TDbFailure> Read(const TNotebookKey& key) const {
    try {
      return WriteExport(ReadNotebook(path, key), TExportFormat::Json);
    } catch (const EDatabaseError& e) {
      return e.Kind();
    }
  }
  // Only the notebook is left in its folder: no hidden file of a change of key.
  QStringList Files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }

  QTemporaryDir dir;
  QString path;
  QByteArray before;  // as an export
};

}  // namespace

TEST_F(PassphraseTest, SetChangedAndRemoved) {
  // Passphrases that must open on any locale, of any length.
  const QString passphrases[] = {Q("čuvarkuća 🙂"), QString(10000, u'ž'), QStringLiteral("x")};
  TNotebookKey current;
  for (const QString& text : passphrases) {
    SCOPED_TRACE(text.left(20).toStdString());
    const TNotebookKey next = TNotebookKey::Passphrase(text);
    EXPECT_EQ(ChangeNotebookKey(path, current, next).entries, 1);
    EXPECT_EQ(std::get<QByteArray>(Read(TNotebookKey::Passphrase(text))), before);
    EXPECT_EQ(std::get<TDbFailure>(Read(TNotebookKey())), TDbFailure::OtherKey) << "the program's password fails";
    EXPECT_EQ(std::get<TDbFailure>(Read(TNotebookKey::Passphrase(text + QStringLiteral(" ")))), TDbFailure::OtherKey);
    EXPECT_EQ(Files(), QStringList{QStringLiteral("db.mdb")});
    current = TNotebookKey::Passphrase(text);
  }
  // Removed: the program's password again.
  ChangeNotebookKey(path, current, TNotebookKey());
  EXPECT_EQ(std::get<QByteArray>(Read(TNotebookKey())), before);
}

TEST_F(PassphraseTest, AWrongCurrentKeyChangesNothing) {
  ChangeNotebookKey(path, TNotebookKey(), TNotebookKey::Passphrase(QStringLiteral("prva")));
  try {
    ChangeNotebookKey(path, TNotebookKey::Passphrase(QStringLiteral("druga")),
                      TNotebookKey::Passphrase(QStringLiteral("treća")));
    ADD_FAILURE() << "a wrong passphrase changed the key";
  } catch (const EDatabaseError& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("another password"))) << e.Message().toStdString();
    EXPECT_TRUE(e.Message().contains(QStringLiteral("Its key was not changed"))) << e.Message().toStdString();
  }
  EXPECT_EQ(std::get<QByteArray>(Read(TNotebookKey::Passphrase(QStringLiteral("prva")))), before);
  EXPECT_EQ(Files(), QStringList{QStringLiteral("db.mdb")});
}

TEST_F(PassphraseTest, RefusedWhileTheProgramHasTheNotebookOpen) {
  {
    const TNotebookUse program(path, TNotebookUse::TMode::Shared);
    try {
      ChangeNotebookKey(path, TNotebookKey(), TNotebookKey::Passphrase(QStringLiteral("tajna")));
      ADD_FAILURE() << "changed under the program";
    } catch (const EDatabaseError& e) {
      EXPECT_TRUE(e.Message().contains(QStringLiteral("open in Notarium"))) << e.Message().toStdString();
    }
    // And the program, starting while a change goes on, is told so.
    EXPECT_NO_THROW(TNotebookUse(path, TNotebookUse::TMode::Shared)) << "two windows' shares do not clash";
  }
  {
    const TNotebookUse change(path, TNotebookUse::TMode::Exclusive);
    EXPECT_THROW(TNotebookUse(path, TNotebookUse::TMode::Shared), EDatabaseError);
  }
  EXPECT_EQ(std::get<QByteArray>(Read(TNotebookKey())), before);
}

TEST_F(PassphraseTest, ABackupKeepsThePassphrase) {
  const TNotebookKey key = TNotebookKey::Passphrase(QStringLiteral("kopija"));
  ChangeNotebookKey(path, TNotebookKey(), key);
  const QString copy = dir.filePath(QStringLiteral("copy.mdb"));
  EXPECT_EQ(BackupNotebook(path, copy, TNotebookKey::Passphrase(QStringLiteral("kopija"))).entries, 1);
  EXPECT_EQ(WriteExport(ReadNotebook(copy, TNotebookKey::Passphrase(QStringLiteral("kopija"))), TExportFormat::Json),
            before);
  EXPECT_THROW(CheckNotebook(copy), EDatabaseError);
}

// The full disk: the change fails part-way, says so, and leaves the notebook and its folder as they were.
TEST_F(PassphraseTest, AFullDiskChangesNothing) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit files{8192, 8192};
    ::setrlimit(RLIMIT_FSIZE, &files);
    try {
      ChangeNotebookKey(path, TNotebookKey(), TNotebookKey::Passphrase(QStringLiteral("puno")));
    } catch (const EDatabaseError& e) {
      ::_exit(e.Message().contains(QStringLiteral("Its key was not changed")) ? 3 : 4);
    }
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_EQ(std::get<QByteArray>(Read(TNotebookKey())), before);
  EXPECT_EQ(Files(), QStringList{QStringLiteral("db.mdb")});
}

// The README's lines open a passphrase notebook in the bare sqlcipher shell, and only with the passphrase.
TEST_F(PassphraseTest, TheShellOpensItWithTheReadmesLines) {
  if (!HaveSqlcipherShell()) GTEST_SKIP() << "no sqlcipher shell";
  QFile readme(QStringLiteral(NOTARIUM_TEST_DATA "/../../../../README.md"));
  ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(readme.readAll());
  const qsizetype said = text.indexOf(QStringLiteral("shell opens a notebook with a passphrase of its own"));
  ASSERT_GE(said, 0);
  const qsizetype from = text.indexOf(QStringLiteral("```\n"), said) + 4;
  const QString lines = text.mid(from, text.indexOf(QStringLiteral("```"), from) - from);
  ASSERT_TRUE(lines.contains(QStringLiteral("'your passphrase'"))) << lines.toStdString();
  // The shell derives the key in the rounds the README gives: the program's own.
  SetPassphraseRoundsForTest(0);
  ChangeNotebookKey(path, TNotebookKey(), TNotebookKey::Passphrase(Q("šljiva")));
  const auto shell = [&](const QString& passphrase) {
    return RunSqlcipherShell(path, QString(lines).replace(QStringLiteral("your passphrase"), passphrase));
  };
  EXPECT_EQ(shell(Q("šljiva")), QStringLiteral("1"));
  EXPECT_NE(shell(QStringLiteral("sljiva")), QStringLiteral("1"));
}

TEST_F(PassphraseTest, NewFilesAreTheOwnersAlone) {
  const mode_t was = ::umask(022);
  const QString made = dir.filePath(QStringLiteral("new.mdb"));
  CreateNotebook(made);
  const QString copy = dir.filePath(QStringLiteral("copy.mdb"));
  BackupNotebook(path, copy);
  QFile::remove(dir.filePath(QStringLiteral("imported.mdb")));
  ImportNotebook(ReadNotebook(path), dir.filePath(QStringLiteral("imported.mdb")));
  ::umask(was);
  for (const QString& file : {made, copy, dir.filePath(QStringLiteral("imported.mdb"))})
    EXPECT_EQ(ModeOf(file), 0600u) << file.toStdString();
  // A notebook's own mode is kept through a change of key.
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
  ChangeNotebookKey(path, TNotebookKey(), TNotebookKey::Passphrase(QStringLiteral("mod")));
  EXPECT_EQ(ModeOf(path), 0640u);
}

// The engine reads a notebook's write-ahead log into whatever file has the notebook's name, so no new notebook is put
// at a path whose log lies beside it (another program has it open, or stopped with it open): the change of key, also
// through a link, and every command making a notebook are refused, and change nothing.
TEST_F(PassphraseTest, NothingIsPutInPlaceBesideAWriteAheadLog) {
  const QString target = dir.filePath(QStringLiteral("new.mdb"));
  const QString link = dir.filePath(QStringLiteral("link.mdb"));
  ASSERT_TRUE(QFile::link(path, link));
  const QByteArray json = WriteExport(ReadNotebook(path), TExportFormat::Json);
  const struct {
    const char* what;
    QString logBeside;
    std::function<void()> action;
    const char* says;
  } rows[] = {
      {"a change of key", path,
       [&] { ChangeNotebookKey(path, TNotebookKey(), TNotebookKey::Passphrase(QStringLiteral("x"))); },
       "Its key was not changed."},
      {"a change of key through a link", path,
       [&] { ChangeNotebookKey(link, TNotebookKey(), TNotebookKey::Passphrase(QStringLiteral("x"))); },
       "Its key was not changed."},
      {"a new notebook", target, [&] { CreateNotebook(target); }, "Nothing was changed."},
      {"an import", target, [&] { ImportJsonExport(json, target); }, "Nothing was changed."},
      {"a backup", target, [&] { BackupNotebook(path, target); }, "Nothing was changed."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const QString log = row.logBeside + QStringLiteral("-wal");
    {
      QFile wal(log);
      ASSERT_TRUE(wal.open(QIODevice::WriteOnly));
      wal.write("not empty");
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    const QStringList files = Files();
    try {
      row.action();
      ADD_FAILURE() << "put in place beside the log";
    } catch (const EDatabaseError& e) {
      EXPECT_TRUE(e.Message().contains(QStringLiteral("Another program has"))) << e.Message().toStdString();
      EXPECT_TRUE(e.Message().contains(log)) << e.Message().toStdString();
      EXPECT_TRUE(e.Message().contains(QLatin1String(row.says))) << e.Message().toStdString();
    }
    EXPECT_EQ(Files(), files);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
    file.close();
    QFile wal(log);
    ASSERT_TRUE(wal.open(QIODevice::ReadOnly));
    EXPECT_EQ(wal.readAll(), QByteArray("not empty"));
    wal.close();
    ASSERT_TRUE(QFile::remove(log));
  }
  // An empty log is none: the engine leaves one so when it has put every change into the notebook.
  QFile(path + QStringLiteral("-wal")).open(QIODevice::WriteOnly);
  EXPECT_EQ(ChangeNotebookKey(path, TNotebookKey(), TNotebookKey::Passphrase(QStringLiteral("x"))).entries, 1);
}

// A change of key through a link to nothing, or a link to such a link, says where the link leads and makes nothing
// there or beside the link.
TEST_F(PassphraseTest, ALinkToNothingIsRefused) {
  const QString gone = dir.filePath(QStringLiteral("gone/db.mdb"));
  ASSERT_TRUE(QFile::link(gone, dir.filePath(QStringLiteral("one.mdb"))));
  ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("one.mdb")), dir.filePath(QStringLiteral("two.mdb"))));
  const QStringList files = Files();
  for (const char* link : {"one.mdb", "two.mdb"}) {
    SCOPED_TRACE(link);
    try {
      ChangeNotebookKey(dir.filePath(QString::fromLatin1(link)), TNotebookKey(),
                        TNotebookKey::Passphrase(QStringLiteral("x")));
      ADD_FAILURE() << "changed through a link to nothing";
    } catch (const EDatabaseError& e) {
      EXPECT_TRUE(e.Message().contains(QStringLiteral("is a link to %1, which does not exist.").arg(gone)))
          << e.Message().toStdString();
      EXPECT_TRUE(e.Message().contains(QStringLiteral("Its key was not changed."))) << e.Message().toStdString();
      EXPECT_EQ(e.Kind(), TDbFailure::Missing);
    }
    EXPECT_EQ(Files(), files);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("gone"))));
  }
}
