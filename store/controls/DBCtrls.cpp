/*
 * Data-aware controls: a field link that reads a named field's text from a dataset and a binding
 * that shows it in an edit, a label or a memo. When the read fails with a database error, the
 * binding marks the control unread and tries again every second. The lookup combo box and list box
 * share a TDataSetModel over the list dataset, and the user's picks move that dataset's cursor.
 * The navigator's buttons act on the linked dataset, and any data news through its link recomputes
 * which buttons are enabled. User actions run through Dispatch.
 */
#include "store/controls/DBCtrls.h"

#include "core/Exceptions.h"
#include "platform/Definition.h"
#include "platform/Dispatch.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "store/datasets/ADODB.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QTimer>
#include <QToolButton>

#include <optional>

// ---------------------------------------------------------------- TFieldDataLink

void TFieldDataLink::SetFieldName(const QString& name) {
  // Assigning the same name again does not trigger the change callback, so nothing is redisplayed.
  if (name == FFieldName) return;
  FFieldName = name;
  Changed();
}

// Gives null while the link is inactive or no field name is set; Text then shows an empty string.
TField* TFieldDataLink::Field() const {
  // Looked up by name every time: field objects last one opening only.
  return Active() && !FFieldName.isEmpty() ? DataSet()->FindField(FFieldName) : nullptr;
}

QString TFieldDataLink::Text() const {
  const TField* f = Field();
  return f ? f->AsString() : QString();
}

// While the control is being destroyed, the show callback is not run.
void TFieldDataLink::Changed() {
  if (Control() && Control()->Destroying()) return;
  if (FChanged) FChanged();
}

// ---------------------------------------------------------------- TFieldBinding

namespace {

// Delay between tries to read a field that failed.
constexpr int kReadAgainMs = 1000;

// The connection a bound control's dataset reads through, if it is open.
TSqlDatabase* DatabaseOf(const TFieldDataLink& link) {
  // Only ADO datasets whose connection is connected give a database; otherwise ReadAgain reads
  // without a TNoLockWait.
  const auto* data = dynamic_cast<const TCustomADODataSet*>(link.DataSet());
  TADOConnection* connection = data ? data->Connection() : nullptr;
  return connection && connection->Connected() ? &connection->Database() : nullptr;
}

}  // namespace

// The link's change callback is Show, so every change reported by the link redisplays the control.
TFieldBinding::TFieldBinding(TComponent* control, std::function<void(const QString&)> show)
    : FLink(control, [this] { Show(); }), FControl(control), FShow(std::move(show)) {}

// On success, shows the text and clears the unread state. On EDatabaseError, shows an empty text,
// sets the unread state (which queues a retry) and passes the error on to the application. Other
// exceptions propagate.
void TFieldBinding::Show() {
  try {
    const QString text = FLink.Text();
    FShow(text);
    SetUnread(false);
  } catch (EDatabaseError& e) {
    // Marks the error as raised while reading before it is handed on.
    e.SetWhileReading(true);
    FShow(QString());
    SetUnread(true);
    // Told once the action that asked for it is over: the other controls still show their values meanwhile.
    if (Application) Application->HandleExceptionLater(std::current_exception());
  }
}

// Returns true when nothing is unread or when the read succeeds. On a database error it returns
// false and changes nothing; the timer in SetUnread then queues the next try.
bool TFieldBinding::ReadAgain() {
  if (!FUnread) return true;
  QString text;
  try {
    // The read runs with a TNoLockWait held on the connection's database; it is released when the
    // try block ends.
    std::optional<TNoLockWait> quick;
    if (TSqlDatabase* db = DatabaseOf(FLink)) quick.emplace(*db);
    text = FLink.Text();
  } catch (const EDatabaseError&) {
    return false;
  }
  FShow(text);
  SetUnread(false);
  return true;
}

// UnreadChanged runs only when the state actually flips, so a failed retry that sets true again
// does not run it twice.
void TFieldBinding::SetUnread(bool unread) {
  const bool was = FUnread;
  FUnread = unread;
  // Until it reads, tried again every second; a new row shown meanwhile is read as any other.
  if (unread && !FReadQueued) {
    // At most one timer is pending at a time.
    FReadQueued = true;
    // FControl is the timer's context, so a pending retry is dropped when the control is
    // destroyed.
    QTimer::singleShot(kReadAgainMs, FControl, [this] {
      FReadQueued = false;
      // Still unread and failed again: queues the next try one second later.
      if (FUnread && !ReadAgain()) SetUnread(true);
    });
  }
  if (unread != was) UnreadChanged();
}

// ---------------------------------------------------------------- TDBEdit

TDBEdit::TDBEdit(TComponent* owner)
    : TEdit(owner), TFieldBinding(this, [this](const QString& text) { SetText(text); }) {}

TDBEdit::~TDBEdit() = default;

// ---------------------------------------------------------------- TDBText

TDBText::TDBText(TComponent* owner)
    : TLabel(owner), TFieldBinding(this, [this](const QString& text) { SetText(text); }) {}

TDBText::~TDBText() = default;

// ---------------------------------------------------------------- TDBMemo

TDBMemo::TDBMemo(TComponent* owner)
    : TCustomMemo(owner), TFieldBinding(this, [this](const QString& text) { SetText(text); }) {}

TDBMemo::~TDBMemo() = default;

// Applies at once, so a control that is already unread shows the new text.
void TDBMemo::SetUnreadText(const QString& text) {
  FUnreadText = text;
  UnreadChanged();
}

// Show clears the text on failure, so the placeholder is what the user sees while the control is
// unread.
void TDBMemo::UnreadChanged() { Editor()->setPlaceholderText(Unread() ? FUnreadText : QString()); }

// ---------------------------------------------------------------- TDBLookupControl

TDBLookupControl::TDBLookupControl(TComponent* owner)
    : TWinControl(owner), FModel(std::make_unique<TDataSetModel>(this)), FDataLink(this, nullptr) {
  FColor = clWindow;
  // The model's data news reaches ListEvent, which each lookup control handles in its own way.
  FModel->OnDataEvent = [this](TDataEvent event) { ListEvent(event); };
}

// The model's callback is cut first, so detaching its source does not call ListEvent on an object
// in teardown.
TDBLookupControl::~TDBLookupControl() {
  FModel->OnDataEvent = nullptr;
  FModel->SetDataSource(nullptr);
  FDataLink.Detach();
  // The view goes before the model it shows.
  delete FWidget.data();
}

int TDBLookupControl::ColorRole() const { return QPalette::Base; }

// The model shows one column: the list field, or the key field when no list field is set. The
// refresh then lines up the shown choice with the rows.
void TDBLookupControl::SetListField(const QString& name) {
  FListField = name;
  FModel->SetFieldNames({FListField.isEmpty() ? FKeyField : FListField});
  ListEvent(TDataEvent::DataSetChanged);
}

void TDBLookupControl::SetKeyField(const QString& name) {
  FKeyField = name;
  FModel->SetFieldNames({FListField.isEmpty() ? FKeyField : FListField});
  ListEvent(TDataEvent::DataSetChanged);
}

// ---------------------------------------------------------------- TDBLookupComboBox

// The combo box of a lookup: its list's closing, with or without a pick, is
// the control's close-up. A pick in the list is a press and a release on an
// item of the open list, or Enter there.
class TLookupComboView : public QComboBox {
public:
  // Mouse events reach the popup's viewport and key events reach the view, so both are filtered.
  explicit TLookupComboView(TDBLookupComboBox* owner) : FOwner(owner) {
    view()->viewport()->installEventFilter(this);
    view()->installEventFilter(this);
  }
  // Resets FPressed, so a release without a press inside this popup, such as the end of the click
  // that opened it, is not taken as a pick.
  void showPopup() override {
    FPressed = false;
    FShown = true;
    QComboBox::showPopup();
  }
  void hidePopup() override {
    QComboBox::hidePopup();
    // Each shown popup reports one close-up.
    if (!FShown) return;
    FShown = false;
    // A popup closed in another way (Escape, a click elsewhere) is a close-up without a pick. When
    // CloseUp itself hides the popup, FClosingUp stops the call from going back into it.
    if (!FOwner->FClosingUp) FOwner->CloseUp(false);
  }
  bool Shown() const { return FShown; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Events are intercepted only while the popup is shown.
    if (!FShown) return QComboBox::eventFilter(watched, event);
    if (watched == view()->viewport()) {
      if (event->type() == QEvent::MouseButtonPress) FPressed = true;
      if (event->type() == QEvent::MouseButtonRelease && FPressed) {
        const auto* m = static_cast<QMouseEvent*>(event);
        const QModelIndex at = view()->indexAt(m->position().toPoint());
        // Only a left-button release over an item picks. Returning true keeps QComboBox from
        // handling that release as well.
        if (m->button() == Qt::LeftButton && at.isValid()) {
          FOwner->CloseUp(true, at.row());
          return true;
        }
      }
    } else if (watched == view() && event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      // Enter or Return picks the row that is current in the list, when there is one.
      if ((key == Qt::Key_Return || key == Qt::Key_Enter) && view()->currentIndex().isValid()) {
        FOwner->CloseUp(true, view()->currentIndex().row());
        return true;
      }
    }
    return QComboBox::eventFilter(watched, event);
  }

private:
  TDBLookupComboBox* FOwner;
  bool FShown = false;
  bool FPressed = false;
};

// Starts with no choice: FText is empty, so ShowChoice sets index -1.
TDBLookupComboBox::TDBLookupComboBox(TComponent* owner) : TDBLookupControl(owner) {
  FCombo = new TLookupComboView(this);
  FCombo->setModel(FModel.get());
  FCombo->setModelColumn(0);
  FCombo->setMaxVisibleItems(FDropDownRows);
  FCombo->setFocusPolicy(Qt::StrongFocus);
  SetWidget(FCombo);
  SetBounds(0, 0, 145, 21);
  // The keys (and the wheel) choose in the closed box: a pick and a close-up
  // at once, so the window never sees a choice it was not told of.
  QObject::connect(FCombo, &QComboBox::activated, FCombo, [this](int row) {
    // While the popup is shown, the event filter has already picked, so this handles only choices
    // made in the closed box.
    if (!FCombo->Shown()) CloseUp(true, row);
  });
  ShowChoice();
}

TDBLookupComboBox::~TDBLookupComboBox() = default;

QComboBox* TDBLookupComboBox::ComboBox() const { return FCombo; }

void TDBLookupComboBox::SetPlaceholder(const QString& text) {
  // The box picks its first row when its placeholder goes: the choice stays
  // what it was.
  FCombo->setPlaceholderText(text);
  ShowChoice();
}

void TDBLookupComboBox::SetDropDownRows(int rows) {
  FDropDownRows = rows;
  // The widget gets at least one row; FDropDownRows keeps the value as given.
  FCombo->setMaxVisibleItems(std::max(1, rows));
}

bool TDBLookupComboBox::ListVisible() const { return FCombo->Shown(); }

void TDBLookupComboBox::DropDown() { FCombo->showPopup(); }

// Order: hide the popup, then Pick, then OnCloseUp, then sync the box with FText.
void TDBLookupComboBox::CloseUp(bool pick, int row) {
  // A close-up that starts while another is running is ignored.
  if (FClosingUp) return;
  FClosingUp = true;
  if (FCombo->Shown()) FCombo->hidePopup();
  FClosingUp = false;
  // Pick and the close-up event each run in their own Dispatch call.
  if (pick) Dispatch([&] { Pick(row); });
  Dispatch([this] { Fire(FOnCloseUp); });
  // A failed pick leaves the box showing what is chosen.
  ShowChoice();
}

// A pick made from code goes through the same path as the user's, including OnCloseUp.
void TDBLookupComboBox::SelectItem(int row) { CloseUp(true, row); }

// Without a list dataset, or with a row outside the model, nothing changes and OnClick is not
// fired.
void TDBLookupComboBox::Pick(int row) {
  TDataSet* d = ListDataSet();
  if (!d || row < 0 || row >= FModel->rowCount()) return;
  const QString text = FModel->CellText(row, 0);
  // Searches the key field, or the list field when no key field is set, for the shown cell text.
  // Locate's result is not checked: FText becomes the text in any case.
  d->Locate(KeyField().isEmpty() ? ListField() : KeyField(), text);
  FText = text;
  ShowChoice();
  Fire(FOnClick);
}

// Shows the first row whose text equals FText, or none (-1) when FText is empty or matches no row.
// For example, with rows A, B, C and FText "B", row 1 is shown.
void TDBLookupComboBox::ShowChoice() {
  int shown = -1;
  if (!FText.isEmpty())
    for (int r = 0; r < FModel->rowCount() && shown < 0; ++r)
      if (FModel->CellText(r, 0) == FText) shown = r;
  // The index is set only when it differs, so an unchanged choice sets nothing.
  if (FCombo->currentIndex() != shown) FCombo->setCurrentIndex(shown);
}

void TDBLookupComboBox::ListEvent(TDataEvent event) {
  if (event == TDataEvent::ActiveChanged && !FText.isEmpty()) {
    // Opened again: the choice stays only while its row is there, and that
    // row is the current one again.
    if (TDataSet* d = ListDataSet()) {
      // found stays false if the dispatched Locate does not complete.
      bool found = false;
      Dispatch([&] { found = d->Locate(KeyField().isEmpty() ? ListField() : KeyField(), FText); });
      // The row of the choice is gone, so the box shows nothing from then on.
      if (!found) FText.clear();
    }
  }
  ShowChoice();
}

// ---------------------------------------------------------------- TDBLookupListBox

// The list of a lookup list box: whatever moves its current item (a click,
// the arrow keys, Home, End, the page keys, letters typed) moves the
// dataset's cursor to that row, and the highlight shows where the cursor is.
// A row the dataset refuses to move to is not highlighted: the highlight goes
// back to the row the commands act on.
class TLookupListView : public QListView {
public:
  explicit TLookupListView(TDBLookupListBox* owner) : FOwner(owner) {}

protected:
  // The index under the mouse is taken before the base handler runs. A press elsewhere or with
  // another button only puts the highlight back on the cursor's row.
  void mousePressEvent(QMouseEvent* event) override {
    const QModelIndex at = indexAt(event->position().toPoint());
    {
      const QScopedValueRollback byUser(FByUser, true);
      QListView::mousePressEvent(event);
    }
    // FByUser is true during the base handler, so the current-item change it causes is passed to
    // the dataset by currentChanged.
    if (!at.isValid() || event->button() != Qt::LeftButton) {
      FOwner->Follow();
      return;
    }
    FOwner->FFollowing = true;
    const int row = at.row();
    // Model rows count from 0 and RecNo from 1: row 0 is record 1.
    FOwner->MoveTo([row](TDataSet* d) { d->SetRecNo(row + 1); });
    Dispatch([this] { FOwner->Click(); });
  }
  // Dragging is accepted and ignored, so it does not move the current item.
  void mouseMoveEvent(QMouseEvent* event) override { event->accept(); }
  // The view's current item is first moved to the cursor's row without selecting anything. The
  // base key handling then steps from there: with the cursor on row 4, Down goes to row 5.
  void keyPressEvent(QKeyEvent* event) override {
    // The keys move from the row the dataset stands on, also when nothing
    // is highlighted yet or another window moved it.
    const int row = FOwner->FModel->CurrentRow();
    if (row >= 0 && row < model()->rowCount() && currentIndex().row() != row)
      selectionModel()->setCurrentIndex(model()->index(row, 0), QItemSelectionModel::NoUpdate);
    {
      const QScopedValueRollback byUser(FByUser, true);
      QListView::keyPressEvent(event);
    }
    // Movement keys turn on following. A typed letter that moves the current item has already
    // turned it on in currentChanged.
    if (Moves(event->key())) FOwner->FFollowing = true;
    FOwner->Follow();
  }
  // Only the user's moves are passed on: the view also moves its current
  // item itself while the dataset's rows come and go, and the dataset has
  // then placed its cursor already.
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override {
    QListView::currentChanged(current, previous);
    // Skips changes the view makes on its own, invalid indexes and moves to the row the cursor is
    // already on.
    if (!FByUser || !current.isValid() || current.row() == FOwner->FModel->CurrentRow()) return;
    FOwner->FFollowing = true;
    const int row = current.row();
    FOwner->MoveTo([row](TDataSet* d) { d->SetRecNo(row + 1); });
  }
  void focusInEvent(QFocusEvent* event) override {
    // Focus alone highlights nothing: the item view's own handler, which
    // would select the current row, is passed over on purpose.
    QAbstractScrollArea::focusInEvent(event);  // NOLINT(bugprone-parent-virtual-call)
    viewport()->update();
  }

private:
  // The keys that count as moves even when they do not change the current item, for example Up on
  // the first row.
  static bool Moves(int key) {
    switch (key) {
      case Qt::Key_Up:
      case Qt::Key_Down:
      case Qt::Key_Home:
      case Qt::Key_End:
      case Qt::Key_PageUp:
      case Qt::Key_PageDown: return true;
      default: return false;
    }
  }
  TDBLookupListBox* FOwner;
  // Set by QScopedValueRollback only around the base handlers, and reset when they return or
  // throw.
  bool FByUser = false;  // while the view handles the user's key or click
};

TDBLookupListBox::TDBLookupListBox(TComponent* owner) : TDBLookupControl(owner) {
  FList = new TLookupListView(this);
  FList->setModel(FModel.get());
  FList->setModelColumn(0);
  FList->setUniformItemSizes(true);
  // One highlighted row at most, and no editing in place.
  FList->setSelectionMode(QAbstractItemView::SingleSelection);
  FList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FList->setFocusPolicy(Qt::StrongFocus);
  SetWidget(FList);
  SetBounds(0, 0, 121, 97);
}

TDBLookupListBox::~TDBLookupListBox() = default;

QListView* TDBLookupListBox::ListView() const { return FList; }

// -1 when nothing is highlighted, which Follow sees to whenever the list is not following the
// cursor.
int TDBLookupListBox::SelectedRow() const {
  const QModelIndexList rows = FList->selectionModel()->selectedIndexes();
  return rows.isEmpty() ? -1 : rows.first().row();
}

void TDBLookupListBox::SetAlwaysShowCurrent(bool v) {
  FAlwaysShowCurrent = v;
  Follow();
}

// Follow runs afterwards whether or not the move succeeded, so the highlight ends on the row the
// cursor really stands on. Without a list dataset it only runs Follow.
void TDBLookupListBox::MoveTo(const std::function<void(TDataSet*)>& move) {
  if (TDataSet* d = ListDataSet()) Dispatch([&] { move(d); });
  Follow();
}

// Highlights and scrolls to the cursor's row once the user has moved (FFollowing) or with
// AlwaysShowCurrent. Otherwise, or with no valid cursor row, the highlight is cleared.
void TDBLookupListBox::Follow() {
  if (Destroying()) return;
  const int row = FModel->CurrentRow();
  if ((!FFollowing && !FAlwaysShowCurrent) || row < 0 || row >= FModel->rowCount()) {
    FList->selectionModel()->clear();
    return;
  }
  const QModelIndex at = FModel->index(row, 0);
  FList->selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect);
  FList->scrollTo(at);
}

// A dataset opened again shows no highlight until the user moves, unless AlwaysShowCurrent is set.
void TDBLookupListBox::ListEvent(TDataEvent event) {
  if (event == TDataEvent::ActiveChanged) FFollowing = false;
  Follow();
}

// ---------------------------------------------------------------- TDBNavigator

namespace {

// The navigator's link: any news of the dataset may change which buttons work.
class TNavigatorLink : public TDataLink {
public:
  explicit TNavigatorLink(TDBNavigator* navigator) : TDataLink(navigator), FNavigator(navigator) {}
  void ActiveChanged() override { Update(); }
  void DataSetChanged() override { Update(); }
  void DataSetScrolled() override { Update(); }
  void RowChanged(int) override { Update(); }
  void RowInserted(int) override { Update(); }
  void RowDeleted(int) override { Update(); }
  void RecordChanged(TField*) override { Update(); }
  void EditingChanged() override { Update(); }
  // Public so the navigator's destructor can set it to null.
  TDBNavigator* FNavigator;

private:
  // Does nothing once the navigator is gone or being destroyed.
  void Update() {
    if (FNavigator && !FNavigator->Destroying()) FNavigator->UpdateButtons();
  }
};

// Indexed like the buttons: entry i belongs to the button with flag 1 << i.
const char* const kDefaultHints[TDBNavigator::ButtonCount] = {
    "First record",  "Prior record", "Next record", "Last record", "Insert record",
    "Delete record", "Edit record",  "Post edit",   "Cancel edit", "Refresh data"};

// The button pictures, drawn: |◀ ◀ ▶ ▶| + − ▲ ✓ ✗ ⟳.
QIcon ButtonIcon(int index) {
  // Draws the picture for button i in black on a transparent 16 by 16 pixmap; any index past 8
  // gets the refresh arrow.
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ink(0, 0, 0);
  p.setPen(Qt::NoPen);
  p.setBrush(ink);
  auto triangle = [&](bool left, qreal x) {
    QPainterPath path;
    if (left) {
      path.moveTo(x + 6, 3);
      path.lineTo(x, 8);
      path.lineTo(x + 6, 13);
    } else {
      path.moveTo(x, 3);
      path.lineTo(x + 6, 8);
      path.lineTo(x, 13);
    }
    path.closeSubpath();
    p.drawPath(path);
  };
  QPen line(ink, 2);
  switch (index) {
    case 0:
      p.drawRect(QRectF(3, 3, 2, 10));
      triangle(true, 6);
      break;
    case 1: triangle(true, 5); break;
    case 2: triangle(false, 5); break;
    case 3:
      triangle(false, 4);
      p.drawRect(QRectF(11, 3, 2, 10));
      break;
    case 4:
      p.drawRect(QRectF(7, 3, 2, 10));
      p.drawRect(QRectF(3, 7, 10, 2));
      break;
    case 5: p.drawRect(QRectF(3, 7, 10, 2)); break;
    case 6: {
      QPainterPath path;
      path.moveTo(3, 11);
      path.lineTo(8, 4);
      path.lineTo(13, 11);
      path.closeSubpath();
      p.drawPath(path);
      break;
    }
    case 7:
      p.setPen(line);
      p.setBrush(Qt::NoBrush);
      p.drawPolyline(QPolygonF({QPointF(3, 8), QPointF(7, 12), QPointF(13, 4)}));
      break;
    case 8:
      p.setPen(line);
      p.drawLine(QPointF(4, 4), QPointF(12, 12));
      p.drawLine(QPointF(12, 4), QPointF(4, 12));
      break;
    default:
      p.setPen(line);
      p.setBrush(Qt::NoBrush);
      // Angles are in sixteenths of a degree: the arc starts at 60 degrees and spans 290, leaving
      // a 70-degree gap for the arrowhead drawn next.
      p.drawArc(QRectF(3, 3, 10, 10), 60 * 16, 290 * 16);
      p.setPen(Qt::NoPen);
      p.setBrush(ink);
      p.drawPolygon(QPolygonF({QPointF(10, 1), QPointF(14, 4), QPointF(10, 7)}));
      break;
  }
  // Painting is finished before the pixmap is turned into an icon.
  p.end();
  return QIcon(pixmap);
}

}  // namespace

// Makes one button per index below ButtonCount, each tied to flag 1 << i; a click goes through
// Dispatch to BtnClick. The later calls apply the default visible set, the hints and the enabled
// states.
TDBNavigator::TDBNavigator(TComponent* owner)
    : TWinControl(owner), FLink(std::make_unique<TNavigatorLink>(this)), FHints(std::make_unique<TStringList>()) {
  auto* panel = new QWidget();
  panel->setAutoFillBackground(true);
  auto* layout = new QHBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  for (int i = 0; i < ButtonCount; ++i) {
    auto* b = new QToolButton(panel);
    b->setIcon(ButtonIcon(i));
    b->setFocusPolicy(Qt::TabFocus);
    FrameWhileFocused(b);
    // Ignored size policies with equal stretch give every visible button the same share of the
    // width, whatever the icon size.
    b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    layout->addWidget(b, 1);
    // For example, i = 2 gives flag 1 << 2 = 4.
    const auto button = static_cast<TNavigateBtn>(1 << i);
    QObject::connect(b, &QToolButton::clicked, b, [this, button] { Dispatch([this, button] { BtnClick(button); }); });
    FButtons[static_cast<size_t>(i)] = b;
  }
  // Any change to the hint list updates the buttons' hints.
  FHints->OnChange = [this] { UpdateHints(); };
  SetWidget(panel);
  SetBounds(0, 0, 240, 25);
  SetVisibleButtons(FVisibleButtons);
  UpdateHints();
  UpdateButtons();
}

// Cuts the hint callback and the link's back pointer before detaching the source, so news sent
// during the detach does not reach the navigator.
TDBNavigator::~TDBNavigator() {
  FHints->OnChange = nullptr;
  static_cast<TNavigatorLink*>(FLink.get())->FNavigator = nullptr;
  FLink->SetDataSource(nullptr);
}

void TDBNavigator::SetDataSource(TDataSource* source) {
  FLink->SetDataSource(source);
  UpdateButtons();
}

void TDBNavigator::SetFlat(bool flat) {
  FFlat = flat;
  for (QToolButton* b : FButtons) b->setAutoRaise(flat);
}

void TDBNavigator::SetHints(TStrings* hints) {
  // Copies the lines into the navigator's own list; a null list is ignored.
  if (hints) FHints->Assign(hints);
}

void TDBNavigator::SetButtonNames(const QStringList& names) {
  FButtonNames = names;
  UpdateHints();
}

void TDBNavigator::SetShowHint(bool show) {
  TWinControl::SetShowHint(show);
  UpdateHints();
}

void TDBNavigator::SetVisibleButtons(TNavButtonSet buttons) {
  FVisibleButtons = buttons;
  for (int i = 0; i < ButtonCount; ++i)
    FButtons[static_cast<size_t>(i)]->setVisible(buttons.testFlag(static_cast<TNavigateBtn>(1 << i)));
}

// Returns null for a value that is not exactly one button's flag, such as 0 or two flags combined.
QToolButton* TDBNavigator::Button(TNavigateBtn button) const {
  for (int i = 0; i < ButtonCount; ++i)
    if (button == (1 << i)) return FButtons[static_cast<size_t>(i)];
  return nullptr;
}

// Line i of the hints, when present and not empty, replaces the default hint. The accessible name
// prefers the button name and falls back to the hint. Tooltips appear only with ShowHint.
void TDBNavigator::UpdateHints() {
  for (int i = 0; i < ButtonCount; ++i) {
    const QString line = i < FHints->Count() ? FHints->Get(i) : QString();
    const QString hint = line.isEmpty() ? QString::fromLatin1(kDefaultHints[i]) : line;
    QToolButton* b = FButtons[static_cast<size_t>(i)];
    const QString name = i < FButtonNames.size() ? FButtonNames[i] : QString();
    b->setAccessibleName(name.isEmpty() ? hint : name);
    b->setToolTip(ShowHint() ? hint : QString());
  }
}

// The array is in button order. First and Prior need a record before the current one; Next and
// Last need one after it. Insert needs an active link, Delete needs rows, and Edit needs rows
// outside editing. Post and Cancel work only while editing, and Refresh only when active and not
// editing. For example, at RecNo 5 of 5, Next and Last are disabled.
void TDBNavigator::UpdateButtons() {
  const bool active = FLink->Active();
  TDataSet* d = active ? FLink->DataSet() : nullptr;
  const bool rows = d && !d->IsEmpty();
  const bool editing = d && (d->State() == dsEdit || d->State() == dsInsert);
  const bool atFirst = !rows || d->RecNo() <= 1;
  const bool atLast = !rows || d->RecNo() >= d->RecordCount();
  const bool enabled[ButtonCount] = {
      rows && !atFirst, rows && !atFirst, rows && !atLast, rows && !atLast,   active, rows,
      rows && !editing, editing,          editing,         active && !editing};
  for (int i = 0; i < ButtonCount; ++i) FButtons[static_cast<size_t>(i)]->setEnabled(enabled[i]);
}

// Does nothing while the link is inactive. Afterwards the buttons are updated here as well, not
// only through the link's news.
void TDBNavigator::BtnClick(TNavigateBtn button) {
  if (!FLink->Active()) return;
  TDataSet* d = FLink->DataSet();
  switch (button) {
    case nbFirst: d->First(); break;
    case nbPrior: d->Prior(); break;
    case nbNext: d->Next(); break;
    case nbLast: d->Last(); break;
    // Insert appends at the end rather than inserting at the cursor.
    case nbInsert: d->Append(); break;
    case nbDelete: d->Delete(); break;
    case nbEdit: d->Edit(); break;
    case nbPost: d->Post(); break;
    case nbCancel: d->Cancel(); break;
    case nbRefresh: {
      // Read again from the database, on the same row where it still is.
      const int row = d->RecNo();
      d->Close();
      d->Open();
      // The row is clamped to the new count: RecNo 7 with 5 records after reopening lands on 5. A
      // RecNo of 0 or less is not restored.
      if (row > 0) d->SetRecNo(std::min(row, d->RecordCount()));
      break;
    }
  }
  UpdateButtons();
}

// The dataset classes are registered first, then each control class.
void RegisterStoreClasses() {
  RegisterDatasetClasses();
  RegisterComponentClass<TDBEdit>();
  RegisterComponentClass<TDBText>();
  RegisterComponentClass<TDBMemo>();
  RegisterComponentClass<TDBLookupComboBox>();
  RegisterComponentClass<TDBLookupListBox>();
  RegisterComponentClass<TDBGrid>();
  RegisterComponentClass<TDBNavigator>();
}
