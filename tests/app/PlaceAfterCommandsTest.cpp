// After a command, whatever the answer, both pages stay on the entry the
// user was on, or on its neighbour once that entry has left the list.
#include "MainWindowFixture.h"
#include "dialogs/EditovanjeZapisa.h"
#include "dialogs/NoviUnos.h"

#include <QTableView>

#include <ostream>

namespace {

// Declared first because CommandRow's run pointer takes this fixture, which CommandRow must
// precede.
class PlaceAfterCommands;

// One command: how to run it, how many question boxes it must show, and the title each page must
// show afterwards.
struct CommandRow {
  const char* command;
  void (*run)(PlaceAfterCommands&);
  size_t questions;        // asked, each answered as the row says
  const char* search;      // the search page's current entry afterwards
  const char* favourites;  // the favourites page's
};

// Lets the test framework name a failing row by its command instead of dumping its bytes.
void PrintTo(const CommandRow& row, std::ostream* out) { *out << row.command; }

// Host is public so that the rows' free lambdas, which are not members, can queue answers on the
// protected host.
class PlaceAfterCommands : public MainWindowFixture, public ::testing::WithParamInterface<CommandRow> {
public:
  TestModalHost& Host() { return host; }
  // The save question from Button1Click gets answer; Yes ends the modal loop after one question,
  // while No leaves the dialog open and Close asks again, answered by closeAnswer, so those rows
  // expect two questions.
  void EditBody(int answer, int closeAnswer) {
    Open<TEditovanjeZapisa>(&TForm1::Editujzapis1Click, [&](TEditovanjeZapisa& d) {
      d.Memo1->SetText(QStringLiteral("Sir, jaja i kajmak."));
      d.Memo1->SetModified(true);
      host.Answer(answer);
      d.Button1Click(nullptr);
      if (d.ModalLoopDone()) return;
      host.Answer(closeAnswer);
      d.Close();
    });
  }
  // The entry is marked favourite so it lands on both pages, and Memo1 is set unmodified before
  // Close so closing asks nothing; one question for Yes or No.
  void NewEntry(int answer) {
    Open<TNoviUnos>(&TForm1::Noviunos1Click, [&](TNoviUnos& d) {
      Choose(d.DBLookupComboBox1, QStringLiteral("Recepti"));
      d.Edit1->SetText(QStringLiteral("Burek"));  // listed before Gibanica on both pages
      d.Memo1->SetText(QStringLiteral("Meso i tijesto."));
      d.CheckBox1->SetChecked(true);
      host.Answer(answer);
      d.Button1Click(nullptr);
      d.Memo1->SetModified(false);
      d.Close();
    });
  }

protected:
  // Gibanica is the fourth of six Recepti entries and the third of the four favourites (Ajvar,
  // Ćevapi, Gibanica, Pita), so deleting it moves both pages to Pita, while taking it off the
  // favourites moves only the favourites page to Pita.
  std::vector<SeedEntry> Seed() const override {
    return {{"Recepti", "Ajvar", "Paprika.", true},  {"Recepti", "Ćevapi", "Meso.", true},
            {"Recepti", "Čorba", "Povrće.", false},  {"Recepti", "Gibanica", "Sir i jaja.", true},
            {"Recepti", "Pita", "Tijesto.", true},   {"Recepti", "Sarma", "Kupus.", false},
            {"Posao", "Sastanak", "U devet.", false}};
  }
};

// Rows that queue no answer expect the places a No leaves. The rename rows expect no question
// because an input box is not counted as a message box.
const CommandRow kRows[] = {
    {"MarkNo", [](PlaceAfterCommands&) { Form1->SpeedButton1Click(nullptr); }, 1, "Gibanica", "Gibanica"},
    {"MarkYes",
     [](PlaceAfterCommands& t) {
       t.Host().Answer(mrYes);
       Form1->SpeedButton1Click(nullptr);
     },
     1, "Gibanica", "Gibanica"},
    {"DeleteNo", [](PlaceAfterCommands&) { Form1->SpeedButton2Click(nullptr); }, 1, "Gibanica", "Gibanica"},
    {"DeleteYes",
     [](PlaceAfterCommands& t) {
       t.Host().Answer(mrYes);
       Form1->SpeedButton2Click(nullptr);
     },
     1, "Pita", "Pita"},
    {"RenameCancel",
     [](PlaceAfterCommands& t) {
       t.Host().AnswerInput(false, QStringLiteral("Gibanica sa sirom"));
       Form1->SpeedButton4Click(nullptr);
     },
     0, "Gibanica", "Gibanica"},
    {"RenameOK",
     [](PlaceAfterCommands& t) {
       t.Host().AnswerInput(true, QStringLiteral("Gibanica sa sirom"));
       Form1->SpeedButton4Click(nullptr);
     },
     0, "Gibanica sa sirom", "Gibanica sa sirom"},
    {"EditSaveNoThenCloseNo", [](PlaceAfterCommands& t) { t.EditBody(mrNo, mrNo); }, 2, "Gibanica", "Gibanica"},
    {"EditSaveYes", [](PlaceAfterCommands& t) { t.EditBody(mrYes, mrNo); }, 1, "Gibanica", "Gibanica"},
    {"EditSaveNoThenCloseYes", [](PlaceAfterCommands& t) { t.EditBody(mrNo, mrYes); }, 2, "Gibanica", "Gibanica"},
    {"RemoveFavouriteNo", [](PlaceAfterCommands&) { Form1->SpeedButton5Click(nullptr); }, 1, "Gibanica", "Gibanica"},
    {"RemoveFavouriteYes",
     [](PlaceAfterCommands& t) {
       t.Host().Answer(mrYes);
       Form1->SpeedButton5Click(nullptr);
     },
     1, "Gibanica", "Pita"},
    {"RefreshFavourites", [](PlaceAfterCommands&) { Form1->Button2Click(nullptr); }, 0, "Gibanica", "Gibanica"},
    {"NewEntryNo", [](PlaceAfterCommands& t) { t.NewEntry(mrNo); }, 1, "Gibanica", "Gibanica"},
    {"NewEntryYes", [](PlaceAfterCommands& t) { t.NewEntry(mrYes); }, 1, "Gibanica", "Gibanica"},
};

// Both pages on Gibanica, neither list's first entry; the command, its
// questions answered as the row says; then both pages are where the row
// says, each list highlighting its current entry.
TEST_P(PlaceAfterCommands, BothPagesStayOnTheEntryTheUserWasOn) {
  const CommandRow& row = GetParam();
  Choose(Form1->DBLookupComboBox1, QStringLiteral("Recepti"));
  Choose(Form1->DBLookupComboBox2, QStringLiteral("Recepti"));
  // Both datasets must be on Gibanica before the command, or a page left on its first entry would
  // pass trivially.
  ASSERT_TRUE(Form1->naslov->Locate(QStringLiteral("Title"), QStringLiteral("Gibanica")));
  ASSERT_TRUE(Form1->ADOQuery1->Locate(QStringLiteral("Title"), QStringLiteral("Gibanica")));
  // The command runs as the user's action, so its boxes go through the scripted host counted
  // below.
  AsUser([this, &row] { row.run(*this); });
  EXPECT_EQ(host.ShownOf(ShownBox::Message).size(), row.questions);
  EXPECT_TRUE(host.Errors().empty()) << (host.Errors().empty() ? "" : host.Errors()[0].toStdString());
  EXPECT_EQ(Form1->DBEdit3->Text().toStdString(), row.search) << "the search page";
  EXPECT_EQ(Form1->DBText1->Caption().toStdString(), row.search) << "its header";
  EXPECT_EQ(Form1->DBEdit4->Text().toStdString(), row.favourites) << "the favourites page";
  EXPECT_EQ(Form1->DBText4->Caption().toStdString(), row.favourites) << "its header";
  // The grid's highlighted row must match the model's current row, not just the data-bound fields.
  for (const TDBGrid* grid : {Form1->DBGrid1, Form1->DBGrid2})
    EXPECT_EQ(grid->View()->currentIndex().row(), grid->Model()->CurrentRow()) << "the list highlights it";
}

// Each row's command becomes the test name, so commands must stay unique and consist of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Commands, PlaceAfterCommands, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<CommandRow>& info) { return info.param.command; });

}  // namespace
