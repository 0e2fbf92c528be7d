// A notebook or settings file that is a symbolic link someone else could have
// put in the program's way (here: the user's own link in a folder anybody may
// write to, where another user could swap it at any moment) is refused in the
// window's language, and nothing is written through it.
#include "MainWindowFixture.h"

#include <QFile>

#include <sys/stat.h>

namespace {

class ForeignLink : public MainWindowFixture, public ::testing::WithParamInterface<int> {
protected:
  void Prepare() override {
    CreateNotebook(elsewhere.filePath(QStringLiteral("real.mdb")));
    notebookBytes = Bytes(elsewhere.filePath(QStringLiteral("real.mdb")));
    ASSERT_TRUE(QFile::link(elsewhere.filePath(QStringLiteral("real.mdb")), QStringLiteral("db.mdb")));
    WriteFile(QStringLiteral("opt.ini"),
              "[Form1.rsPropSaver1]\r\nEdit2.Text=\"" + QByteArray::number(GetParam()) + "\"\r\n");
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0777), 0);
  }
  void TearDown() override {
    MainWindowFixture::TearDown();
    ::chmod(QFile::encodeName(folder.path()).constData(), 0700);
  }
  static QByteArray Bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  QString Expected() const {
    return GetParam() == kEnglish ? QStringLiteral("is a symbolic link that another user could have put there, so")
                                  : QStringLiteral("je simbolička veza koju je mogao postaviti drugi korisnik");
  }

  QTemporaryDir elsewhere;
  QByteArray notebookBytes;
};

TEST_P(ForeignLink, NeitherTheNotebookNorTheSettingsAreWrittenThroughIt) {
  EXPECT_TRUE(host.Errors().empty()) << "told once the window is active, in its language";
  Form1->FormActivate(Form1);
  Form1->FormActivate(Form1);
  std::vector<QString> errors = host.Errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].contains(Expected())) << errors[0].toStdString();
  EXPECT_TRUE(errors[0].contains(QDir(folder.path()).filePath(QStringLiteral("db.mdb")))) << errors[0].toStdString();
  EXPECT_FALSE(Form1->ADOConnection1->Connected());
  EXPECT_EQ(Bytes(elsewhere.filePath(QStringLiteral("real.mdb"))), notebookBytes);

  // The settings file is made a link to a file of the user's: the close says so and leaves that file alone.
  const QString victim = elsewhere.filePath(QStringLiteral("victim.txt"));
  {
    QFile f(victim);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("mine\n");
  }
  ASSERT_TRUE(QFile::remove(QStringLiteral("opt.ini")));
  ASSERT_TRUE(QFile::link(victim, QStringLiteral("opt.ini")));
  host.Clear();
  CloseWindow();
  errors = host.Errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].contains(Expected())) << errors[0].toStdString();
  EXPECT_TRUE(errors[0].contains(QStringLiteral("opt.ini"))) << errors[0].toStdString();
  EXPECT_EQ(Bytes(victim), QByteArray("mine\n"));
  EXPECT_TRUE(QFileInfo(QStringLiteral("opt.ini")).isSymLink());
}

INSTANTIATE_TEST_SUITE_P(Languages, ForeignLink, ::testing::Values(kSerbian, kEnglish));

}  // namespace
