// The command line: a notebook named on it is the one the window opens, and a
// wrong start says how the program is started and ends with 2.
#include "MainWindowFixture.h"
#include "TestHelper.h"
#include "app/Startup.h"
#include "store/datasets/ADODB.h"

#include <QProcess>

namespace {

using TAction = TStartRequest::TAction;

TEST(CommandLine, ArgumentsAsked) {
  const struct {
    QStringList arguments;
    TAction action;
    bool userNotebook;
    const char* notebook;
  } rows[] = {
      {{}, TAction::Run, false, ""},
      {{QStringLiteral("notes.mdb")}, TAction::Run, false, "notes.mdb"},
      {{QStringLiteral("/tmp/Bilježnice/db.mdb")}, TAction::Run, false, "/tmp/Bilježnice/db.mdb"},
      {{QStringLiteral("--"), QStringLiteral("-crtica.mdb")}, TAction::Run, false, "-crtica.mdb"},
      {{QStringLiteral("--user-notebook")}, TAction::Run, true, ""},
      // The toolkit's own options, with their values, are the toolkit's.
      {{QStringLiteral("-platform"), QStringLiteral("xcb"), QStringLiteral("notes.mdb")},
       TAction::Run,
       false,
       "notes.mdb"},
      {{QStringLiteral("--style=Fusion"), QStringLiteral("-reverse")}, TAction::Run, false, ""},
      {{QStringLiteral("--help"), QStringLiteral("--bogus")}, TAction::Help, false, ""},
      {{QStringLiteral("--version")}, TAction::Version, false, ""},
      {{QStringLiteral("--bogus")}, TAction::WrongUse, false, ""},
      {{QStringLiteral("-x")}, TAction::WrongUse, false, ""},
      {{QStringLiteral("-")}, TAction::WrongUse, false, ""},
      {{QStringLiteral("notes.mdb"), QStringLiteral("--bogus")}, TAction::WrongUse, false, ""},
      {{QStringLiteral("a.mdb"), QStringLiteral("b.mdb")}, TAction::WrongUse, false, ""},
      {{QStringLiteral("--user-notebook"), QStringLiteral("a.mdb")}, TAction::WrongUse, false, ""},
      {{QStringLiteral("-style")}, TAction::WrongUse, false, ""},
  };
  for (const auto& r : rows) {
    const QString line = r.arguments.join(QLatin1Char(' '));
    const TStartRequest request = ParseCommandLine(r.arguments);
    EXPECT_EQ(request.action, r.action) << line.toStdString();
    if (r.action == TAction::WrongUse) {
      EXPECT_FALSE(request.problem.isEmpty()) << line.toStdString();
      continue;
    }
    EXPECT_EQ(request.userNotebook, r.userNotebook) << line.toStdString();
    EXPECT_EQ(request.notebook, QString::fromUtf8(r.notebook)) << line.toStdString();
  }
}

// The real program, without a display: a wrong start prints what is wrong and
// the usage on the standard error, ends with 2, and makes nothing.
TEST(CommandLine, AnUnknownOptionPrintsTheUsageAndEndsWithTwo) {
  QTemporaryDir folder;
  for (const QStringList& arguments :
       {QStringList{QStringLiteral("--bogus")}, QStringList{QStringLiteral("a.mdb"), QStringLiteral("b.mdb")}}) {
    const std::string line = arguments.join(QLatin1Char(' ')).toStdString();
    QProcess p;
    StartWithoutADisplay(p, QStringLiteral(NOTARIUM_EXE), folder.path(), arguments);
    ASSERT_TRUE(p.waitForFinished(30000)) << line;
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << line;
    EXPECT_EQ(p.exitCode(), 2) << line;
    const QByteArray error = p.readAllStandardError();
    EXPECT_TRUE(error.contains("usage: notarium")) << line << ": " << error.constData();
    EXPECT_TRUE(error.contains(arguments.last().toUtf8())) << line << ": says what is wrong";
    EXPECT_TRUE(p.readAllStandardOutput().isEmpty()) << line;
    EXPECT_TRUE(QDir(folder.path()).isEmpty()) << line << ": nothing is made";
  }
}

// A notebook named on the command line, away from the working directory,
// which has none: the window opens that one, as a start in its folder opens
// db.mdb there.
class StartOnANamedNotebook : public MainWindowFixture {
protected:
  void Prepare() override {
    MakeNotebook({{"Recepti", "Ćevapi", "Meso.", true}, {"Posao", "Sastanak", "U devet.", false}});
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("Bilježnice/stara")));
    ASSERT_TRUE(QFile::rename(QStringLiteral("db.mdb"), QStringLiteral("Bilježnice/kuhinja.mdb")));
    ASSERT_TRUE(QFile::copy(QStringLiteral("Bilježnice/kuhinja.mdb"), QStringLiteral("Bilježnice/stara/db.mdb")));
    ApplyStartRequest(ParseCommandLine({Argument()}));
  }
  void TearDown() override {
    MainWindowFixture::TearDown();
    SetStartNotebook(QString());
  }
  virtual QString Argument() const { return QStringLiteral("Bilježnice/kuhinja.mdb"); }
};

TEST_F(StartOnANamedNotebook, TheWindowOpensTheNamedNotebook) {
  ASSERT_FALSE(QFileInfo::exists(QStringLiteral("db.mdb")));
  Form1->FormActivate(Form1);
  EXPECT_TRUE(host.ShownOf(ShownBox::Message).empty()) << "no offer to make a notebook";
  EXPECT_TRUE(Form1->ADOConnection1->Connected());
  EXPECT_EQ(Form1->ADOConnection1->FileName(), QDir(folder.path()).filePath(QStringLiteral("Bilježnice/kuhinja.mdb")));
  EXPECT_EQ(Form1->ADOTable1->RecordCount(), 2);
  Choose(Form1->DBLookupComboBox1, QStringLiteral("Posao"));
  EXPECT_EQ(Titles(Form1->naslov), QStringList{QStringLiteral("Sastanak")});
  // A language switch finds the connection string it gave and keeps the notebook.
  for (const char* language : {"2", "1"}) {
    Form1->Edit2->SetText(QString::fromLatin1(language));
    Form1->FormActivate(Form1);
    EXPECT_TRUE(Form1->ADOConnection1->Connected()) << language;
    EXPECT_EQ(Form1->ADOConnection1->FileName(),
              QDir(folder.path()).filePath(QStringLiteral("Bilježnice/kuhinja.mdb")));
  }
  EXPECT_FALSE(QFileInfo::exists(QStringLiteral("db.mdb"))) << "nothing made in the working directory";
  EXPECT_TRUE(host.Errors().empty()) << (host.Errors().empty() ? "" : host.Errors()[0].toStdString());
}

// A folder named stands for the notebook in it.
class StartOnANamedFolder : public StartOnANamedNotebook {
protected:
  QString Argument() const override { return QStringLiteral("Bilježnice/stara"); }
};

TEST_F(StartOnANamedFolder, TheWindowOpensTheFoldersNotebook) {
  Form1->FormActivate(Form1);
  EXPECT_TRUE(host.ShownOf(ShownBox::Message).empty());
  EXPECT_EQ(Form1->ADOConnection1->FileName(), QDir(folder.path()).filePath(QStringLiteral("Bilježnice/stara/db.mdb")));
  EXPECT_EQ(Form1->ADOTable1->RecordCount(), 2);
}

// A notebook named that is not there is offered to be made there, under its
// own name.
class StartOnAMissingNotebook : public StartOnANamedNotebook {
protected:
  QString Argument() const override { return QStringLiteral("Bilježnice/nova.mdb"); }
};

TEST_F(StartOnAMissingNotebook, TheOfferNamesItAndMakesItThere) {
  host.Answer(mrYes);
  Form1->FormActivate(Form1);
  const auto boxes = host.ShownOf(ShownBox::Message);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("nova.mdb"))) << boxes[0].text.toStdString();
  EXPECT_TRUE(Form1->ADOConnection1->Connected());
  EXPECT_TRUE(QFileInfo::exists(QStringLiteral("Bilježnice/nova.mdb")));
  EXPECT_FALSE(QFileInfo::exists(QStringLiteral("db.mdb")));
}

}  // namespace
