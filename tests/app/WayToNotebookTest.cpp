// A window left without a notebook at the start (the offer to make one
// declined, the passphrase prompt cancelled) is no dead end: the choosers say
// what is true and how to go on, and F9 offers the way again; once the
// notebook is open, the categories dialog opens as usual.
#include "MainWindowFixture.h"
#include "app/Messages.h"
#include "dialogs/Kategorije.h"
#include "store/engine/Passphrase.h"

#include <QComboBox>

namespace {

const QString kPassphrase = QStringLiteral("lozinka");

// F9 as the user presses it; true when the categories dialog opened (it is closed at once).
bool F9OpensTheCategoriesDialog(TestModalHost& host) {
  bool opened = false;
  host.OnModal([&opened](TCustomForm& dialog) {
    opened = dynamic_cast<TKategorije*>(&dialog) != nullptr;
    dialog.Close();
  });
  Dispatch([] { Form1->Novakategorija1Click(nullptr); });  // as the toolkit runs a handler
  return opened;
}

struct Start {
  const char* name;
  bool locked;  // a notebook locked with a passphrase, or none at all
  TNote hint;   // what the choosers say until the way is taken
};

class WayToNotebook : public MainWindowFixture, public ::testing::WithParamInterface<Start> {
protected:
  void Prepare() override {
    if (!GetParam().locked) return;
    MakeNotebook({{"Recepti", "Sarma", "Kupus.", false}});
    ChangeNotebookKey(QStringLiteral("db.mdb"), TNotebookKey(), TNotebookKey::Passphrase(kPassphrase));
  }
};

TEST_P(WayToNotebook, TheChoosersSayWhyAndF9OffersTheWayAgain) {
  for (const int language : {1, 2}) {
    SCOPED_TRACE(language);
    if (language == 2) {
      Restart();
      host.Clear();
    }
    // The first offer is declined: No to making one, Cancel to the passphrase.
    Form1->Edit2->SetText(QString::number(language));
    AsUser([] { Form1->FormActivate(Form1); });
    ASSERT_FALSE(Form1->ADOConnection1->Connected());
    for (TDBLookupComboBox* chooser : {Form1->DBLookupComboBox1, Form1->DBLookupComboBox2})
      EXPECT_EQ(chooser->ComboBox()->placeholderText(), NoteText(GetParam().hint, language));

    // F9 with the offer declined again: still no dialog of disabled buttons.
    host.Clear();
    AsUser([] { Form1->Novakategorija1Click(nullptr); });
    EXPECT_TRUE(host.ShownOf(ShownBox::Modal).empty()) << "the categories dialog opened without a notebook";
    EXPECT_EQ(host.ShownOf(GetParam().locked ? ShownBox::Password : ShownBox::Message).size(), 1u)
        << "F9 offers the way again";
    EXPECT_TRUE(host.Errors().empty());
  }

  // Taken, the notebook opens and so does the dialog.
  host.Clear();
  if (GetParam().locked)
    host.AnswerInput(true, kPassphrase);
  else
    host.Answer(mrYes);
  const bool opened = F9OpensTheCategoriesDialog(host);
  EXPECT_TRUE(Form1->ADOConnection1->Connected());
  EXPECT_TRUE(opened);
  EXPECT_TRUE(host.Errors().empty()) << host.Errors().front().toStdString();
  if (GetParam().locked) {
    EXPECT_TRUE(Form1->DBLookupComboBox1->ComboBox()->placeholderText().isEmpty()) << "its categories are offered";
  } else {
    EXPECT_EQ(Form1->DBLookupComboBox1->ComboBox()->placeholderText(), NoteText(TNote::NoCategories, 2));
  }
}

const Start kStarts[] = {{"NoNotebook", false, TNote::NoNotebookHere}, {"Locked", true, TNote::NotebookLockedHint}};

INSTANTIATE_TEST_SUITE_P(Starts, WayToNotebook, ::testing::ValuesIn(kStarts),
                         [](const ::testing::TestParamInfo<Start>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Another program held the notebook while the window opened: the user is told that it could not be opened (not that
// a change was lost), and F9 opens it once that program has let go.
class BusyAtStart : public MainWindowFixture {
protected:
  void Prepare() override {
    MakeNotebook({{"Recepti", "Sarma", "Kupus.", false}});
    other =
        std::make_unique<TSqlDatabase>(QStringLiteral("db.mdb"), kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
    other->Exec(QStringLiteral("BEGIN EXCLUSIVE"));
  }
  std::unique_ptr<TSqlDatabase> other;
};

TEST_F(BusyAtStart, F9OpensTheNotebookOnceTheOtherProgramLetsGo) {
  Form1->Edit2->SetText(QStringLiteral("2"));
  AsUser([] { Form1->FormActivate(Form1); });
  ASSERT_FALSE(Form1->ADOConnection1->Connected());
  EXPECT_TRUE(host.Errors().empty()) << "a failed save was told: " << host.Errors().front().toStdString();
  const std::vector<ShownBox> told = host.ShownOf(ShownBox::Notice);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].text, NoteText(TNote::BusyAtStart, 2));
  EXPECT_EQ(Form1->DBLookupComboBox1->ComboBox()->placeholderText(), NoteText(TNote::ReopenHint, 2));

  other->Exec(QStringLiteral("COMMIT"));
  other.reset();
  host.Clear();
  const bool opened = F9OpensTheCategoriesDialog(host);
  EXPECT_TRUE(Form1->ADOConnection1->Connected());
  EXPECT_TRUE(opened);
  EXPECT_EQ(Form1->ADOTable1->RecordCount(), 1);
  EXPECT_TRUE(Form1->DBLookupComboBox1->ComboBox()->placeholderText().isEmpty());
}

}  // namespace
