// The entry a search found shows where the search found it: every place
// marked by the rule that found it, the pane on the first, F3 and Shift+F3
// to the next and the prior; nothing is marked where the list is no search.
#include "MainWindowFixture.h"
#include "app/SearchMarks.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>

namespace {

const char* const kBody = "Šargarepa i ćevapi. Čorba od šargarepe.\nĐak i djak jedu džem, DŽEM i dzem.";

class SearchMarks : public MainWindowFixture {
protected:
  std::vector<SeedEntry> Seed() const override {
    static const std::string longBody = std::string(400, '\n') + "Na kraju: čorba.";
    return {{"Recepti", "Sve", kBody, false},
            {"Recepti", "Dugo", longBody.c_str(), false},
            {"Recepti", "Čorba sa strane", "Ništa.", false}};
  }
  void Search(const QString& text) {
    Form1->Edit1->SetText(text);
    AsUser([] { Form1->Button1Click(Form1->Button1); });
  }
  static QPlainTextEdit* Pane() { return Form1->DBMemo1->Editor(); }
  // The marked texts, in order.
  static QStringList Marked() {
    QStringList marked;
    for (const QTextEdit::ExtraSelection& mark : Pane()->extraSelections()) marked << mark.cursor.selectedText();
    return marked;
  }
  // Where the pane's cursor stands, as the number of the place it is on; -1 elsewhere.
  static int CursorOnPlace() {
    const auto& places = Form1->SearchMarks().Places();
    for (std::size_t i = 0; i < places.size(); ++i)
      if (places[i].start == Pane()->textCursor().position()) return int(i);
    return -1;
  }
};

TEST_F(SearchMarks, MarkEveryPlaceBySearchRule) {
  Choose(Form1->DBLookupComboBox1, QStringLiteral("Recepti"));
  const struct {
    const char* search;
    QStringList marked;
  } rows[] = {
      {"sargarep", {QStringLiteral("Šargarep"), QStringLiteral("šargarep")}},
      {"ŠARGAREP", {QStringLiteral("Šargarep"), QStringLiteral("šargarep")}},
      {"cevapi", {QStringLiteral("ćevapi")}},
      {"ćevapi", {QStringLiteral("ćevapi")}},
      {"corba", {QStringLiteral("Čorba")}},
      {"dj", {QStringLiteral("Đ"), QStringLiteral("dj")}},
      {"đak", {QStringLiteral("Đak")}},
      {"dž", {QStringLiteral("dž"), QStringLiteral("DŽ")}},
      {"DZEM", {QStringLiteral("džem"), QStringLiteral("DŽEM"), QStringLiteral("dzem")}},
      {"Dzem", {QStringLiteral("džem"), QStringLiteral("DŽEM"), QStringLiteral("dzem")}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.search);
    Search(QString::fromUtf8(row.search));
    ASSERT_TRUE(Form1->naslov->Locate(QStringLiteral("Title"), QStringLiteral("Sve")));
    EXPECT_EQ(Marked(), row.marked);
    EXPECT_EQ(CursorOnPlace(), 0) << "the pane stands on the first place";
  }
  EXPECT_TRUE(host.Errors().empty());
}

TEST_F(SearchMarks, F3AndShiftF3WalkThePlacesRound) {
  EXPECT_EQ(Form1->Sljedece1->ShortCut(), 0x72) << "F3";
  EXPECT_EQ(Form1->Prethodno1->ShortCut(), 0x2000 | 0x72) << "Shift+F3";
  Choose(Form1->DBLookupComboBox1, QStringLiteral("Recepti"));
  Search(QStringLiteral("dzem"));
  ASSERT_EQ(Marked().size(), 3);
  const int expected[] = {1, 2, 0};
  for (const int place : expected) {
    Form1->Sljedece1->Click();
    EXPECT_EQ(CursorOnPlace(), place);
    EXPECT_EQ(Form1->SearchMarks().Current(), place);
  }
  Form1->Prethodno1->Click();
  EXPECT_EQ(CursorOnPlace(), 2) << "from the first back round to the last";
  Form1->Prethodno1->Click();
  EXPECT_EQ(CursorOnPlace(), 1);
}

// A place far down the body is scrolled to.
TEST_F(SearchMarks, ThePaneScrollsToTheFirstPlace) {
  Form1->Show();
  Choose(Form1->DBLookupComboBox1, QStringLiteral("Recepti"));
  Search(QStringLiteral("na kraju"));
  ASSERT_EQ(Form1->DBEdit3->Text(), QStringLiteral("Dugo"));
  EXPECT_EQ(Marked(), QStringList{QStringLiteral("Na kraju")});
  EXPECT_GT(Pane()->verticalScrollBar()->value(), 0) << "the pane shows the top of the body";
}

// Moving to another entry marks its places; a list that is no search, or an empty search, marks nothing.
TEST_F(SearchMarks, FollowTheEntryAndOnlyASearch) {
  Choose(Form1->DBLookupComboBox1, QStringLiteral("Recepti"));
  Search(QStringLiteral("corba"));
  ASSERT_EQ(Titles(Form1->naslov),
            QStringList({QStringLiteral("Čorba sa strane"), QStringLiteral("Dugo"), QStringLiteral("Sve")}));
  EXPECT_TRUE(Marked().isEmpty()) << "found by its title alone";
  Form1->naslov->Next();
  EXPECT_EQ(Marked(), QStringList{QStringLiteral("čorba")});
  Form1->naslov->Next();
  EXPECT_EQ(Marked(), QStringList{QStringLiteral("Čorba")});

  Choose(Form1->DBLookupComboBox1, QStringLiteral("Recepti"));
  EXPECT_TRUE(Marked().isEmpty()) << "the whole category is no search";
  Form1->Sljedece1->Click();
  EXPECT_TRUE(Marked().isEmpty());
  Search(QString());
  EXPECT_TRUE(Marked().isEmpty()) << "an empty search found every entry";
}

}  // namespace
