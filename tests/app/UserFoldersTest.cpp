// Where an installed Notarium keeps its notebook and its settings.
#include "app/Startup.h"
#include "settings/rsIniData.h"
#include "store/engine/Notebook.h"
#include "store/engine/Sqlite.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

// Sets an environment variable for one test and puts it back.
class ScopedEnv {
public:
  ScopedEnv(const char* name, const QByteArray& value) : FName(name), FHad(qEnvironmentVariableIsSet(name)) {
    FOld = qgetenv(name);
    qputenv(name, value);
  }
  ~ScopedEnv() {
    if (FHad)
      qputenv(FName, FOld);
    else
      qunsetenv(FName);
  }

private:
  const char* FName;
  bool FHad;
  QByteArray FOld;
};

TEST(UserFolders, TheDesktopStartMakesAndKeepsTheUsersNotebook) {
  QTemporaryDir data;
  ScopedEnv env("XDG_DATA_HOME", data.path().toUtf8());
  const QString previous = QDir::currentPath();
  const QString folder = data.filePath(QStringLiteral("notarium"));
  EXPECT_EQ(UserNotebookFolder(), folder);

  EnterUserNotebookFolder();
  EXPECT_EQ(QDir::currentPath(), folder);
  const QString notebook = QDir(folder).filePath(QStringLiteral("db.mdb"));
  EXPECT_EQ(CheckNotebook(notebook).entries, 0) << "an empty notebook at the first start";
  {
    TSqlDatabase db(notebook, kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
    db.Exec(QStringLiteral("INSERT INTO kategorije (Category) VALUES ('Posao')"));
  }
  QDir::setCurrent(previous);
  EnterUserNotebookFolder();
  EXPECT_EQ(CheckNotebook(notebook).categories, 1) << "the next start keeps it";
  QDir::setCurrent(previous);
}

TEST(UserFolders, DefaultsAreTheXdgBaseDirectories) {
  for (const QByteArray& value : {QByteArray(), QByteArray("relative/path")}) {
    ScopedEnv data("XDG_DATA_HOME", value);
    EXPECT_EQ(UserNotebookFolder(), QDir::homePath() + QStringLiteral("/.local/share/notarium")) << value.constData();
  }
  QTemporaryDir config;
  ScopedEnv env("XDG_CONFIG_HOME", config.path().toUtf8());
  const QString folder = UserSettingsFolder();
  EXPECT_EQ(folder, config.filePath(QStringLiteral("notarium")));
  EXPECT_TRUE(QFileInfo(folder).isDir()) << "made when needed";
}

// Under a umask that takes nothing away, the folders the program makes for the user's notebook and settings (and
// the base folders above them that were missing) are still the user's alone, and so is the new notebook.
TEST(UserFolders, TheProgramsFoldersAreTheUsersAloneWhateverTheUmask) {
  QTemporaryDir home;
  ScopedEnv data("XDG_DATA_HOME", home.filePath(QStringLiteral("data/share")).toUtf8());
  ScopedEnv config("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
  const QString previous = QDir::currentPath();
  const mode_t umask = ::umask(0);
  const auto back = qScopeGuard([&] {
    ::umask(umask);
    QDir::setCurrent(previous);
  });
  EnterUserNotebookFolder();
  UserSettingsFolder();
  const struct {
    const char* path;
    mode_t mode;
  } rows[] = {
      {"data", 0700},   {"data/share", 0700},      {"data/share/notarium", 0700}, {"data/share/notarium/db.mdb", 0600},
      {"config", 0700}, {"config/notarium", 0700},
  };
  for (const auto& row : rows) {
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(home.filePath(QString::fromLatin1(row.path))).constData(), &st), 0) << row.path;
    EXPECT_EQ(st.st_mode & 07777, row.mode) << row.path;
  }
}

// Settings go beside the executable only in a build tree; an installed program (or a copy of it anywhere else)
// never writes into its own folder.
TEST(UserFolders, SettingsBesideTheExecutableOnlyInABuildTree) {
  QTemporaryDir config;
  ScopedEnv env("XDG_CONFIG_HOME", config.path().toUtf8());
  QTemporaryDir tree;
  ASSERT_TRUE(QDir(tree.path()).mkpath(QStringLiteral("bin")));
  const QString bin = tree.filePath(QStringLiteral("bin"));
  EXPECT_EQ(SettingsFolderOf(bin), config.filePath(QStringLiteral("notarium"))) << "an installed program's folder";
  QFile cache(tree.filePath(QStringLiteral("CMakeCache.txt")));
  ASSERT_TRUE(cache.open(QIODevice::WriteOnly));
  cache.close();
  EXPECT_EQ(SettingsFolderOf(bin), bin) << "the build tree's";
  EXPECT_EQ(SettingsFolderOf(QStringLiteral("/usr/bin")), config.filePath(QStringLiteral("notarium")));
}

}  // namespace
