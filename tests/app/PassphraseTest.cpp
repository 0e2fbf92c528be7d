// A notebook locked with its user's own passphrase: the main window asks for
// it in the interface's language before it opens its lists, says when one is
// wrong and asks again, and opens without data on Cancel; the passphrase is
// written nowhere.
#include "MainWindowFixture.h"
#include "app/Messages.h"
#include "dialogs/Sinhronizacija.h"
#include "store/engine/Passphrase.h"
#include "store/sync/SyncFolder.h"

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

// The sync folder's key comes from the passphrase, asked again when a folder is chosen (the window keeps only the
// notebook's key): a wrong one is refused and leaves the folder untouched, the right one makes a folder that only
// the passphrase opens, never one that the program's password opens.
TEST_F(PassphraseWindow, AFolderChosenForSyncIsLockedWithThePassphrase) {
  host.AnswerInput(true, kPassphrase);
  Activate(1);
  ASSERT_TRUE(Form1->ADOConnection1->Connected());
  const QString shared = QDir(folder.path()).filePath(QStringLiteral("shared"));
  ASSERT_TRUE(QDir().mkpath(shared));
  const auto choose = [&](const QString& passphrase) {
    host.Clear();
    host.AnswerFolder(shared);
    host.AnswerInput(true, passphrase);
    Open<TSinhronizacija>(&TForm1::Sinhronizacija1Click, [](TSinhronizacija& d) {
      d.Button1Click(&d);
      d.Close();
    });
  };
  choose(QStringLiteral("tajna sifra z"));
  ASSERT_EQ(host.ShownOf(ShownBox::Password).size(), 1u);
  EXPECT_EQ(host.ShownOf(ShownBox::Password)[0].text, NoteText(TNote::PassphraseAsked, 1).arg(Path()));
  ASSERT_EQ(host.ShownOf(ShownBox::Notice).size(), 1u);
  EXPECT_EQ(host.ShownOf(ShownBox::Notice)[0].text, NoteText(TNote::PassphraseWrong, 1));
  EXPECT_FALSE(Form1->Syncing());
  EXPECT_TRUE(QDir(shared).isEmpty()) << "no key file made with the wrong passphrase";

  choose(kPassphrase);
  EXPECT_TRUE(host.ShownOf(ShownBox::Notice).empty());
  EXPECT_TRUE(Form1->Syncing());
  EXPECT_NO_THROW(TSyncFolder::Join(shared, TNotebookKey::Passphrase(kPassphrase)));
  try {
    TSyncFolder::Join(shared, TNotebookKey());
    ADD_FAILURE() << "the program's password opens the folder";
  } catch (const ESyncFolderError& e) {
    EXPECT_EQ(e.Fault, TSyncFolderFault::WrongKey);
  }
}
