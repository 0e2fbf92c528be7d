// The notebook's file deleted or replaced under the running window: the
// window says which, and saves the notebook its connection still holds to a
// file the user chooses; at the notebook's own path, work goes on with it.
#include "MainWindowFixture.h"
#include "app/Messages.h"

namespace {

class GoneNotebook : public MainWindowFixture {
protected:
  std::vector<SeedEntry> Seed() const override {
    return {{"Recepti", "Ćevapi", "Meso, luk i lepinja.", true},
            {"Recepti", "Sarma", "Kupus.", false},
            {"Posao", "Sastanak", "U ponedjeljak u devet.", false}};
  }
  void SetUp() override {
    MainWindowFixture::SetUp();
    Choose(Form1->DBLookupComboBox1, QStringLiteral("Recepti"));
    // A change stored before the file goes is part of what is saved. A reader
    // holds an older moment of the notebook meanwhile, as a search copy's
    // reader may: the save stays in the window's log, beside the path.
    ToEntry(QStringLiteral("Sarma"));
    {
      TSqlDatabase reader(Notebook(), kNotebookPassword, TSqlDatabase::OpenMode::ReadOnly);
      reader.Exec(QStringLiteral("BEGIN"));
      reader.Prepare(QStringLiteral("SELECT count(*) FROM notes")).Step();
      Rename(QStringLiteral("Sarma s kupusom"));
    }
    ASSERT_TRUE(QFileInfo(Notebook() + QStringLiteral("-wal")).size() > 0);
    ASSERT_TRUE(host.Errors().empty());
    host.Clear();
  }
  QString Path(const QString& name) const { return QDir(folder.path()).filePath(name); }
  QString Notebook() const { return Path(QStringLiteral("db.mdb")); }
  static void ToEntry(const QString& title) {
    ASSERT_TRUE(Form1->naslov->Locate(QStringLiteral("Title"), title)) << title.toStdString();
  }
  void Rename(const QString& title) {
    host.AnswerInput(true, title);
    AsUser([] { Form1->SpeedButton4Click(nullptr); });
  }
  void UseLanguage(int language) {
    Form1->Edit2->SetText(QString::number(language));
    Form1->FormActivate(Form1);
  }
  // Every title a notebook file holds, in order, read on a connection of its own.
  static QStringList TitlesIn(const QString& file) {
    TSqlDatabase db(file, kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
    TSqlStatement q = db.Prepare(QStringLiteral("SELECT Title FROM notes ORDER BY NoteID"));
    QStringList titles;
    while (q.Step()) titles << q.Column(0).toString();
    return titles;
  }
  const QStringList kSaved{QStringLiteral("Ćevapi"), QStringLiteral("Sarma s kupusom"), QStringLiteral("Sastanak")};
};

// Deleted: the message says so, the window's reads still work, and the
// notebook saved back at its own path is the one the window goes on with.
TEST_F(GoneNotebook, SavedAtItsOwnPathTheWindowGoesOnWithIt) {
  ASSERT_TRUE(QFile::remove(Notebook()));
  // Reading goes on from the file the connection holds.
  Choose(Form1->DBLookupComboBox1, QStringLiteral("Posao"));
  Choose(Form1->DBLookupComboBox1, QStringLiteral("Recepti"));
  EXPECT_EQ(Titles(Form1->naslov).size(), 2);
  EXPECT_TRUE(host.Errors().empty());

  ToEntry(QStringLiteral("Sarma s kupusom"));
  host.Answer(mrYes);
  host.AnswerSaveFile(Notebook());
  Rename(QStringLiteral("Sarma"));
  EXPECT_TRUE(host.Errors().empty());
  const auto asked = host.ShownOf(ShownBox::Message);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, NoteText(TNote::GoneDeleted, kSerbian).arg(QDir::toNativeSeparators(Notebook())) +
                               QStringLiteral("\n\n") + NoteText(TNote::SaveOpenNotebook, kSerbian));
  const auto chosen = host.ShownOf(ShownBox::SaveFile);
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0].caption, NoteText(TNote::SaveOpenNotebookCaption, kSerbian));
  EXPECT_EQ(chosen[0].value, Notebook()) << "the notebook's own path is offered while it is free";
  const auto told = host.ShownOf(ShownBox::Notice);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].text, NoteText(TNote::SavedAgain, kSerbian).arg(QDir::toNativeSeparators(Notebook())));
  ASSERT_TRUE(QFile::exists(Notebook()));
  EXPECT_EQ(TitlesIn(Notebook()), kSaved) << "everything saved before, and not the change that failed";

  // The window works on the new file: its list is shown again on the entry the user was on, and the change made
  // again is stored there.
  ASSERT_TRUE(Form1->ADOConnection1->Connected());
  EXPECT_EQ(Titles(Form1->naslov).size(), 2);
  EXPECT_EQ(Form1->naslov->FieldByName(QStringLiteral("Title"))->AsString(), QStringLiteral("Sarma s kupusom"));
  host.Clear();
  Rename(QStringLiteral("Sarma"));
  EXPECT_TRUE(host.Shown().size() == 1 && host.Errors().empty()) << "only the rename's input box";
  EXPECT_TRUE(TitlesIn(Notebook()).contains(QStringLiteral("Sarma")));
}

// Replaced by another file, in English: the copy goes elsewhere, never over
// an existing file, and the notice says where it is and how to use it.
TEST_F(GoneNotebook, ReplacedTheCopyGoesElsewhereAndOverwritesNothing) {
  UseLanguage(kEnglish);
  host.Clear();
  const QString kept = Path(QStringLiteral("kept.mdb"));
  // Another program can put a file at the path only once the window's log there is empty.
  ASSERT_TRUE(Form1->ADOConnection1->Database().EmptyLog());
  ASSERT_TRUE(QFile::rename(Notebook(), kept));
  CreateNotebook(Notebook());  // another, empty notebook in its place
  const QString existing = Path(QStringLiteral("existing.mdb"));
  {
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("mine");
  }
  const QString copy = Path(QStringLiteral("rescued.mdb"));

  ToEntry(QStringLiteral("Ćevapi"));
  host.Answer(mrYes);
  host.AnswerSaveFile(existing);
  host.AnswerSaveFile(copy);
  Rename(QStringLiteral("Pljeskavica"));
  EXPECT_TRUE(host.Errors().empty());
  const auto asked = host.ShownOf(ShownBox::Message);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, NoteText(TNote::GoneReplaced, kEnglish).arg(QDir::toNativeSeparators(Notebook())) +
                               QStringLiteral("\n\n") + NoteText(TNote::SaveOpenNotebook, kEnglish));
  const auto chosen = host.ShownOf(ShownBox::SaveFile);
  ASSERT_EQ(chosen.size(), 2u) << "asked again after the refusal";
  EXPECT_EQ(chosen[0].caption, NoteText(TNote::SaveOpenNotebookCaption, kEnglish));
  const auto told = host.ShownOf(ShownBox::Notice);
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[0].text, NoteText(TNote::CopyExists, kEnglish).arg(QDir::toNativeSeparators(existing)));
  EXPECT_EQ(
      told[1].text,
      NoteText(TNote::CopySaved, kEnglish).arg(QDir::toNativeSeparators(copy), QDir::toNativeSeparators(Notebook())));
  QFile f(existing);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("mine"));
  EXPECT_EQ(TitlesIn(copy), kSaved);
  // The file in its place shares the path of the log of the file the window still has open: it is read once the
  // window has let go.
  EXPECT_THROW(TitlesIn(Notebook()), EDatabaseError) << "read beside the log of another file";
  Form1->ADOConnection1->Close();
  EXPECT_TRUE(TitlesIn(Notebook()).isEmpty()) << "the file in its place is left as it was";
}

// No, and Cancel in the file dialog, leave everything as it is.
TEST_F(GoneNotebook, NoOrCancelLeavesThingsAsTheyAre) {
  ASSERT_TRUE(QFile::remove(Notebook()));
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "Yes, then Cancel" : "No");
    host.Clear();
    ToEntry(QStringLiteral("Ćevapi"));
    host.Answer(yes ? mrYes : mrNo);
    Rename(QStringLiteral("Pljeskavica"));
    EXPECT_EQ(host.ShownOf(ShownBox::Message).size(), 1u);
    EXPECT_EQ(host.ShownOf(ShownBox::SaveFile).size(), yes ? 1u : 0u);
    EXPECT_TRUE(host.ShownOf(ShownBox::Notice).empty());
    EXPECT_TRUE(host.Errors().empty());
    // Nothing but the log of the file the window still has open.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).filter(QStringLiteral(".mdb")),
              (QStringList{QStringLiteral("db.mdb-shm"), QStringLiteral("db.mdb-wal")}));
    EXPECT_TRUE(Form1->ADOConnection1->Connected());
    EXPECT_EQ(Titles(Form1->naslov).size(), 2);
  }
}

}  // namespace
