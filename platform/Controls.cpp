/*
 * Controls wrap a toolkit widget and keep their own bounds, visibility, font and colour, pushing
 * them to the widget only once it has a parent. A TWinControl holds child controls and places them
 * in Realign. Edge-aligned children are placed first. Anchored ones are then moved by how much the
 * client size has changed since their anchor rules were recorded. Each control filters its
 * widget's events and turns resizes, context menu requests, key presses and clicks into control
 * events run through Dispatch. Font and colour flow down from parent to children through
 * ParentFontChanged and ParentColorChanged.
 */
#include "platform/Controls.h"

#include "core/Exceptions.h"
#include "platform/Dispatch.h"
#include "platform/Menus.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPalette>
#include <QWidget>

#include <algorithm>

int CursorToQtShape(int cursor) {
  switch (cursor) {
    case -2: return Qt::ArrowCursor;
    case -3: return Qt::CrossCursor;
    case -4: return Qt::IBeamCursor;
    case -9: return Qt::SizeHorCursor;
    case -11: return Qt::WaitCursor;
    case -14: return Qt::SplitHCursor;
    case -15: return Qt::SplitVCursor;
    case -21: return Qt::PointingHandCursor;
    // A number without a shape gives -1, which SetCursor turns into the widget's default cursor.
    default: return -1;
  }
}

QChar KeyEventChar(const QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return kEnterKey;
    case Qt::Key_Escape: return kEscapeKey;
    case Qt::Key_Backspace: return QChar(8);
    case Qt::Key_Tab: return QChar(9);
    default: break;
  }
  const QString text = event->text();
  // Keys that type nothing, or several characters at once, give the null character, which
  // FilterKeyPress lets through.
  return text.size() == 1 ? text[0] : QChar();
}

namespace {

// The control whose key handler is replaying a changed character, so that the
// replayed press passes that handler by.
const TControl* gReplayingKeyFor = nullptr;

int KeyForChar(QChar c) {
  switch (c.unicode()) {
    case 13: return Qt::Key_Return;
    case 27: return Qt::Key_Escape;
    case 8: return Qt::Key_Backspace;
    case 9: return Qt::Key_Tab;
    default: break;
  }
  // For ASCII letters and digits the toolkit key code is the upper-case character, so 'a' becomes
  // Qt::Key_A; other characters get Key_unknown and travel only as text.
  if (c.unicode() < 128 && c.isLetterOrNumber()) return c.toUpper().unicode();
  if (c == QLatin1Char(' ')) return Qt::Key_Space;
  return Qt::Key_unknown;
}

}  // namespace

bool TControl::FilterKeyPress(TControl* origin, QObject* target, const QKeyEvent* event,
                              const TKeyPressEvent& handler) {
  // The replayed press comes back through this filter and goes on to the widget untouched.
  if (gReplayingKeyFor == origin) return false;
  QChar key = KeyEventChar(event);
  if (key.isNull()) return false;
  const QChar typed = key;
  // The lambda passes `key` by reference, so the handler may change it or set it to null.
  Dispatch([&] { handler(origin, key); });
  // If the character is unchanged, the widget handles the original event.
  if (key == typed) return false;
  // If the character was set to null, the press is swallowed.
  if (key.isNull()) return true;
  // A changed character is typed instead of the one pressed. Control
  // characters carry no text, as the keyboard sends them.
  const QString text = key.unicode() < 32 ? QString() : QString(key);
  QKeyEvent replacement(QEvent::KeyPress, KeyForChar(key), Qt::NoModifier, text);
  // Saved and restored, so a replay nested inside another leaves the outer marker in place
  // afterwards.
  const TControl* previous = gReplayingKeyFor;
  gReplayingKeyFor = origin;
  QCoreApplication::sendEvent(target, &replacement);
  gReplayingKeyFor = previous;
  return true;
}

TControl::TControl(TComponent* owner) : TComponent(owner), FFont(std::make_unique<TFont>()) {
  FParentColor = true;
  // A font change not made by ParentFontChanged means the control now has its own font, so
  // ParentFont is cleared.
  FFont->OnChange = [this] {
    if (!FApplyingParentFont) FParentFont = false;
    ApplyFont();
  };
}

TControl::~TControl() {
  // Detached so that later changes to the font no longer call back into this control.
  FFont->OnChange = nullptr;
  if (FParent) FParent->RemoveControl(this);
  // FWidget is a QPointer, so a widget already deleted elsewhere reads as null here.
  delete FWidget.data();
}

void TControl::SetWidget(QWidget* widget) {
  FWidget = widget;
  FWidth = widget->width();
  FHeight = widget->height();
  // The control sees its widget's events before the widget does, through eventFilter.
  widget->installEventFilter(this);
  // Replaces the FParentColor set in the constructor with what the descendant asks for.
  FParentColor = DefaultParentColor();
  ApplyFont();
  ApplyColor();
}

void TControl::SetBounds(int left, int top, int width, int height) {
  SetBoundsFromParent(left, top, width, height);
  // Anchor rules follow explicit bounds only; a call made while geometry is being applied leaves
  // them unchanged.
  if (!FSettingGeometry) UpdateAnchorRules();
  // An aligned control's parent lays it out again, which may override the bounds just set.
  if (FParent && FAlign != alNone) FParent->Realign();
}

void TControl::SetBoundsFromParent(int left, int top, int width, int height) {
  // Negative sizes are clamped, so a width of -5 becomes 0.
  width = std::max(0, width);
  height = std::max(0, height);
  const bool sized = width != FWidth || height != FHeight;
  if (left == FLeft && top == FTop && !sized) return;
  FLeft = left;
  FTop = top;
  FWidth = width;
  FHeight = height;
  ApplyGeometry();
  // A container whose size changed lays out its own children again.
  if (sized)
    if (auto* self = qobject_cast<TWinControl*>(this)) self->Realign();
}

void TControl::ApplyGeometry() {
  // Without a widget or a parent the bounds are only stored; InsertControl applies them later.
  if (!FWidget || !FParent) return;
  // Set around setGeometry so the Resize event it raises is not taken in eventFilter as a toolkit
  // resize.
  FSettingGeometry = true;
  FWidget->setGeometry(FLeft, FTop, FWidth, FHeight);
  FSettingGeometry = false;
}

void TControl::UpdateAnchorRules() {
  // Without a parent there is no client size to hold the control against, so the rules are marked
  // invalid.
  if (!FParent) {
    FAnchorRules.valid = false;
    return;
  }
  const QRect client = FParent->ClientRect();
  FAnchorRules.bounds = BoundsRect();
  FAnchorRules.parentWidth = client.width();
  FAnchorRules.parentHeight = client.height();
  FAnchorRules.valid = true;
}

void TControl::SetAlign(TAlign align) {
  if (align == FAlign) return;
  FAlign = align;
  if (FParent) FParent->Realign();
}

void TControl::SetAnchors(TAnchors anchors) {
  FAnchors = anchors;
  UpdateAnchorRules();
}

void TControl::SetVisible(bool visible) {
  if (visible == FVisible) return;
  FVisible = visible;
  ApplyVisibility();
  if (FParent && FAlign != alNone) FParent->Realign();
}

void TControl::ApplyVisibility() {
  if (FWidget && FParent) FWidget->setVisible(FVisible);
}

bool TControl::Showing() const {
  for (const TControl* c = this; c; c = c->FParent)
    if (!c->FVisible) return false;
  // Every FVisible up the parent chain must be set, and the toolkit must also report the widget
  // visible.
  return FWidget && FWidget->isVisible();
}

void TControl::SetEnabled(bool enabled) {
  FEnabled = enabled;
  if (FWidget) FWidget->setEnabled(enabled);
}

void TControl::SetHint(const QString& hint) {
  FHint = hint;
  if (!FWidget) return;
  // The tip is shown only with ShowHint; the hint text is kept either way.
  FWidget->setToolTip(FShowHint ? hint : QString());
  // A control without text of its own (a button with only a picture) is
  // known to screen readers by its hint, shown as a tip or not.
  if (!hint.isEmpty() && GetText().isEmpty()) FWidget->setAccessibleName(hint);
}

void TControl::SetShowHint(bool show) {
  FShowHint = show;
  SetHint(FHint);
}

void TControl::SetCursor(int cursor) {
  FCursor = cursor;
  if (!FWidget) return;
  const int shape = CursorToQtShape(cursor);
  if (shape < 0)
    FWidget->unsetCursor();
  else
    FWidget->setCursor(static_cast<Qt::CursorShape>(shape));
}

void TControl::SetAction(TComponent* action) { SetReference(FAction, action); }

void TControl::SetText(const QString& text) { FText = text; }

void TControl::SetColor(TColor color) {
  // Setting a colour always drops ParentColor, even when the colour equals the current one.
  FParentColor = false;
  if (color == FColor) return;
  FColor = color;
  ApplyColor();
}

void TControl::SetParentColor(bool parentColor) {
  FParentColor = parentColor;
  // Turning ParentColor on takes the parent's colour at once.
  if (parentColor && FParent) {
    FColor = FParent->Color();
    ApplyColor();
  }
}

void TControl::ParentColorChanged() {
  if (FParentColor && FParent) {
    FColor = FParent->Color();
    ApplyColor();
  }
}

void TControl::SetFont(TFont* font) {
  if (font) FFont->Assign(font);
}

void TControl::SetParentFont(bool parentFont) {
  FParentFont = parentFont;
  if (parentFont) ParentFontChanged();
}

void TControl::ParentFontChanged() {
  if (!FParentFont || !FParent) return;
  // The guard keeps the font's OnChange handler from clearing FParentFont for this inherited
  // change.
  FApplyingParentFont = true;
  FFont->Assign(FParent->Font());
  FApplyingParentFont = false;
}

void TControl::SetPopupMenu(TPopupMenu* menu) { SetReference(FPopupMenu, menu); }

void TControl::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation != TOperation::opRemove) return;
  // References to a popup menu or action that is being destroyed are dropped.
  if (component == FPopupMenu) FPopupMenu = nullptr;
  if (component == FAction) FAction = nullptr;
}

int TControl::ColorRole() const { return QPalette::Window; }

// A quarter of the way into the widget, so a 200 by 100 widget opens the menu at (50, 25).
QPoint TControl::KeyboardMenuPoint() const { return QPoint(FWidget->width() / 4, FWidget->height() / 4); }

void TControl::ApplyFont() {
  if (!FWidget) return;
  FWidget->setFont(FFont->ToQFont());
  // The font's colour is the enabled look; a disabled control keeps the
  // style's greyed text, or it would look as if it could be used.
  QPalette p = FWidget->palette();
  const QColor text = ColorToQColor(FFont->Color());
  // Only the Active and Inactive groups get the font colour; the Disabled group keeps the style's.
  for (const auto group : {QPalette::Active, QPalette::Inactive})
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) p.setColor(group, role, text);
  FWidget->setPalette(p);
}

void TControl::ApplyColor() {
  if (!FWidget) return;
  QPalette p = FWidget->palette();
  // ColorRole lets a descendant choose which palette role the colour paints.
  p.setColor(static_cast<QPalette::ColorRole>(ColorRole()), ColorToQColor(FColor));
  FWidget->setPalette(p);
}

void TControl::SetParent(TWinControl* parent) {
  if (parent == FParent) return;
  if (parent == this) throw EInvalidOperation(QStringLiteral("A control cannot be its own parent"));
  // InsertControl sets FParent, so this control ends up with the new parent or with none.
  if (FParent) FParent->RemoveControl(this);
  if (parent) parent->InsertControl(this);
}

void TControl::SetParentComponent(TComponent* parent) {
  // Only a TWinControl can hold a control; the base refuses any other parent by throwing.
  if (auto* win = qobject_cast<TWinControl*>(parent)) {
    SetParent(win);
    return;
  }
  TComponent::SetParentComponent(parent);
}

void TControl::Loaded() { TComponent::Loaded(); }

void TControl::Click() { Fire(FOnClick); }

void TControl::Fire(const TNotifyEvent& event) {
  if (event) event(this);
}

void TControl::WidgetResized(int width, int height) {
  FWidth = width;
  FHeight = height;
}

bool TControl::eventFilter(QObject* watched, QEvent* event) {
  if (watched != FWidget) return false;
  switch (event->type()) {
    case QEvent::Resize:
      // Resizes caused by ApplyGeometry, or back to the size already known, are ignored.
      if (!FSettingGeometry && (FWidget->width() != FWidth || FWidget->height() != FHeight)) {
        const int w = FWidget->width(), h = FWidget->height();
        Dispatch([&] { WidgetResized(w, h); });
      }
      break;
    case QEvent::ContextMenu:
      // A desktop that also turns the Menu key into a context menu request
      // finds the menu open already.
      if (FPopupMenu && FPopupMenu->Items()->SubMenu() && FPopupMenu->Items()->SubMenu()->isVisible()) return true;
      // Our menu opens at the mouse position and the event is consumed, so the widget's own menu
      // does not appear.
      if (FPopupMenu) {
        const QPoint at = static_cast<QContextMenuEvent*>(event)->globalPos();
        Dispatch([&] { FPopupMenu->Popup(at.x(), at.y()); });
        return true;
      }
      break;
    case QEvent::KeyPress: {
      const auto* key = static_cast<QKeyEvent*>(event);
      // The Menu key and Shift+F10 open the context menu from the keyboard.
      const bool menuKey = key->key() == Qt::Key_Menu && key->modifiers() == Qt::NoModifier;
      const bool shiftF10 = key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier;
      if (FPopupMenu && (menuKey || shiftF10)) {
        // The point inside the widget is mapped to screen coordinates for Popup.
        const QPoint at = FWidget->mapToGlobal(KeyboardMenuPoint());
        Dispatch([&] { FPopupMenu->Popup(at.x(), at.y()); });
        return true;
      }
      // A control without a menu of ours offers the widget's own, as a
      // right click does (the desktop sends the Menu key's request itself).
      if (!FPopupMenu && shiftF10) {
        const QPoint at = KeyboardMenuPoint();
        QContextMenuEvent request(QContextMenuEvent::Keyboard, at, FWidget->mapToGlobal(at));
        QCoreApplication::sendEvent(FWidget, &request);
        return true;
      }
      // The keys of the context menu's commands work while the focus is here
      // (Delete in a list deletes its entry), and nowhere else.
      if (FPopupMenu) {
        const QKeySequence pressed(
            QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, static_cast<Qt::Key>(key->key())));
        if (TMenuItem* command = FPopupMenu->FindShortCut(pressed)) {
          Dispatch([command] { command->Click(); });
          return true;
        }
      }
      // Remaining presses go to the OnKeyPress handler, which may swallow or replace them.
      if (FOnKeyPress) return FilterKeyPress(this, watched, key, FOnKeyPress);
      break;
    }
    case QEvent::MouseButtonRelease:
      // The release is not consumed, so the widget still finishes its own handling of it.
      if (FClickOnMouseRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && FEnabled) {
        Dispatch([&] { Click(); });
      }
      break;
    case QEvent::MouseButtonDblClick:
      if (FOnDblClick) {
        Dispatch([&] { Fire(FOnDblClick); });
        return true;
      }
      break;
    default: break;
  }
  return false;
}

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl() {
  // Children that outlive this control (owned elsewhere) lose their parent,
  // and their widgets with it, before this control's widget goes.
  try {
    while (!FControls.empty()) FControls.back()->SetParent(nullptr);
  } catch (...) {
    HandleCurrentException();
  }
}

TControl* TWinControl::Controls(int index) const {
  // An index outside 0 to ControlCount()-1 raises an error before the vector is read.
  if (index < 0 || index >= ControlCount()) RaiseListIndexError(index);
  return FControls[static_cast<size_t>(index)];
}

void TWinControl::InsertControl(TControl* control) {
  FControls.push_back(control);
  control->FParent = this;
  if (control->FWidget) {
    // The widget moves into the client area, and the bounds and visibility stored while the
    // control had no parent take effect now.
    control->FWidget->setParent(ClientWidget());
    control->ApplyGeometry();
    control->ApplyVisibility();
  }
  // The child inherits font and colour and records anchor rules against this client area, then the
  // layout runs.
  control->ParentFontChanged();
  control->ParentColorChanged();
  control->UpdateAnchorRules();
  Realign();
}

void TWinControl::RemoveControl(TControl* control) {
  auto it = std::find(FControls.begin(), FControls.end(), control);
  // A control that is not a child is left alone.
  if (it == FControls.end()) return;
  FControls.erase(it);
  control->FParent = nullptr;
  if (control->FWidget) {
    // Hidden and unparented so the widget is not destroyed along with this control's widget.
    control->FWidget->hide();
    control->FWidget->setParent(nullptr);
  }
  // A parent that is being destroyed skips the layout.
  if (!Destroying()) Realign();
}

// AdjustClientRect lets a descendant take its borders off the full size.
QRect TWinControl::ClientRect() const { return AdjustClientRect(QRect(0, 0, FWidth, FHeight)); }

void TWinControl::EnableAlign() {
  // Calls nest: each DisableAlign needs one EnableAlign and the last one lays out; a call at zero
  // is ignored.
  if (FAlignDisabled > 0 && --FAlignDisabled == 0) Realign();
}

void TWinControl::Realign() {
  // Skipped while disabled, already laying out, loading or being destroyed; Loaded and EnableAlign
  // run the layout later.
  if (FAlignDisabled > 0 || FAligning || Loading() || Destroying()) return;
  FAligning = true;
  const QRect client = ClientRect();
  int x = client.x(), y = client.y(), w = client.width(), h = client.height();
  // Each kind is a pass over the children in list order, each child taking its strip from the
  // remaining area. In a 300 by 200 client, a 30-high top child gets (0,0,300,30) and a 20-high
  // bottom child gets y 180. A 50-wide left child then gets (0,30,50,150), and a client child
  // fills (50,30,250,150).
  for (TAlign kind : {alTop, alBottom, alLeft, alRight, alClient}) {
    for (TControl* c : FControls) {
      // Hidden children and those placed by the toolkit take no space.
      if (!c->FVisible || c->FAlign != kind || c->PlacedByToolkit()) continue;
      switch (kind) {
        case alTop:
          c->SetBoundsFromParent(x, y, w, c->FHeight);
          y += c->FHeight;
          h -= c->FHeight;
          break;
        case alBottom:
          c->SetBoundsFromParent(x, y + h - c->FHeight, w, c->FHeight);
          h -= c->FHeight;
          break;
        case alLeft:
          c->SetBoundsFromParent(x, y, c->FWidth, h);
          x += c->FWidth;
          w -= c->FWidth;
          break;
        case alRight:
          c->SetBoundsFromParent(x + w - c->FWidth, y, c->FWidth, h);
          w -= c->FWidth;
          break;
        default: c->SetBoundsFromParent(x, y, w, h); break;
      }
      // Children larger than what is left make the remaining area zero rather than negative.
      h = std::max(0, h);
      w = std::max(0, w);
    }
  }
  // Anchored children are placed from the bounds recorded in their rules, not their current ones,
  // so repeated layouts do not add up.
  for (TControl* c : FControls) {
    if (c->FAlign != alNone || !c->FAnchorRules.valid || c->PlacedByToolkit()) continue;
    const auto& r = c->FAnchorRules;
    // dx and dy are how much the client size has changed since the rules were recorded.
    const int dx = client.width() - r.parentWidth, dy = client.height() - r.parentHeight;
    int left = r.bounds.x(), top = r.bounds.y(), width = r.bounds.width(), height = r.bounds.height();
    const TAnchors a = c->FAnchors;
    // Anchored on both sides the control stretches, on the right only it moves, and on neither
    // side it moves half. If the client grew from 400 to 500 wide, a right-anchored child at left
    // 300 moves to 400 and an unanchored one moves to 350.
    if (a.testFlag(akLeft) && a.testFlag(akRight))
      width += dx;
    else if (a.testFlag(akRight))
      left += dx;
    else if (!a.testFlag(akLeft))
      left += dx / 2;
    if (a.testFlag(akTop) && a.testFlag(akBottom))
      height += dy;
    else if (a.testFlag(akBottom))
      top += dy;
    else if (!a.testFlag(akTop))
      top += dy / 2;
    // Goes through SetBoundsFromParent, so the anchor rules stay as recorded.
    c->SetBoundsFromParent(left, top, width, height);
  }
  FAligning = false;
}

void TWinControl::WidgetResized(int width, int height) {
  TControl::WidgetResized(width, height);
  // A toolkit resize of a container lays out its children again.
  Realign();
}

void TWinControl::Loaded() {
  TControl::Loaded();
  // Runs the layout that was skipped while loading.
  Realign();
}

bool TWinControl::Focused() const { return FWidget && FWidget->hasFocus(); }

// The toolkit must also show the widget, which in Qt needs every ancestor widget to be shown.
bool TWinControl::CanFocus() const { return FWidget && FVisible && FEnabled && FWidget->isVisible(); }

void TWinControl::SetFocus() {
  if (!CanFocus()) throw EInvalidOperation(QStringLiteral("Cannot focus a disabled or invisible window"));
  FWidget->setFocus(Qt::OtherFocusReason);
}

void TWinControl::ApplyFont() {
  TControl::ApplyFont();
  // Children with ParentFont take the new font once this widget has it.
  NotifyChildrenFont();
}

void TWinControl::NotifyChildrenFont() {
  for (TControl* c : FControls) c->ParentFontChanged();
}

void TWinControl::ParentFontChanged() { TControl::ParentFontChanged(); }

void TWinControl::ApplyColor() {
  TControl::ApplyColor();
  // Children with ParentColor take the new colour.
  for (TControl* c : FControls) c->ParentColorChanged();
}

void TWinControl::ParentColorChanged() { TControl::ParentColorChanged(); }
