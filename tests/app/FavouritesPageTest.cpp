// The favourites page driven through its handlers on a real notebook, and
// the two pages keeping their choices apart.
#include "MainWindowFixture.h"
#include "app/Messages.h"

namespace {

const std::vector<SeedEntry> kEntries = {
    {"Recepti", "Ćevapi", "Meso, luk i lepinja.", true},    {"Recepti", "Čorba", "Šargarepa i krompir.", false},
    {"Recepti", "Ajvar", "Paprika i patlidžan.", true},     {"Recepti", "Sarma", "Kupus.", true},
    {"Posao", "Sastanak", "U ponedjeljak u devet.", false},
};

class FavouritesPage : public MainWindowFixture {
protected:
  std::vector<SeedEntry> Seed() const override { return kEntries; }
  QString Current() const { return Form1->DBEdit4->Text(); }
};

// Before any category is chosen, the remove button is off and the category line is hidden.
// Choosing Recepti, whose id is 1, runs a statement that keeps only its marked entries, so the
// unmarked Čorba is left out and three remain.
TEST_F(FavouritesPage, ChoosingACategoryListsItsFavourites) {
  EXPECT_FALSE(Form1->SpeedButton5->Enabled());
  EXPECT_FALSE(Form1->DBText6->Visible());
  Choose(Form1->DBLookupComboBox2, QStringLiteral("Recepti"));
  // The text is compared as the window builds it, double space included; trimmed() removes only
  // the ends.
  EXPECT_EQ(Form1->ADOQuery1->SQL()->Text().trimmed(),
            QStringLiteral("select * from notes where Cat_id =1  and Favorite=1 order by Title"));
  const QStringList titles = Titles(Form1->ADOQuery1);
  EXPECT_EQ(titles.size(), 3);
  EXPECT_FALSE(titles.contains(QStringLiteral("Čorba")));
  // The title field follows the list's first row once it runs.
  EXPECT_EQ(Current(), titles[0]);
  EXPECT_TRUE(Form1->SpeedButton5->Enabled());
  EXPECT_TRUE(Form1->DBText6->Visible());
  EXPECT_EQ(Form1->DBText6->Caption(), QStringLiteral("Recepti"));
  EXPECT_FALSE(Form1->DBMemo2->Text().isEmpty());

  // Posao's one entry, Sastanak, is not marked, so the list comes back empty and nothing is left
  // to remove or show.
  Choose(Form1->DBLookupComboBox2, QStringLiteral("Posao"));
  EXPECT_TRUE(Form1->ADOQuery1->IsEmpty()) << "a category without favourites";
  EXPECT_FALSE(Form1->SpeedButton5->Enabled());
  EXPECT_TRUE(Form1->DBMemo2->Text().isEmpty());
}

// Without a chosen category, the refresh only gives the notice and leaves the query closed.
TEST_F(FavouritesPage, RefreshNeedsACategoryAndRunsTheListAgain) {
  Form1->Button2Click(nullptr);
  ASSERT_EQ(host.ShownOf(ShownBox::Notice).size(), 1u);
  EXPECT_EQ(host.ShownOf(ShownBox::Notice)[0].text, QStringLiteral("Odaberite kategoriju"));
  EXPECT_FALSE(Form1->ADOQuery1->Active());
  EXPECT_TRUE(Form1->Button2->Enabled()) << "always enabled";

  Choose(Form1->DBLookupComboBox2, QStringLiteral("Recepti"));
  // Marked elsewhere: the list shows it only once it runs again.
  {
    // A connection of its own changes the file, so the open list keeps its old rows until the
    // refresh runs it again.
    TSqlDatabase db(QStringLiteral("db.mdb"), kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
    db.Exec(QStringLiteral("UPDATE notes SET Favorite = 1 WHERE Title = 'Čorba'"));
  }
  EXPECT_FALSE(Titles(Form1->ADOQuery1).contains(QStringLiteral("Čorba")));
  Form1->Button2Click(nullptr);
  EXPECT_TRUE(Titles(Form1->ADOQuery1).contains(QStringLiteral("Čorba")));
}

TEST_F(FavouritesPage, RemoveAsksAndRunsTheListAgainWhateverTheAnswer) {
  Choose(Form1->DBLookupComboBox2, QStringLiteral("Recepti"));
  const QStringList before = Titles(Form1->ADOQuery1);
  // The user is on the last favourite, so once it is removed the list's new last row becomes
  // current.
  Form1->ADOQuery1->Last();
  const QString last = Current();

  Form1->SpeedButton5Click(nullptr);  // No
  const auto asked = host.ShownOf(ShownBox::Message);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, QStringLiteral("Izbrisati iz favorita?"));
  EXPECT_EQ(asked[0].caption, QStringLiteral("Potvrda"));
  EXPECT_EQ(Titles(Form1->ADOQuery1), before);
  EXPECT_EQ(Current(), last) << "No keeps the favourite the user is on";

  host.Answer(mrYes);
  Form1->SpeedButton5Click(nullptr);
  QStringList after = before;
  after.removeAll(last);
  EXPECT_EQ(Titles(Form1->ADOQuery1), after);
  EXPECT_EQ(Current(), after.last()) << "the last removed, the new last";
  // A removed favourite stays in the notebook, with its Favorite field set to 0.
  EXPECT_EQ(Stored(QStringLiteral("Favorite"), last).toInt(), 0);
  EXPECT_TRUE(host.Errors().empty());
}

// With the table renamed on another connection, the rerun fails. Only one error is shown, with the
// notebook's Serbian text and details naming the table, and the list keeps the rows it had.
TEST_F(FavouritesPage, AFailedRerunIsShownAndTheListKeepsItsRows) {
  Choose(Form1->DBLookupComboBox2, QStringLiteral("Recepti"));
  const QStringList before = Titles(Form1->ADOQuery1);
  {
    TSqlDatabase other(QStringLiteral("db.mdb"), kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
    other.Exec(QStringLiteral("ALTER TABLE notes RENAME TO notes_away"));
  }
  AsUser([] { Form1->SpeedButton5Click(nullptr); });  // No: the list only runs again
  ASSERT_EQ(host.Errors().size(), 1u);
  const ShownBox error = host.ShownOf(ShownBox::Error)[0];
  EXPECT_EQ(error.text, NoteText(TNote::NotebookError, kSerbian));
  EXPECT_TRUE(error.details.contains(QStringLiteral("notes"))) << error.details.toStdString();
  EXPECT_EQ(Titles(Form1->ADOQuery1), before);
  EXPECT_TRUE(Form1->SpeedButton5->Enabled());
}

// The search page's combo box and the favourites page's combo box each set their own list and
// category. DBEdit1 shows 2 for Posao and DBEdit2 shows 1 for Recepti. Choosing Posao on the
// favourites page leaves the search page's four Recepti titles and its header as they were.
TEST_F(FavouritesPage, EachPageKeepsItsOwnChoice) {
  Choose(Form1->DBLookupComboBox1, QStringLiteral("Posao"));
  Choose(Form1->DBLookupComboBox2, QStringLiteral("Recepti"));
  EXPECT_EQ(Form1->DBLookupComboBox1->Text(), QStringLiteral("Posao"));
  EXPECT_EQ(Form1->DBEdit1->Text(), QStringLiteral("2"));
  EXPECT_EQ(Form1->DBText2->Caption(), QStringLiteral("Posao"));
  EXPECT_EQ(Titles(Form1->naslov), QStringList({QStringLiteral("Sastanak")}));

  Choose(Form1->DBLookupComboBox1, QStringLiteral("Recepti"));
  EXPECT_EQ(Form1->DBLookupComboBox2->Text(), QStringLiteral("Recepti"));
  EXPECT_EQ(Form1->DBEdit2->Text(), QStringLiteral("1"));
  EXPECT_EQ(Titles(Form1->ADOQuery1).size(), 3);

  Choose(Form1->DBLookupComboBox2, QStringLiteral("Posao"));
  EXPECT_EQ(Titles(Form1->naslov).size(), 4) << "the search list is untouched";
  EXPECT_EQ(Form1->DBText2->Caption(), QStringLiteral("Recepti"));
}

}  // namespace
