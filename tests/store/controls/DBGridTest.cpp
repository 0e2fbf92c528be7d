// The data grid over a dataset and the navigator beside it.
#include "DataControlsFixture.h"

#include <QHeaderView>
#include <QTableView>
#include <QToolButton>

#include <memory>

namespace {

// The grid as the main window has it: one column, no titles, no indicator,
// no lines, whole rows selected.
class GridTest : public DataControlsTest {
protected:
  // Options come first, then one 80-wide column on Category, then the click handler and the data
  // source; the grid is shown at 200 by 120 only after all of this. The options leave out
  // dgTitles, dgIndicator and dgColLines, so the headers are hidden and no grid lines are drawn.
  // dgRowSelect makes the view select whole rows.
  void SetUp() override {
    DataControlsTest::SetUp();
    grid = new TDBGrid(&owner);
    grid->SetOptions(
        TDBGridOptions(dgColumnResize | dgRowSelect | dgAlwaysShowSelection | dgConfirmDelete | dgCancelOnExit));
    TColumn* c = grid->Columns()->Add();
    c->SetFieldName(QStringLiteral("Category"));
    c->SetWidth(80);
    grid->SetCursor(-21);
    // Each OnCellClick adds one to clicks. This lets a test tell a mouse click on a cell from a
    // keyboard move, which must leave the count alone.
    grid->SetOnCellClick(Counter(clicks));
    // The dataset is still closed here, so the model starts with zero rows until Open.
    grid->SetDataSource(source);
    ShowAlone(grid, 200, 120);
  }
  QTableView* View() const { return grid->View(); }
  // Reads column 0 of every row through the grid's own model, so it shows what the view displays
  // rather than what the dataset holds.
  QStringList Cells() const {
    QStringList out;
    for (int r = 0; r < View()->model()->rowCount(); ++r) out << View()->model()->index(r, 0).data().toString();
    return out;
  }
  // Returns -1 both when nothing is selected and when more than one row is, so a stray multi-row
  // selection fails the checks instead of passing.
  int SelectedRow() const {
    const QModelIndexList rows = View()->selectionModel()->selectedRows();
    return rows.size() == 1 ? rows.first().row() : -1;
  }
  // Clicks the centre of the cell's rectangle on the viewport, so the press goes through the
  // view's own mouse handling. This needs a laid-out, shown widget, which ShowAlone provides.
  void ClickRow(int row) {
    const QRect r = View()->visualRect(View()->model()->index(row, 0));
    QTest::mouseClick(View()->viewport(), Qt::LeftButton, {}, r.center());
  }
  TDBGrid* grid = nullptr;
  int clicks = 0;
};

}  // namespace

// Opening fills the rows in dataset order and selects row 0 for RecNo 1. Moving the dataset with
// Last moves the selection to row 3.
TEST_F(GridTest, FollowsOpeningRowEventsAndTheCursor) {
  EXPECT_EQ(View()->model()->rowCount(), 0);
  categories->Open();
  EXPECT_EQ(Cells(), (QStringList{"Posao", "Kuća", "Kuća", "Hobi"}));
  EXPECT_EQ(SelectedRow(), 0);
  categories->Last();
  EXPECT_EQ(SelectedRow(), 3);

  // Logs every model signal in order, so the test can tell that row edits arrive as row-level
  // signals and that only Close resets the model.
  QStringList signals_;
  QObject::connect(View()->model(), &QAbstractItemModel::rowsInserted, View(),
                   [&](const QModelIndex&, int first, int) { signals_ << QStringLiteral("inserted %1").arg(first); });
  QObject::connect(View()->model(), &QAbstractItemModel::rowsRemoved, View(),
                   [&](const QModelIndex&, int first, int) { signals_ << QStringLiteral("removed %1").arg(first); });
  QObject::connect(
      View()->model(), &QAbstractItemModel::dataChanged, View(),
      [&](const QModelIndex& from, const QModelIndex&) { signals_ << QStringLiteral("changed %1").arg(from.row()); });
  QObject::connect(View()->model(), &QAbstractItemModel::modelReset, View(),
                   [&] { signals_ << QStringLiteral("reset"); });

  // RecNo 2 is row 1, so this edit is expected as two dataChanged signals on row 1. Then come the
  // append at row 4 and the deletion of Posao at row 0.
  categories->SetRecNo(2);
  categories->Edit();
  Category()->SetAsString(QStringLiteral("Dom"));
  categories->Post();
  categories->Append();
  Category()->SetAsString(QStringLiteral("Novo"));
  categories->Post();
  EXPECT_EQ(SelectedRow(), 4) << "the new row is current";
  categories->SetRecNo(1);
  categories->Delete();
  EXPECT_EQ(signals_, (QStringList{"changed 1", "changed 1", "inserted 4", "removed 0"})) << "row signals, no reset";
  // Worked through: Posao, Kuća, Kuća, Hobi becomes Dom, Kuća, Hobi, Novo. Deleting row 0 shifts
  // every row up one, and the current record, Dom, lands on row 0.
  EXPECT_EQ(Cells(), (QStringList{"Dom", "Kuća", "Hobi", "Novo"}));
  EXPECT_EQ(SelectedRow(), 0);

  signals_.clear();
  // Closing empties the model through one reset, and with no rows the selection is gone.
  categories->Close();
  EXPECT_EQ(signals_, QStringList{"reset"});
  EXPECT_EQ(View()->model()->rowCount(), 0);
  EXPECT_EQ(SelectedRow(), -1);
}

TEST_F(GridTest, ClicksAndKeysMoveTheDataSet) {
  categories->Open();
  // Rows are zero-based and RecNo is one-based, so clicking row 2 makes RecNo 3.
  ClickRow(2);
  EXPECT_EQ(categories->RecNo(), 3);
  EXPECT_EQ(SelectedRow(), 2);
  EXPECT_EQ(clicks, 1);
  struct KeyCase {
    Qt::Key key;
    int recNo;
  };
  // Each key starts where the one before left off. Down at the last record stays on 4, and Up at
  // the first stays on 1. With four rows in a 120-high view, Page Down reaches the end and Page Up
  // the start.
  for (const KeyCase& k :
       {KeyCase{Qt::Key_Up, 2}, KeyCase{Qt::Key_Down, 3}, KeyCase{Qt::Key_End, 4}, KeyCase{Qt::Key_Down, 4},
        KeyCase{Qt::Key_Home, 1}, KeyCase{Qt::Key_Up, 1}, KeyCase{Qt::Key_PageDown, 4}, KeyCase{Qt::Key_PageUp, 1}}) {
    // The name is the caller's to free.
    const std::unique_ptr<char[]> name(QTest::toString(k.key));
    // Tags any failure with the key's name, since the loop body is shared.
    SCOPED_TRACE(name.get());
    QTest::keyClick(View(), k.key);
    EXPECT_EQ(categories->RecNo(), k.recNo);
    EXPECT_EQ(SelectedRow(), k.recNo - 1);
  }
  // None of the eight key presses counts as a cell click; only the earlier mouse click does.
  EXPECT_EQ(clicks, 1) << "keys are no cell clicks";
}

// A 300-character value is pending in edit, so any move must first post it, and the post fails.
// The grid reports the error through the host and puts its highlight back on the dataset's row.
TEST_F(GridTest, AMoveThatCannotPostIsShownAndTheViewStaysOnTheRow) {
  categories->Open();
  categories->SetRecNo(2);
  categories->Edit();
  Category()->SetAsString(QString(300, QLatin1Char('x')));  // longer than a category may be
  ClickRow(3);
  ASSERT_EQ(host.Errors().size(), 1u);
  EXPECT_EQ(categories->RecNo(), 2);
  EXPECT_EQ(categories->State(), dsEdit);
  EXPECT_EQ(SelectedRow(), 1) << "the highlight is where the dataset is";
  // The keyboard path fails the same way: a second error, and the highlight does not move.
  QTest::keyClick(View(), Qt::Key_Down);
  EXPECT_EQ(host.Errors().size(), 2u);
  EXPECT_EQ(SelectedRow(), 1);
  // Drops the failed edit, so the dataset leaves dsEdit before the test ends.
  categories->Cancel();
}

TEST_F(GridTest, OptionsShapeTheView) {
  // isVisibleTo(View()) checks the header's own visibility relative to the view, independent of
  // whether the window is shown.
  EXPECT_FALSE(View()->horizontalHeader()->isVisibleTo(View())) << "no titles";
  EXPECT_FALSE(View()->verticalHeader()->isVisibleTo(View())) << "no indicator";
  EXPECT_FALSE(View()->showGrid());
  EXPECT_EQ(View()->selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_EQ(View()->editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_EQ(View()->viewport()->cursor().shape(), Qt::PointingHandCursor);
  const QPalette p = View()->palette();
  // The inactive highlight matches the active one, so the selected row looks the same when the
  // grid lacks focus.
  EXPECT_EQ(p.color(QPalette::Inactive, QPalette::Highlight), p.color(QPalette::Active, QPalette::Highlight));
  EXPECT_EQ(View()->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);

  // The one column fills the grid, and never gets narrower than its Width.
  categories->Open();
  // At 200 wide the single column stretches past its Width of 80 to fill the viewport.
  EXPECT_EQ(View()->columnWidth(0), View()->viewport()->width());
  // Both the control's bounds and the widget are resized, as ShowAlone does. Narrowed to 60, the
  // column stays at 80 rather than shrinking.
  grid->SetBounds(0, 0, 60, 120);
  View()->resize(60, 120);
  EXPECT_EQ(View()->columnWidth(0), 80);

  // SetOptions replaces the whole set. dgRowSelect is not in this set, so selection falls back to
  // single items.
  grid->SetOptions(TDBGridOptions(dgTitles | dgIndicator | dgColLines));
  EXPECT_TRUE(View()->horizontalHeader()->isVisibleTo(View()));
  EXPECT_TRUE(View()->verticalHeader()->isVisibleTo(View()));
  EXPECT_TRUE(View()->showGrid());
  EXPECT_EQ(View()->selectionBehavior(), QAbstractItemView::SelectItems);
  // A column title caption reaches the model's horizontal header data.
  grid->Columns()->Items(0)->Title()->SetCaption(QStringLiteral("Kategorija"));
  EXPECT_EQ(View()->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Kategorija"));
}

TEST_F(GridTest, FiftyThousandRowsOpenReadingOnlyTheRowsShown) {
  // The recursive query inserts 50000 rows. Added to the fixture's four, that gives 50004.
  connection->Database().Exec(
      QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50000) "
                     "INSERT INTO kategorije (Category) SELECT 'Kategorija ' || i FROM n"));
  categories->Open();
  ASSERT_EQ(categories->RecordCount(), 50004);
  // grab renders the widget, forcing a paint and so the data() calls for the rows on screen.
  View()->grab();  // paints it
  EXPECT_EQ(View()->model()->rowCount(), 50004);
  EXPECT_GT(grid->Model()->CellsRead(), 0) << "the rows on screen are painted";
  // CellsRead counts cell reads. Fewer than 200 for 50004 rows shows that only the visible rows
  // are fetched.
  EXPECT_LT(grid->Model()->CellsRead(), 200) << "only the rows on screen are read";
  // Taken after the first paint, so the count below covers only the jump to the end and its
  // repaint.
  const qint64 before = grid->Model()->CellsRead();
  QTest::keyClick(View(), Qt::Key_End);
  View()->grab();  // paints it
  EXPECT_EQ(categories->RecNo(), 50004);
  EXPECT_EQ(SelectedRow(), 50003);
  EXPECT_LT(grid->Model()->CellsRead() - before, 200);
  // The last row's rectangle must lie inside the viewport, which holds only if End scrolled the
  // view.
  const QRect last = View()->visualRect(View()->model()->index(50003, 0));
  EXPECT_TRUE(View()->viewport()->rect().contains(last)) << "the current row is scrolled into view";
}

namespace {

class NavigatorTest : public DataControlsTest {
protected:
  void SetUp() override {
    DataControlsTest::SetUp();
    nav = new TDBNavigator(&owner);
    // Only First, Prior, Next and Last are visible, and they share a 200-pixel width.
    nav->SetVisibleButtons(TNavButtonSet(nbFirst | nbPrior | nbNext | nbLast));
    nav->SetDataSource(source);
    ShowAlone(nav, 200, 25);
  }
  // Which of First, Prior, Next, Last can be pressed, as "FPNL" with "-"
  // for a disabled one.
  QString Enabled() const {
    QString out;
    const char* letters = "FPNL";
    int i = 0;
    for (TNavigateBtn b : {nbFirst, nbPrior, nbNext, nbLast})
      out += nav->Button(b)->isEnabled() ? QLatin1Char(letters[i++]) : (++i, QLatin1Char('-'));
    return out;
  }
  TDBNavigator* nav = nullptr;
};

}  // namespace

TEST_F(NavigatorTest, ButtonsWorkWhereTheyCanMoveTheCursor) {
  // Before Open, every button is disabled.
  EXPECT_EQ(Enabled(), QStringLiteral("----")) << "closed";
  categories->Open();
  EXPECT_EQ(Enabled(), QStringLiteral("--NL")) << "at the first row";
  QTest::mouseClick(nav->Button(nbNext), Qt::LeftButton);
  EXPECT_EQ(categories->RecNo(), 2);
  EXPECT_EQ(Enabled(), QStringLiteral("FPNL"));
  QTest::mouseClick(nav->Button(nbLast), Qt::LeftButton);
  EXPECT_EQ(categories->RecNo(), 4);
  EXPECT_EQ(Enabled(), QStringLiteral("FP--")) << "at the last row";
  QTest::mouseClick(nav->Button(nbPrior), Qt::LeftButton);
  EXPECT_EQ(categories->RecNo(), 3);
  QTest::mouseClick(nav->Button(nbFirst), Qt::LeftButton);
  EXPECT_EQ(categories->RecNo(), 1);
  EXPECT_EQ(Enabled(), QStringLiteral("--NL"));

  while (!categories->IsEmpty()) categories->Delete();
  EXPECT_EQ(Enabled(), QStringLiteral("----")) << "empty";
  categories->Append();
  Category()->SetAsString(QStringLiteral("Jedina"));
  categories->Post();
  EXPECT_EQ(Enabled(), QStringLiteral("----")) << "one row is both ends";
  categories->Close();
  EXPECT_EQ(Enabled(), QStringLiteral("----"));
}

TEST_F(NavigatorTest, ButtonsAreEvenAndNamedByTheirHintsOrTheWindowsNames) {
  // Insert is not in the visible set, so it stays hidden.
  EXPECT_FALSE(nav->Button(nbInsert)->isVisibleTo(nav->Widget()));
  const int width = nav->Button(nbFirst)->width();
  for (TNavigateBtn b : {nbPrior, nbNext, nbLast}) EXPECT_NEAR(nav->Button(b)->width(), width, 1);
  // Four buttons share 200 pixels, so each is about 50 wide; the tolerances allow for rounding.
  EXPECT_NEAR(width * 4, 200, 4);

  EXPECT_EQ(nav->Button(nbFirst)->accessibleName(), QStringLiteral("First record"));
  EXPECT_EQ(nav->Button(nbLast)->toolTip(), QString()) << "hints not shown";
  // Hints are taken by button order. The empty third entry leaves Next with its default name.
  nav->Hints()->SetList({QStringLiteral("Prvi"), QStringLiteral("Prethodni"), QString(), QStringLiteral("Poslednji")});
  EXPECT_EQ(nav->Button(nbFirst)->accessibleName(), QStringLiteral("Prvi"));
  EXPECT_EQ(nav->Button(nbNext)->accessibleName(), QStringLiteral("Next record"));
  EXPECT_EQ(nav->Button(nbLast)->accessibleName(), QStringLiteral("Poslednji"));
  // Tooltips appear only after SetShowHint(true), though hints already set the accessible names.
  nav->SetShowHint(true);
  EXPECT_EQ(nav->Button(nbLast)->toolTip(), QStringLiteral("Poslednji"));
  // The buttons can be reached with Tab.
  EXPECT_EQ(nav->Button(nbFirst)->focusPolicy() & Qt::TabFocus, Qt::TabFocus);

  // Names of the window's own for screen readers stand before the hints, which stay the tips, also when the hints
  // change afterwards; a name left empty keeps the hint.
  nav->SetButtonNames({QStringLiteral("First entry"), QString(), QStringLiteral("Next entry")});
  nav->Hints()->SetList({QStringLiteral("Prvi zapis"), QStringLiteral("Prethodni zapis")});
  EXPECT_EQ(nav->Button(nbFirst)->accessibleName(), QStringLiteral("First entry"));
  EXPECT_EQ(nav->Button(nbFirst)->toolTip(), QStringLiteral("Prvi zapis"));
  EXPECT_EQ(nav->Button(nbPrior)->accessibleName(), QStringLiteral("Prethodni zapis"));
  EXPECT_EQ(nav->Button(nbNext)->accessibleName(), QStringLiteral("Next entry"));
  EXPECT_EQ(nav->Button(nbLast)->accessibleName(), QStringLiteral("Last record"));
  // An empty name list puts the hints back as the accessible names.
  nav->SetButtonNames({});
  EXPECT_EQ(nav->Button(nbFirst)->accessibleName(), QStringLiteral("Prvi zapis"));
}

TEST_F(NavigatorTest, AMoveThatCannotPostIsShown) {
  categories->Open();
  categories->Edit();
  Category()->SetAsString(QString(300, QLatin1Char('x')));
  // In this wider set, Post is enabled and Edit disabled while the dataset is in edit.
  nav->SetVisibleButtons(TNavButtonSet(0x3FF));
  EXPECT_TRUE(nav->Button(nbPost)->isEnabled());
  EXPECT_FALSE(nav->Button(nbEdit)->isEnabled());
  // Next must post the 300-character value first. The post fails, so one error is shown and the
  // dataset stays on record 1.
  QTest::mouseClick(nav->Button(nbNext), Qt::LeftButton);
  ASSERT_EQ(host.Errors().size(), 1u);
  EXPECT_EQ(categories->RecNo(), 1);
  // Cancel returns the dataset to browse, and Post disables again.
  QTest::mouseClick(nav->Button(nbCancel), Qt::LeftButton);
  EXPECT_EQ(categories->State(), dsBrowse);
  EXPECT_FALSE(nav->Button(nbPost)->isEnabled());
}
