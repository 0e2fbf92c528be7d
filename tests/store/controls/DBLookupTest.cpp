// The lookup lists: the category chooser's drop-down and the categories
// dialog's list, over the categories Posao, Kuća, Kuća, Hobi.
#include "DataControlsFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QListView>
#include <QScrollBar>
#include <QWheelEvent>

#include <functional>

namespace {

class LookupComboTest : public DataControlsTest {
protected:
  void SetUp() override {
    DataControlsTest::SetUp();
    // The dataset is open before the combo is bound, so the list fills as soon as the source is
    // set.
    categories->Open();
    combo = new TDBLookupComboBox(&owner);
    combo->SetKeyField(QStringLiteral("Category"));
    combo->SetListSource(source);
    combo->SetOnCloseUp(Handler("closeup"));
    combo->SetOnClick(Handler("click"));
    ShowAlone(combo, 150, 21);
  }
  // Records the events with what the control and the dataset show then.
  TNotifyEvent Handler(const char* what) {
    TNotifyEvent e;
    e.Name = QString::fromLatin1(what);
    e.Fn = [this, what](TObject*) {
      log << QStringLiteral("%1 %2 %3").arg(QString::fromLatin1(what), combo->Text()).arg(categories->RecNo());
    };
    return e;
  }
  // Reads the combo box's item texts, which mirror the dataset's Category column.
  QStringList Items() const {
    QStringList out;
    for (int i = 0; i < combo->ComboBox()->count(); ++i) out << combo->ComboBox()->itemText(i);
    return out;
  }
  // Clicks item `row` of the open list.
  void ClickItem(int row) {
    QAbstractItemView* view = combo->ComboBox()->view();
    const QRect r = view->visualRect(view->model()->index(row, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
  }

  TDBLookupComboBox* combo = nullptr;
  QStringList log;
};

}  // namespace

// Appends, deletions and reopening all change the items, but none of them sets a choice;
// currentIndex stays -1 throughout.
TEST_F(LookupComboTest, ListsEveryRowAndStartsWithNothingChosen) {
  EXPECT_EQ(Items(), (QStringList{"Posao", "Kuća", "Kuća", "Hobi"}));
  EXPECT_EQ(combo->Text(), QString());
  EXPECT_EQ(combo->ComboBox()->currentText(), QString()) << "the box shows nothing";
  EXPECT_EQ(categories->RecNo(), 1);

  categories->Append();
  Category()->SetAsString(QStringLiteral("Novo"));
  categories->Post();
  EXPECT_EQ(Items(), (QStringList{"Posao", "Kuća", "Kuća", "Hobi", "Novo"}));
  categories->SetRecNo(2);
  categories->Delete();
  EXPECT_EQ(Items(), (QStringList{"Posao", "Kuća", "Hobi", "Novo"}));
  EXPECT_EQ(combo->ComboBox()->currentIndex(), -1) << "row events choose nothing";
  categories->Close();
  EXPECT_EQ(Items(), QStringList());
  categories->Open();
  EXPECT_EQ(combo->ComboBox()->currentIndex(), -1) << "opening again chooses nothing";
  while (!categories->IsEmpty()) categories->Delete();
  categories->Append();
  Category()->SetAsString(QStringLiteral("Prva"));
  categories->Post();
  EXPECT_EQ(Items(), QStringList{"Prva"});
  EXPECT_EQ(combo->ComboBox()->currentIndex(), -1) << "a first row into an empty list chooses nothing";
}

// The pick goes by key value, not by row: the second Kuća at item 2 locates the first Kuća, RecNo
// 2. The click event fires before the close-up, and both fire after the dataset has moved.
TEST_F(LookupComboTest, APickLocatesTheFirstRowOfThatNameThenClosesUp) {
  combo->DropDown();
  ASSERT_TRUE(combo->ListVisible());
  ClickItem(2);  // the second Kuća
  EXPECT_FALSE(combo->ListVisible());
  EXPECT_EQ(log, (QStringList{"click Kuća 2", "closeup Kuća 2"}));
  EXPECT_EQ(combo->Text(), QStringLiteral("Kuća"));
  EXPECT_EQ(combo->ComboBox()->currentText(), QStringLiteral("Kuća"));
  EXPECT_EQ(categories->RecNo(), 2) << "the first row of that name";
}

// SelectItem(3) chooses Hobi. First then moves only the dataset, and the choice is kept.
TEST_F(LookupComboTest, ClosingWithoutAPickClosesUpAndKeepsTheChoice) {
  combo->SelectItem(3);
  log.clear();
  categories->First();
  combo->DropDown();
  // Escape closes the list without a pick. Only the close-up fires, the text stays Hobi, and the
  // dataset does not move.
  QTest::keyClick(combo->ComboBox()->view(), Qt::Key_Escape);
  EXPECT_FALSE(combo->ListVisible());
  EXPECT_EQ(log, QStringList{"closeup Hobi 1"});
  EXPECT_EQ(combo->Text(), QStringLiteral("Hobi"));
  EXPECT_EQ(categories->RecNo(), 1) << "the dataset stays where it was";

  log.clear();
  combo->DropDown();
  // Closing from code without a pick fires the same single close-up.
  combo->CloseUp(false);
  EXPECT_EQ(log, QStringList{"closeup Hobi 1"});
}

TEST_F(LookupComboTest, AKeyInTheClosedBoxIsAPickAndACloseUp) {
  combo->SetFocus();
  // With nothing chosen, Down picks item 0, Posao. A key in the closed box fires both click and
  // close-up, like a pick from the list.
  QTest::keyClick(combo->ComboBox(), Qt::Key_Down);
  EXPECT_EQ(combo->Text(), QStringLiteral("Posao"));
  EXPECT_EQ(log, (QStringList{"click Posao 1", "closeup Posao 1"}));
  log.clear();
  // End picks the last item, Hobi, and locates its row, RecNo 4.
  QTest::keyClick(combo->ComboBox(), Qt::Key_End);
  EXPECT_EQ(combo->Text(), QStringLiteral("Hobi"));
  EXPECT_EQ(categories->RecNo(), 4);
  EXPECT_EQ(log, (QStringList{"click Hobi 4", "closeup Hobi 4"}));
}

// Reopening finds Hobi again and moves the dataset from record 1 back to its row, 4, without
// firing any event.
TEST_F(LookupComboTest, OpeningAgainKeepsAChoiceThatIsStillThere) {
  combo->SelectItem(3);
  log.clear();
  categories->First();
  categories->Close();
  categories->Open();
  EXPECT_EQ(combo->Text(), QStringLiteral("Hobi"));
  EXPECT_EQ(combo->ComboBox()->currentText(), QStringLiteral("Hobi"));
  EXPECT_EQ(categories->RecNo(), 4) << "its row is current again";
  EXPECT_TRUE(log.isEmpty()) << "no close-up";
}

TEST_F(LookupComboTest, OpeningAgainDropsAChoiceWhoseRowIsGone) {
  combo->SelectItem(0);
  log.clear();
  // Deletes record 1, Posao, which is the chosen key.
  categories->Delete();  // Posao, as the categories dialog does
  categories->Close();
  categories->Open();
  // With Posao gone, reopening clears the choice and leaves the dataset on its first row,
  // silently.
  EXPECT_EQ(combo->Text(), QString());
  EXPECT_EQ(combo->ComboBox()->currentIndex(), -1);
  EXPECT_EQ(categories->RecNo(), 1);
  EXPECT_TRUE(log.isEmpty());
}

TEST_F(LookupComboTest, AFailedMoveIsShownAndChoosesNothing) {
  combo->SelectItem(1);
  log.clear();
  categories->Edit();
  Category()->SetAsString(QString(300, QLatin1Char('x')));  // longer than a category may be
  // Moving to Hobi needs the pending edit to be posted. The post fails on the 300-character value,
  // so the choice stays Kuća, but the list still closes up.
  combo->SelectItem(3);
  ASSERT_EQ(host.Errors().size(), 1u);
  EXPECT_EQ(combo->Text(), QStringLiteral("Kuća")) << "the choice before";
  EXPECT_EQ(log, QStringList{"closeup Kuća 2"}) << "the list closed all the same";
  categories->Cancel();
}

namespace {

class LookupListTest : public DataControlsTest {
protected:
  void SetUp() override {
    DataControlsTest::SetUp();
    // Opened before binding, so the list shows all four rows at once.
    categories->Open();
    list = new TDBLookupListBox(&owner);
    list->SetKeyField(QStringLiteral("Category"));
    list->SetListSource(source);
    list->SetOnClick(Counter(clicks));
    ShowAlone(list, 120, 200);
  }
  void ClickRow(int row) {
    QListView* view = list->ListView();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(row, 0)).center());
  }
  TDBLookupListBox* list = nullptr;
  int clicks = 0;
};

}  // namespace

// Unlike the combo, the list moves by row. Clicking the second Kuća makes RecNo 3, not the first
// Kuća's 2.
TEST_F(LookupListTest, AClickMakesThatRowCurrentEvenWithTheSameName) {
  EXPECT_EQ(list->ListView()->model()->rowCount(), 4);
  // Moves made on the dataset alone do not highlight anything before the first click.
  EXPECT_EQ(list->SelectedRow(), -1) << "nothing highlighted before the first click";
  categories->Last();
  EXPECT_EQ(list->SelectedRow(), -1);
  ClickRow(2);
  EXPECT_EQ(categories->RecNo(), 3) << "the clicked Kuća, not the first";
  EXPECT_EQ(list->SelectedRow(), 2);
  EXPECT_EQ(clicks, 1);
  ClickRow(1);
  EXPECT_EQ(categories->RecNo(), 2);
  EXPECT_EQ(list->SelectedRow(), 1);
}

TEST_F(LookupListTest, TheHighlightFollowsTheCurrentRowUntilOpenedAgain) {
  ClickRow(0);
  // After the click, the highlight follows the dataset: the appended Novo is row 4. Up moves to
  // row 3, Hobi, RecNo 4. Deleting Hobi slides Novo into row 3.
  categories->Append();
  Category()->SetAsString(QStringLiteral("Novo"));
  categories->Post();
  EXPECT_EQ(list->SelectedRow(), 4) << "the appended row";
  QTest::keyClick(list->ListView(), Qt::Key_Up);
  EXPECT_EQ(categories->RecNo(), 4);
  EXPECT_EQ(list->SelectedRow(), 3);
  categories->Delete();
  EXPECT_EQ(list->SelectedRow(), 3) << "the row that took its place";
  EXPECT_EQ(list->ListView()->model()->index(3, 0).data().toString(), QStringLiteral("Novo"));
  // Reopening clears the highlight, and Next alone does not bring it back. The Down key moves from
  // RecNo 2 to 3 and highlights row 2.
  categories->Close();
  categories->Open();
  EXPECT_EQ(list->SelectedRow(), -1);
  categories->Next();
  EXPECT_EQ(list->SelectedRow(), -1) << "not before the next click";
  QTest::keyClick(list->ListView(), Qt::Key_Down);
  EXPECT_EQ(categories->RecNo(), 3);
  EXPECT_EQ(list->SelectedRow(), 2);
}

// Every way the list's highlight moves moves the dataset with it, so that a
// command on the current row acts on the row the user sees highlighted; the
// wheel only scrolls.
TEST_F(LookupListTest, EveryMoveOfTheHighlightMovesTheCurrentRow) {
  // Closed while rows are added, then reopened so the list holds 4 plus 20 rows, the last at index
  // 23.
  categories->Close();
  // The number is zero-padded to two digits, from Zadatak 01 up to Zadatak 20.
  for (int i = 1; i <= 20; ++i) AddCategory(QStringLiteral("Zadatak %1").arg(i, 2, 10, QLatin1Char('0')));
  categories->Open();
  ShowAlone(list, 120, 90);  // a few rows at a time: the page keys move by a page
  QListView* view = list->ListView();
  const int last = view->model()->rowCount() - 1;
  ASSERT_EQ(last, 23);
  // Each action is a closure, so the steps table runs them later and in order.
  auto key = [view](Qt::Key k) { return [view, k] { QTest::keyClick(view, k); }; };
  // Sends one wheel event at the viewport centre with a vertical angle delta of dy. -360 is three
  // notches of 120, scrolling down, and the scroll bar value must grow.
  auto wheel = [view](int dy) {
    return [view, dy] {
      const int scrolled = view->verticalScrollBar()->value();
      const QPoint at = view->viewport()->rect().center();
      QWheelEvent event(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, dy), Qt::NoButton, Qt::NoModifier,
                        Qt::NoScrollPhase, false);
      QApplication::sendEvent(view->viewport(), &event);
      EXPECT_GT(view->verticalScrollBar()->value(), scrolled) << "the wheel scrolled";
    };
  };
  const struct {
    const char* what;
    std::function<void()> act;
    // -1 asks only that the row moved by more than one, which is how a page move is checked
    // without fixing the page size.
    int row;  // the row highlighted and current afterwards; -1: any row below the one before
  } steps[] = {
      {"click the first Kuća", [this] { ClickRow(1); }, 1},
      {"End", key(Qt::Key_End), last},
      {"Home", key(Qt::Key_Home), 0},
      {"Page Down", key(Qt::Key_PageDown), -1},
      {"Page Up", key(Qt::Key_PageUp), 0},
      {"Down", key(Qt::Key_Down), 1},
      {"the wheel scrolls down", wheel(-360), 1},
      {"Up", key(Qt::Key_Up), 0},
      {"letters typed", [view] { QTest::keyClicks(view, QStringLiteral("Hob")); }, 3},
  };
  // Holds the previous step's row for the page check. For example, after Home, Page Down must land
  // past row 1.
  int before = -1;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    // Delivers queued events before RecNo is read, so a move the list handles later is counted.
    QApplication::processEvents();
    const int row = categories->RecNo() - 1;
    if (step.row >= 0)
      EXPECT_EQ(row, step.row);
    else
      EXPECT_GT(row, before + 1) << "a page, not a row";
    // After every step, including the wheel, which leaves the row at 1, the highlight is the
    // dataset's current row.
    EXPECT_EQ(list->SelectedRow(), row) << "the highlighted row is the current one";
    before = row;
  }
  // No step triggered a failed post or any other error.
  EXPECT_TRUE(host.Errors().empty());
}
