// The search page's search of every category: the check box beside the search
// field, the entries it finds in all categories, the header naming each one's
// category, and the commands acting on the entry shown.
#include "MainWindowFixture.h"
#include "store/engine/ListStatements.h"
#include "store/engine/SearchCopy.h"

#include <QScopeGuard>

#include <sqlite3.h>

namespace {

// The same title in two categories, and a text typed without its diacritics that finds entries of three.
const std::vector<SeedEntry> kEntries = {
    {"Recepti", "Čorba", "Šargarepa, krompir i celer.", false},
    {"Recepti", "Sarma", "Kupus.", true},
    {"Posao", "Čorba", "Ručak sa šefom.", false},
    {"Posao", "Sastanak", "Sargarepa na stolu.", false},
    {"Jedan", "Jedini", "Sam, sa šargarepama.", false},
};

class EveryCategory : public MainWindowFixture {
protected:
  std::vector<SeedEntry> Seed() const override { return kEntries; }

  // The category the header names: the entry's own while the list shows every category.
  QString HeaderCategory() const {
    EXPECT_NE(Form1->DBText2->Visible(), Form1->Label7->Visible()) << "one category line shows";
    return Form1->Label7->Visible() ? Form1->Label7->Caption() : Form1->DBText2->Caption();
  }
  // Moves the list to the entry of `title` in `category`.
  void GoTo(const QString& title, const QString& category) {
    for (Form1->naslov->First(); !Form1->naslov->Eof(); Form1->naslov->Next())
      if (Form1->DBEdit3->Text() == title && HeaderCategory() == category) return;
    FAIL() << "no " << title.toStdString() << " of " << category.toStdString();
  }
  // The categories of the entries of a title, as the notebook holds them now.
  static QStringList StoredCategories(const QString& title, const QString& where = QString()) {
    TSqlDatabase db(QStringLiteral("db.mdb"), kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
    TSqlStatement q = db.Prepare(QStringLiteral("SELECT k.Category FROM notes n JOIN kategorije k ON k.ID = n.Cat_id "
                                                "WHERE n.Title = ? %1 ORDER BY k.Category")
                                     .arg(where));
    q.Bind(1, title);
    QStringList categories;
    while (q.Step()) categories << q.Column(0).toString();
    return categories;
  }
};

}  // namespace

TEST_F(EveryCategory, UncheckedAtFirstAndNamedInBothLanguages) {
  EXPECT_FALSE(Form1->CheckBox1->Checked());
  EXPECT_FALSE(Form1->Label7->Visible());
  for (const auto& [language, name] : {std::pair{2, "In all categories"}, std::pair{1, "U svim kategorijama"}}) {
    Form1->Edit2->SetText(QString::number(language));
    Form1->FormActivate(nullptr);
    EXPECT_EQ(Form1->CheckBox1->Widget()->accessibleName(), QString::fromUtf8(name));
  }
}

// Checked, a search needs no category: it lists the entries of every category that hold the text, by title, each
// named by its own category in the header as the user moves through them.
TEST_F(EveryCategory, FindsInEveryCategoryAndTheHeaderNamesEachEntrysCategory) {
  Form1->CheckBox1->SetChecked(true);
  Search(QStringLiteral("sargarepa"));
  EXPECT_TRUE(host.Shown().empty()) << "no category needs to be chosen";
  EXPECT_EQ(Titles(Form1->naslov),
            QStringList({QStringLiteral("Čorba"), QStringLiteral("Jedini"), QStringLiteral("Sastanak")}));
  EXPECT_FALSE(Form1->DBText2->Visible());
  EXPECT_EQ(HeaderCategory(), QStringLiteral("Recepti"));
  Form1->DBNavigator1->BtnClick(nbNext);
  EXPECT_EQ(HeaderCategory(), QStringLiteral("Jedan"));
  Form1->DBNavigator1->BtnClick(nbLast);
  EXPECT_EQ(HeaderCategory(), QStringLiteral("Posao"));
  EXPECT_EQ(Form1->DBMemo1->Text(), QStringLiteral("Sargarepa na stolu."));

  Search(QStringLiteral("nema toga"));
  EXPECT_TRUE(Titles(Form1->naslov).isEmpty());
  EXPECT_TRUE(HeaderCategory().isEmpty());
}

// Of two entries of the same title in two categories, each command changes the one the list shows, and only that.
TEST_F(EveryCategory, CommandsActOnTheEntryShown) {
  Choose(Form1->DBLookupComboBox1, QStringLiteral("Recepti"));
  Form1->CheckBox1->SetChecked(true);
  Search(QString::fromUtf8("čorba"));
  ASSERT_EQ(Titles(Form1->naslov), QStringList({QStringLiteral("Čorba"), QStringLiteral("Čorba")}));
  GoTo(QStringLiteral("Čorba"), QStringLiteral("Posao"));

  host.Answer(mrYes);
  Form1->SpeedButton1Click(nullptr);
  EXPECT_EQ(StoredCategories(QStringLiteral("Čorba"), QStringLiteral("AND n.Favorite = 1")),
            QStringList({QStringLiteral("Posao")}));
  host.AnswerInput(true, QStringLiteral("Čorba za šefa"));
  Form1->SpeedButton4Click(nullptr);
  EXPECT_EQ(StoredCategories(QStringLiteral("Čorba za šefa")), QStringList({QStringLiteral("Posao")}));
  EXPECT_EQ(HeaderCategory(), QStringLiteral("Posao")) << "the renamed entry stays current";
  host.Answer(mrYes);
  Form1->SpeedButton2Click(nullptr);
  EXPECT_TRUE(StoredCategories(QStringLiteral("Čorba za šefa")).isEmpty());
  EXPECT_EQ(StoredCategories(QStringLiteral("Čorba")), QStringList({QStringLiteral("Recepti")}));
  EXPECT_TRUE(host.Errors().empty());
}

// The box runs the search the list shows again over what it now says; choosing a category lists that category.
TEST_F(EveryCategory, TheBoxRunsTheShownSearchAgain) {
  Choose(Form1->DBLookupComboBox1, QStringLiteral("Posao"));
  Search(QStringLiteral("sargarepa"));
  EXPECT_EQ(Titles(Form1->naslov), QStringList({QStringLiteral("Sastanak")}));
  EXPECT_EQ(HeaderCategory(), QStringLiteral("Posao"));
  Form1->CheckBox1->SetChecked(true);
  EXPECT_EQ(Titles(Form1->naslov).size(), 3);
  EXPECT_EQ(HeaderCategory(), QStringLiteral("Recepti"));
  Form1->CheckBox1->SetChecked(false);
  EXPECT_EQ(Titles(Form1->naslov), QStringList({QStringLiteral("Sastanak")}));
  EXPECT_EQ(HeaderCategory(), QStringLiteral("Posao"));

  Form1->CheckBox1->SetChecked(true);
  Choose(Form1->DBLookupComboBox1, QStringLiteral("Recepti"));
  EXPECT_EQ(Titles(Form1->naslov), QStringList({QStringLiteral("Čorba"), QStringLiteral("Sarma")}));
  EXPECT_EQ(HeaderCategory(), QStringLiteral("Recepti"));
  // A browse is no search: the box leaves it as it is.
  Form1->CheckBox1->SetChecked(false);
  EXPECT_EQ(Titles(Form1->naslov).size(), 2);
}

// Once the whole notebook's copy is read, the window's search of every category is answered from memory: its
// connection runs no statement with LIKE, and the status line has nothing to say.
TEST_F(EveryCategory, AnsweredFromMemoryOnceTheCopyIsRead) {
  Form1->CheckBox1->SetChecked(true);
  TSearchCopies* copies = Form1->ADOConnection1->SearchCopies();
  ASSERT_NE(copies, nullptr);
  ASSERT_TRUE(copies->WaitUntilRead(kEveryCategory)) << "read from the moment the box is checked";
  QStringList ran;
  sqlite3* db = Form1->ADOConnection1->Database().Handle();
  const auto trace = [](unsigned, void* seen, void*, void* sql) {
    static_cast<QStringList*>(seen)->push_back(QString::fromUtf8(static_cast<const char*>(sql)));
    return 0;
  };
  sqlite3_trace_v2(db, SQLITE_TRACE_STMT, trace, &ran);
  const auto untraced = qScopeGuard([db] { sqlite3_trace_v2(db, 0, nullptr, nullptr); });
  Search(QStringLiteral("SARGAREPA"));
  EXPECT_EQ(Titles(Form1->naslov).size(), 3);
  EXPECT_TRUE(ran.filter(QStringLiteral(" like "), Qt::CaseInsensitive).isEmpty()) << ran.join(u'\n').toStdString();
  EXPECT_TRUE(Form1->StatusBar1->SimpleText().isEmpty());
}

// A category deleted while the list shows every category takes its entries out of the list, which stays.
TEST_F(EveryCategory, ACategoryGoneLeavesTheList) {
  Form1->CheckBox1->SetChecked(true);
  Search(QStringLiteral("sargarepa"));
  ASSERT_EQ(Titles(Form1->naslov).size(), 3);
  Form1->ADOConnection1->Database().Exec(QStringLiteral("DELETE FROM kategorije WHERE Category = 'Jedan'"));
  Form1->CategoriesChanged();
  EXPECT_EQ(Titles(Form1->naslov), QStringList({QStringLiteral("Čorba"), QStringLiteral("Sastanak")}));
  EXPECT_TRUE(host.Errors().empty());
}

// A delete undone while the list shows every category brings the entry back into that list, still a search of every
// category with its marks, not the entry's own category.
TEST_F(EveryCategory, AnUndoneDeleteComesBackIntoTheListOfEveryCategory) {
  Form1->CheckBox1->SetChecked(true);
  Search(QStringLiteral("sargarepa"));
  GoTo(QStringLiteral("Sastanak"), QStringLiteral("Posao"));
  host.Answer(mrYes);
  AsUser([] { Form1->SpeedButton2Click(nullptr); });
  ASSERT_EQ(Titles(Form1->naslov), QStringList({QStringLiteral("Čorba"), QStringLiteral("Jedini")}));
  AsUser([] { Form1->Ponisti1Click(nullptr); });
  EXPECT_TRUE(host.Errors().empty());
  EXPECT_EQ(Titles(Form1->naslov),
            QStringList({QStringLiteral("Čorba"), QStringLiteral("Jedini"), QStringLiteral("Sastanak")}));
  EXPECT_EQ(Form1->DBEdit3->Text(), QStringLiteral("Sastanak"));
  EXPECT_EQ(HeaderCategory(), QStringLiteral("Posao"));
  const std::optional<TCategoryStatement> shown = ReadCategoryStatement(Form1->naslov->SQL()->Text());
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(shown->category, kEveryCategory);
  EXPECT_EQ(shown->searched, QStringLiteral("sargarepa"));
}
