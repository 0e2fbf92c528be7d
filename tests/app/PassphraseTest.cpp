// A notebook locked with its user's own passphrase: the main window asks for
// it in the interface's language before it opens its lists, says when one is
// wrong and asks again, and opens without data on Cancel; the passphrase is
// written nowhere.
#include "MainWindowFixture.h"
#include "app/Messages.h"
#include "store/engine/Passphrase.h"

#include <QDirIterator>

namespace {

const QString kPassphrase = QString::fromUtf8("tajna šifra ž");

class PassphraseWindow : public MainWindowFixture {
protected:
  void Prepare() override {
    MakeNotebook({{"Recepti", "Ćevapi", "Meso, luk i lepinja.", true}, {"Posao", "Sastanak", "U devet.", false}});
    ChangeNotebookKey(QStringLiteral("db.mdb"), TNotebookKey(), TNotebookKey::Passphrase(kPassphrase));
  }
  // The window's first activation, in `language`.
  void Activate(int language) {
    Form1->Edit2->SetText(QString::number(language));
    AsUser([] { Form1->FormActivate(Form1); });
  }
  QString Path() const { return QDir::toNativeSeparators(QDir(folder.path()).filePath(QStringLiteral("db.mdb"))); }
};

}  // namespace

TEST_F(PassphraseWindow, AskedInTheActiveLanguageRefusedWhenWrongOpenedWhenRight) {
  for (const int language : {1, 2}) {
    SCOPED_TRACE(language);
    host.AnswerInput(true, QStringLiteral("tajna sifra z"));
    host.AnswerInput(true, QString());
    host.AnswerInput(true, kPassphrase);
    Activate(language);
    const std::vector<ShownBox> asked = host.ShownOf(ShownBox::Password);
    ASSERT_EQ(asked.size(), 3u);
    const QString prompt = NoteText(TNote::PassphraseAsked, language).arg(Path());
    EXPECT_EQ(asked[0].text, prompt);
    EXPECT_EQ(asked[0].caption, NoteText(TNote::PassphraseCaption, language));
    EXPECT_EQ(asked[0].value, QString()) << "the field starts empty";
    for (const size_t again : {1u, 2u})
      EXPECT_EQ(asked[again].text, NoteText(TNote::PassphraseWrong, language) + QStringLiteral("\n\n") + prompt);
    EXPECT_TRUE(host.Errors().empty()) << host.Errors().front().toStdString();
    ASSERT_TRUE(Form1->ADOConnection1->Connected());
    EXPECT_EQ(Form1->ADOTable1->RecordCount(), 2) << "the categories are listed";
    // Once open, a search of a category finds its entries (its copy in memory is read with the same key).
    Choose(Form1->DBLookupComboBox1, QStringLiteral("Recepti"));
    Form1->Edit1->SetText(QStringLiteral("luk"));
    AsUser([] { Form1->Button1Click(Form1->Button1); });
    EXPECT_EQ(Titles(Form1->naslov), QStringList{QString::fromUtf8("Ćevapi")});
    Restart();
  }
}

TEST_F(PassphraseWindow, CancelOpensTheWindowWithoutData) {
  Activate(2);
  EXPECT_EQ(host.ShownOf(ShownBox::Password).size(), 1u);
  EXPECT_FALSE(Form1->ADOConnection1->Connected());
  EXPECT_FALSE(Form1->ADOTable1->Active());
  EXPECT_TRUE(host.Errors().empty());
  Activate(2);
  EXPECT_EQ(host.ShownOf(ShownBox::Password).size(), 1u) << "asked once a start";
}

// Neither the settings nor any other file the window writes holds the passphrase, in any encoding.
TEST_F(PassphraseWindow, ThePassphraseIsWrittenNowhere) {
  host.AnswerInput(true, kPassphrase);
  Activate(1);
  ASSERT_TRUE(Form1->ADOConnection1->Connected());
  CloseWindow();
  int files = 0;
  for (QDirIterator it(folder.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
    QFile f(it.next());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    ++files;
    for (const QByteArray& form :
         {kPassphrase.toUtf8(), kPassphrase.toLatin1(),
          QByteArray(reinterpret_cast<const char*>(kPassphrase.utf16()), kPassphrase.size() * 2)})
      EXPECT_FALSE(bytes.contains(form)) << f.fileName().toStdString();
  }
  EXPECT_GE(files, 2) << "the notebook and the settings";
}
