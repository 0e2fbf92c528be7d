/*
 * Adapts a dataset to a Qt item model and shows it in a grid. TDataSetModel is a data link whose
 * columns are field indexes resolved again on each Reset. Its row count is a snapshot of
 * RecordCount, and cells are read only when the view asks for them. Each dataset event first
 * updates the model (a reset, inserted or removed rows, or changed cells) and is then passed to
 * OnDataEvent. Edits to a column or its title reach TDBGridColumns::ColumnChanged and then
 * TDBGrid::ColumnsChanged, which hands titles and field names to the model and sizes the columns.
 * TGridView turns keys and clicks into cursor moves through TDBGrid::MoveTo, and FollowCurrentRow
 * then sets the selection to the dataset's current row.
 */
#include "store/controls/DBGrids.h"

#include "core/Exceptions.h"
#include "platform/Dispatch.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>

// ---------------------------------------------------------------- TDataSetModel

TDataSetModel::TDataSetModel(TComponent* control) : TDataLink(control) {}

// An equal list returns early; any real change rebuilds the column mapping through Reset, which
// resets every attached view.
void TDataSetModel::SetFieldNames(const QStringList& names) {
  if (names == FFieldNames) return;
  FFieldNames = names;
  Reset();
}

void TDataSetModel::SetTitles(const QStringList& titles) {
  if (titles == FTitles) return;
  FTitles = titles;
  // Titles change only header text, so only the header is refreshed. With no columns there is
  // nothing to emit, since the range would be 0 to -1.
  if (!FFields.empty()) emit headerDataChanged(Qt::Horizontal, 0, static_cast<int>(FFields.size()) - 1);
}

// Maps a view column to a dataset field through FFields. An entry of -1, from an empty or unknown
// name, yields nullptr.
TField* TDataSetModel::ColumnField(int column) const {
  if (!Active() || column < 0 || column >= static_cast<int>(FFields.size())) return nullptr;
  const int field = FFields[static_cast<size_t>(column)];
  // The field list belongs to one opening; a column whose field is gone shows nothing.
  return field >= 0 && field < DataSet()->FieldCount() ? DataSet()->Fields(field) : nullptr;
}

QString TDataSetModel::CellText(int row, int column) const {
  TField* f = ColumnField(column);
  // The row is checked against the dataset's RecordCount at the time of the call, not against
  // FRows. FCellsRead counts only the cells that pass this check.
  if (!f || row < 0 || row >= DataSet()->RecordCount()) return QString();
  ++FCellsRead;
  // A row read when it is shown (a keyset cursor's) may fail to read; the
  // view asks while it paints, where nothing may be thrown: the cell shows
  // nothing.
  try {
    return f->AsStringAt(row);
  } catch (const Exception&) {
    return QString();
  }
}

// RecNo counts from 1 and view rows from 0: RecNo 3 is row 2. A closed dataset gives -1.
int TDataSetModel::CurrentRow() const { return Active() ? DataSet()->RecNo() - 1 : -1; }

int TDataSetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : FRows; }

int TDataSetModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(FFields.size());
}

QVariant TDataSetModel::data(const QModelIndex& index, int role) const {
  // Screen readers get the same text as the display; every other role is empty.
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)) return QVariant();
  // Qt asks from its paint and layout code: nothing may be thrown back into it.
  try {
    return CellText(index.row(), index.column());
  } catch (...) {
    return QVariant();
  }
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return QVariant();
  if (orientation == Qt::Vertical) return QVariant();
  // Header order is a non-empty title, then the configured name, then the field's own name. With
  // titles {"", "Name"} and names {"id", "name"}, the headers read "id" and "Name".
  if (section < FTitles.size() && !FTitles[section].isEmpty()) return FTitles[section];
  if (section < FFieldNames.size()) return FFieldNames[section];
  if (TField* f = ColumnField(section)) return f->FieldName();
  return QVariant();
}

Qt::ItemFlags TDataSetModel::flags(const QModelIndex& index) const {
  // Cells can be selected but never edited.
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void TDataSetModel::Reset() {
  beginResetModel();
  FFields.clear();
  FRows = 0;
  if (Active()) {
    TDataSet* d = DataSet();
    // With no names, every dataset field becomes a column in field order.
    if (FFieldNames.isEmpty()) {
      for (int i = 0; i < d->FieldCount(); ++i) FFields.push_back(i);
    } else {
      for (const QString& name : FFieldNames) {
        const TField* f = name.isEmpty() ? nullptr : d->FindField(name);
        // Empty or unknown names keep their column with -1, so the column count always equals the
        // name count.
        FFields.push_back(f ? f->Index() : -1);
      }
    }
    // The snapshot changes only on a reset or through RowInserted and RowDeleted.
    FRows = d->RecordCount();
  } else {
    // A closed grid still shows its columns, empty.
    FFields.assign(static_cast<size_t>(FFieldNames.size()), -1);
  }
  endResetModel();
}

void TDataSetModel::Tell(TDataEvent event) {
  // No callbacks run while the owning control is being destroyed.
  if (Control() && Control()->Destroying()) return;
  if (OnDataEvent) OnDataEvent(event);
}

void TDataSetModel::ActiveChanged() {
  Reset();
  Tell(TDataEvent::ActiveChanged);
}

void TDataSetModel::DataSetChanged() {
  Reset();
  Tell(TDataEvent::DataSetChanged);
}

// A scroll changes no data; only the owner hears of it.
void TDataSetModel::DataSetScrolled() { Tell(TDataEvent::DataSetScrolled); }

void TDataSetModel::RowChanged(int row) {
  // The whole row is repainted, but only a row the model already counts.
  if (row >= 0 && row < FRows && !FFields.empty())
    emit dataChanged(index(row, 0), index(row, static_cast<int>(FFields.size()) - 1));
  Tell(TDataEvent::RowChanged);
}

void TDataSetModel::RowInserted(int row) {
  // The dataset has its new row already; the views hear of it now.
  if (row < 0 || row > FRows) return Reset();
  beginInsertRows(QModelIndex(), row, row);
  ++FRows;
  endInsertRows();
  Tell(TDataEvent::RowInserted);
}

void TDataSetModel::RowDeleted(int row) {
  // For a delete, the row must already exist (below FRows); otherwise the model is rebuilt and the
  // owner is not told.
  if (row < 0 || row >= FRows) return Reset();
  beginRemoveRows(QModelIndex(), row, row);
  --FRows;
  endRemoveRows();
  Tell(TDataEvent::RowDeleted);
}

void TDataSetModel::RecordChanged(TField*) {
  // A pending edit shows in its row as it is typed; a new row is not among
  // the rows until it is posted.
  const int row = Active() && DataSet()->State() == dsEdit ? CurrentRow() : -1;
  if (row >= 0 && row < FRows && !FFields.empty())
    emit dataChanged(index(row, 0), index(row, static_cast<int>(FFields.size()) - 1));
  Tell(TDataEvent::RecordChanged);
}

// Edit-state changes reach the owner as StateChanged.
void TDataSetModel::EditingChanged() { Tell(TDataEvent::StateChanged); }

// ---------------------------------------------------------------- columns

void TColumnTitle::SetCaption(const QString& caption) {
  // An unchanged caption fires nothing.
  if (caption == FCaption) return;
  FCaption = caption;
  if (OnChange) OnChange();
}

TColumn::TColumn(TCollection* collection) : TCollectionItem(collection), FTitle(std::make_unique<TColumnTitle>()) {
  // A title change passes up through the column to its collection and then to the grid.
  FTitle->OnChange = [this] { Changed(); };
}

// The title is destroyed after this body runs, so its callback is cleared first to stop it
// reaching a half-destroyed column.
TColumn::~TColumn() { FTitle->OnChange = nullptr; }

void TColumn::Changed() {
  // A column outside a TDBGridColumns notifies nobody.
  if (auto* columns = qobject_cast<TDBGridColumns*>(Collection())) columns->ColumnChanged();
}

void TColumn::SetFieldName(const QString& name) {
  FFieldName = name;
  Changed();
}

void TColumn::SetTitle(TColumnTitle* title) {
  // Only the caption is copied; the column keeps its own title object, and null is ignored.
  if (title) FTitle->SetCaption(title->Caption());
}

void TColumn::SetVisible(bool visible) {
  FVisible = visible;
  Changed();
}

void TColumn::SetWidth(int width) {
  // Negative widths become 0.
  FWidth = std::max(0, width);
  Changed();
}

TDBGridColumns::TDBGridColumns(TDBGrid* grid)
    : TCollection(grid, [](TCollection* c) { return new TColumn(c); }), FGrid(grid) {
  // Changes to the collection as a whole also reach the grid.
  OnChange = [this] { ColumnChanged(); };
}

void TDBGridColumns::ColumnChanged() {
  if (FGrid) FGrid->ColumnsChanged();
}

// ---------------------------------------------------------------- TGridView

// The grid's table view: rows of one fixed height, so that a long list is
// shown without measuring its rows; the keys and the mouse move the
// dataset's cursor, and the view follows the dataset.
class TGridView : public QTableView {
public:
  explicit TGridView(TDBGrid* grid) : FGrid(grid) {}

protected:
  void mousePressEvent(QMouseEvent* event) override {
    // The row is taken before the base handler runs.
    const int row = rowAt(event->position().toPoint().y());
    QTableView::mousePressEvent(event);
    // A right or middle click, or a click below the last row, only puts the selection back on the
    // dataset's row.
    if (row < 0 || event->button() != Qt::LeftButton) {
      FGrid->FollowCurrentRow();
      return;
    }
    // A click on the third row gives row 2 and SetRecNo(3).
    FGrid->MoveTo([row](TDataSet* d) { d->SetRecNo(row + 1); });
    FGrid->CellClicked();
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    // Dragging would select rows the dataset knows nothing of.
    event->accept();
  }
  void keyPressEvent(QKeyEvent* event) override {
    // A page is the number of visible rows minus one, and at least 1. A 200-pixel viewport with
    // 20-pixel rows pages by 9.
    const int page = std::max(1, viewport()->height() / std::max(1, verticalHeader()->defaultSectionSize()) - 1);
    std::function<void(TDataSet*)> move;
    switch (event->key()) {
      case Qt::Key_Up: move = [](TDataSet* d) { d->MoveBy(-1); }; break;
      case Qt::Key_Down: move = [](TDataSet* d) { d->MoveBy(1); }; break;
      case Qt::Key_PageUp: move = [page](TDataSet* d) { d->MoveBy(-page); }; break;
      case Qt::Key_PageDown: move = [page](TDataSet* d) { d->MoveBy(page); }; break;
      case Qt::Key_Home: move = [](TDataSet* d) { d->First(); }; break;
      case Qt::Key_End: move = [](TDataSet* d) { d->Last(); }; break;
      // Keys not handled here, such as Left, Right and Tab, keep the view's own behaviour.
      default: QTableView::keyPressEvent(event); return;
    }
    event->accept();
    FGrid->MoveTo(move);
  }
  void resizeEvent(QResizeEvent* event) override {
    QTableView::resizeEvent(event);
    // After a resize, the last visible column takes up the new width.
    FGrid->StretchLastColumn();
  }
  void focusInEvent(QFocusEvent* event) override {
    // The current cell is the dataset's; focus alone moves nothing.
    QAbstractScrollArea::focusInEvent(event);  // NOLINT(bugprone-parent-virtual-call): the item view would move it
    // Repaints so the focus change shows, without a current index being set.
    viewport()->update();
  }

private:
  TDBGrid* FGrid;
};

// ---------------------------------------------------------------- TDBGrid

TDBGrid::TDBGrid(TComponent* owner)
    : TWinControl(owner),
      FModel(std::make_unique<TDataSetModel>(this)),
      FColumns(std::make_unique<TDBGridColumns>(this)) {
  FView = new TGridView(this);
  FView->setModel(FModel.get());
  // Cells are never edited in place; the view has no edit triggers.
  FView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FView->setSelectionMode(QAbstractItemView::SingleSelection);
  FView->setWordWrap(false);
  FView->setCornerButtonEnabled(false);
  FView->setFocusPolicy(Qt::StrongFocus);
  // Row height stays fixed and is set from the font in ApplyFont.
  FView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  FView->verticalHeader()->setMinimumSectionSize(1);
  FView->horizontalHeader()->setSectionsMovable(false);
  FView->horizontalHeader()->setHighlightSections(false);
  FView->horizontalHeader()->setMinimumSectionSize(1);
  // A header resize by the user stretches the last column again. FSizing stops the stretch's own
  // resize from re-entering.
  QObject::connect(FView->horizontalHeader(), &QHeaderView::sectionResized, FView,
                   [this](int, int, int) { StretchLastColumn(); });
  FColor = clWindow;
  SetWidget(FView);
  SetBounds(0, 0, 320, 120);
  // Opening or restructuring rebuilds the columns, which also follows the current row. Scrolls,
  // inserts and deletes only move the selection; other events are ignored here.
  FModel->OnDataEvent = [this](TDataEvent event) {
    switch (event) {
      case TDataEvent::ActiveChanged:
      case TDataEvent::DataSetChanged: ColumnsChanged(); break;
      case TDataEvent::DataSetScrolled:
      case TDataEvent::RowInserted:
      case TDataEvent::RowDeleted: FollowCurrentRow(); break;
      default: break;
    }
  };
  ApplyOptions();
}

TDBGrid::~TDBGrid() {
  // Callbacks are cleared first so that teardown calls nothing back into the grid.
  FModel->OnDataEvent = nullptr;
  FColumns->OnChange = nullptr;
  // The view goes before the model it shows.
  delete FWidget.data();
  // The model leaves its data source last, after no view refers to it.
  FModel->SetDataSource(nullptr);
}

QTableView* TDBGrid::View() const { return FView; }

int TDBGrid::ColorRole() const { return QPalette::Base; }

QPoint TDBGrid::KeyboardMenuPoint() const {
  const int row = FModel->CurrentRow();
  if (row < 0 || row >= FModel->rowCount() || FModel->columnCount() == 0) return TWinControl::KeyboardMenuPoint();
  const QRect cell = FView->visualRect(FModel->index(row, 0));
  if (!cell.isValid() || !FView->viewport()->rect().intersects(cell)) return TWinControl::KeyboardMenuPoint();
  // The menu opens under the current row's first cell, a quarter of the way in. Off-screen or
  // missing rows fall back to the base point.
  return FView->viewport()->mapTo(FView, QPoint(cell.left() + cell.width() / 4, cell.bottom()));
}

// Items are copied, not adopted. A null collection, or this grid's own, is ignored.
void TDBGrid::SetColumns(TDBGridColumns* columns) {
  if (!columns || columns == FColumns.get()) return;
  FColumns->Clear();
  for (int i = 0; i < columns->Count(); ++i) {
    TColumn* from = columns->Items(i);
    TColumn* to = FColumns->Add();
    // Each setter fires Changed, so the grid recomputes its columns once per copied property.
    to->SetFieldName(from->FieldName());
    to->SetWidth(from->Width());
    to->SetVisible(from->Visible());
    to->Title()->SetCaption(from->Title()->Caption());
  }
}

void TDBGrid::SetOptions(TDBGridOptions options) {
  FOptions = options;
  ApplyOptions();
}

void TDBGrid::ApplyOptions() {
  FView->horizontalHeader()->setVisible(FOptions.testFlag(dgTitles));
  FView->verticalHeader()->setVisible(FOptions.testFlag(dgIndicator));
  // The view draws both kinds of line or neither.
  FView->setShowGrid(FOptions.testFlag(dgColLines) || FOptions.testFlag(dgRowLines));
  FView->setSelectionBehavior(FOptions.testFlag(dgRowSelect) ? QAbstractItemView::SelectRows
                                                             : QAbstractItemView::SelectItems);
  FView->setTabKeyNavigation(FOptions.testFlag(dgTabs));
  FView->horizontalHeader()->setSectionResizeMode(FOptions.testFlag(dgColumnResize) ? QHeaderView::Interactive
                                                                                    : QHeaderView::Fixed);
  // Without the focus the selection is usually painted pale; this option
  // keeps the active highlight.
  QPalette p = FView->palette();
  const bool keep = FOptions.testFlag(dgAlwaysShowSelection);
  const QPalette standard = QApplication::palette(FView);
  for (auto role : {QPalette::Highlight, QPalette::HighlightedText})
    p.setColor(QPalette::Inactive, role, standard.color(keep ? QPalette::Active : QPalette::Inactive, role));
  FView->setPalette(p);
}

void TDBGrid::ApplyFont() {
  TWinControl::ApplyFont();
  // Every row is one line of the font: the view never measures a row.
  FView->verticalHeader()->setDefaultSectionSize(QFontMetrics(FFont->ToQFont()).height() + 4);
}

void TDBGrid::ColumnsChanged() {
  if (Destroying()) return;
  QStringList names, titles;
  for (int i = 0; i < FColumns->Count(); ++i) {
    names << FColumns->Items(i)->FieldName();
    titles << FColumns->Items(i)->Title()->Caption();
  }
  // Titles are set first so that a reset caused by new names already shows them.
  FModel->SetTitles(titles);
  FModel->SetFieldNames(names);
  // FSizing keeps each width change from triggering a stretch. Only the columns that both lists
  // have are sized; with no Columns defined, the model shows every field at the view's default
  // width.
  FSizing = true;
  for (int i = 0; i < FColumns->Count() && i < FModel->columnCount(); ++i) {
    FView->setColumnHidden(i, !FColumns->Items(i)->Visible());
    FView->setColumnWidth(i, FColumns->Items(i)->Width());
  }
  FSizing = false;
  StretchLastColumn();
  FollowCurrentRow();
}

void TDBGrid::StretchLastColumn() {
  if (FSizing) return;
  const int count = FModel->columnCount();
  int last = -1;
  for (int i = 0; i < count; ++i)
    if (!FView->isColumnHidden(i)) last = i;
  if (last < 0) return;
  int used = 0;
  for (int i = 0; i < last; ++i)
    if (!FView->isColumnHidden(i)) used += FView->columnWidth(i);
  const int minimum = last < FColumns->Count() ? FColumns->Items(last)->Width() : 64;
  FSizing = true;
  // The last visible column fills the remaining width but never shrinks below its Width, or 64
  // without a Column. With a 500-pixel viewport and earlier columns of 120 and 80, it gets 300;
  // with a Width of 350 it stays at 350 and the view scrolls.
  FView->setColumnWidth(last, std::max(minimum, FView->viewport()->width() - used));
  FSizing = false;
}

void TDBGrid::FollowCurrentRow() {
  if (Destroying()) return;
  const int row = FModel->CurrentRow();
  QItemSelectionModel* selection = FView->selectionModel();
  // With no current row or no columns, nothing stays selected.
  if (row < 0 || row >= FModel->rowCount() || FModel->columnCount() == 0) {
    selection->clear();
    return;
  }
  int column = FView->currentIndex().isValid() ? FView->currentIndex().column() : 0;
  while (column < FModel->columnCount() - 1 && FView->isColumnHidden(column)) ++column;
  const QModelIndex at = FModel->index(row, column);
  QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::ClearAndSelect;
  // With dgRowSelect the whole row is selected, otherwise one cell.
  if (FOptions.testFlag(dgRowSelect)) flags |= QItemSelectionModel::Rows;
  selection->setCurrentIndex(at, flags);
  FView->scrollTo(at);
}

void TDBGrid::MoveTo(const std::function<void(TDataSet*)>& move) {
  // A move can fail (a pending edit that does not post): the error is shown
  // and the view goes back to the row the dataset is on.
  {
    // FMovingByUser is true only during the move and is restored even if the move throws.
    const QScopedValueRollback moving(FMovingByUser, true);
    if (FModel->Active()) Dispatch([&] { move(FModel->DataSet()); });
  }
  // Runs whether the move succeeded or not. On a closed dataset, it only resets the selection.
  FollowCurrentRow();
}

void TDBGrid::CellClicked() {
  // The cell-click handler also runs through Dispatch, as the moves do.
  Dispatch([this] { Fire(FOnCellClick); });
}
