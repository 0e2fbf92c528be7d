/*
 * Mirrors a tree of menu items onto the toolkit's actions and menus. Each TMenuItem owns a QAction
 * and, once it holds children, a QMenu, so adding or removing an item also adds or removes its
 * action in the parent's submenu. A TMenu owns a root item with no owner that holds the top-level
 * items and points back to the menu; any item climbs to that root to report tree changes through
 * the menu's OnChange. Triggering an action passes Click to Dispatch, and Click runs OnClick only
 * while the item is enabled.
 */
#include "platform/Menus.h"

#include "core/Exceptions.h"
#include "platform/Dispatch.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include <algorithm>

// The low byte is the key code and bits 0x2000, 0x4000 and 0x8000 add Shift, Ctrl and Alt; for
// example 0x4053 is 'S' (0x53) with Ctrl, giving Ctrl+S.
QKeySequence ShortCutToKeySequence(TShortCut shortCut) {
  if (shortCut == 0) return QKeySequence();
  const int vk = shortCut & 0xFF;
  int key = 0;
  // Codes 0x70 to 0x87 are F1 to F24 in order: 0x71 gives Key_F1 + 1, which is F2.
  if (vk >= 0x70 && vk <= 0x87)
    key = Qt::Key_F1 + (vk - 0x70);
  else if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))
    key = vk;
  else {
    // A key code outside the letters, digits, function keys and this list gives an empty sequence,
    // so the item gets no shortcut and its modifier bits are dropped too.
    switch (vk) {
      case 0x08: key = Qt::Key_Backspace; break;
      case 0x09: key = Qt::Key_Tab; break;
      case 0x0D: key = Qt::Key_Return; break;
      case 0x1B: key = Qt::Key_Escape; break;
      case 0x20: key = Qt::Key_Space; break;
      case 0x21: key = Qt::Key_PageUp; break;
      case 0x22: key = Qt::Key_PageDown; break;
      case 0x23: key = Qt::Key_End; break;
      case 0x24: key = Qt::Key_Home; break;
      case 0x25: key = Qt::Key_Left; break;
      case 0x26: key = Qt::Key_Up; break;
      case 0x27: key = Qt::Key_Right; break;
      case 0x28: key = Qt::Key_Down; break;
      case 0x2D: key = Qt::Key_Insert; break;
      case 0x2E: key = Qt::Key_Delete; break;
      default: return QKeySequence();
    }
  }
  // Letters and digits keep their code as the toolkit key, since the toolkit numbers those keys by
  // their ASCII values.
  int mods = 0;
  if (shortCut & 0x2000) mods |= Qt::SHIFT;
  if (shortCut & 0x4000) mods |= Qt::CTRL;
  if (shortCut & 0x8000) mods |= Qt::ALT;
  return QKeySequence(key | mods);
}

QString ShortCutToText(TShortCut shortCut) {
  // PortableText keeps the English key names ("Ctrl+S") whatever the platform's language; 0 gives
  // an empty string.
  return ShortCutToKeySequence(shortCut).toString(QKeySequence::PortableText);
}

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner) {
  FQAction = new QAction();
  // The action is the connection's context object, so the connection ends when the action is
  // deleted.
  QObject::connect(FQAction, &QAction::triggered, FQAction, [this] { Dispatch([this] { Click(); }); });
}

TMenuItem::~TMenuItem() {
  // Children forget this item first, so their later destruction does not call Remove on it; the
  // item then leaves its own parent.
  for (TMenuItem* child : FItems) child->FParent = nullptr;
  if (FParent) FParent->Remove(this);
  delete FSubMenu.data();
  delete FQAction.data();
}

void TMenuItem::SetAction(TComponent* action) { SetReference(FAction, action); }

void TMenuItem::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  // Drops the reference when the linked action component is removed, so it is not left pointing at
  // a deleted object.
  if (operation == TOperation::opRemove && component == FAction) FAction = nullptr;
}

void TMenuItem::SetCaption(const QString& caption) {
  if (caption == FCaption) return;
  FCaption = caption;
  // The caption "-" turns the action into a separator.
  FQAction->setSeparator(IsLine());
  // "&" marks the access key, as the toolkit reads it; a separator shows no text.
  FQAction->setText(IsLine() ? QString() : caption);
  Changed();
}

void TMenuItem::SetChecked(bool checked) {
  FChecked = checked;
  // An item stays checkable once it has been checked; unchecking clears the check mark only.
  FQAction->setCheckable(checked || FQAction->isCheckable());
  FQAction->setChecked(checked);
}

void TMenuItem::SetEnabled(bool enabled) {
  FEnabled = enabled;
  FQAction->setEnabled(enabled);
}

void TMenuItem::SetHint(const QString& hint) {
  FHint = hint;
  FQAction->setStatusTip(hint);
}

void TMenuItem::SetShortCut(TShortCut shortCut) {
  if (shortCut == FShortCut) return;
  FShortCut = shortCut;
  FQAction->setShortcut(ShortCutToKeySequence(shortCut));
  Changed();
}

void TMenuItem::SetVisible(bool visible) {
  FVisible = visible;
  FQAction->setVisible(visible);
}

TMenuItem* TMenuItem::Items(int index) const {
  // An index outside 0..Count()-1 goes to RaiseListIndexError.
  if (index < 0 || index >= Count()) RaiseListIndexError(index);
  return FItems[static_cast<size_t>(index)];
}

void TMenuItem::Add(TMenuItem* item) {
  // An item already under this parent is ignored; one under another parent is moved, so an item
  // sits in at most one list.
  if (!item || item->FParent == this) return;
  if (item->FParent) item->FParent->Remove(item);
  item->FParent = this;
  FItems.push_back(item);
  // The submenu is made on the first child; setMenu makes the item's action open it.
  if (!FSubMenu) {
    FSubMenu = new QMenu();
    FQAction->setMenu(FSubMenu);
  }
  FSubMenu->addAction(item->FQAction);
  Changed();
}

void TMenuItem::Remove(TMenuItem* item) {
  auto it = std::find(FItems.begin(), FItems.end(), item);
  if (it == FItems.end()) return;
  FItems.erase(it);
  item->FParent = nullptr;
  // The submenu is kept even when its last child leaves.
  if (FSubMenu && item->FQAction) FSubMenu->removeAction(item->FQAction);
  Changed();
}

void TMenuItem::Click() {
  // A submenu opens; it runs no command of its own unless it has a handler.
  if (FEnabled && FOnClick) FOnClick(this);
}

void TMenuItem::SetParentComponent(TComponent* parent) {
  // A definition may nest an item under a menu, where it joins the menu's root item, or under
  // another item.
  if (auto* menu = qobject_cast<TMenu*>(parent)) {
    menu->Items()->Add(this);
    return;
  }
  if (auto* item = qobject_cast<TMenuItem*>(parent)) {
    item->Add(this);
    return;
  }
  TComponent::SetParentComponent(parent);
}

// Only the root item has FMenu set, so this climbs to it; an item tree not attached to a menu
// gives null.
TMenu* TMenuItem::Menu() const {
  const TMenuItem* root = this;
  while (root->FParent) root = root->FParent;
  return root->FMenu;
}

void TMenuItem::Changed() {
  if (TMenu* menu = Menu())
    if (menu->OnChange) menu->OnChange();
}

TMenu::TMenu(TComponent* owner) : TComponent(owner), FItems(new TMenuItem(nullptr)) { FItems->FMenu = this; }

TMenu::~TMenu() {
  // OnChange is cleared first so removing items does not notify a menu being destroyed; removing
  // from the end keeps the indices valid.
  OnChange = nullptr;
  // Items owned by the window outlive the menu only as loose items.
  while (FItems->Count() > 0) FItems->Remove(FItems->Items(FItems->Count() - 1));
  delete FItems;
}

static TMenuItem* FindIn(TMenuItem* item, const QString& caption) {
  for (int i = 0; i < item->Count(); ++i) {
    TMenuItem* child = item->Items(i);
    // "&" is stripped from both sides, so "File" finds "&File"; the search is depth-first and
    // returns the first match.
    if (QString(child->Caption()).remove(QLatin1Char('&')) == QString(caption).remove(QLatin1Char('&'))) return child;
    if (TMenuItem* found = FindIn(child, caption)) return found;
  }
  return nullptr;
}

TMenuItem* TMenu::FindItem(const QString& caption) const { return FindIn(FItems, caption); }

static TMenuItem* FindShortCutIn(TMenuItem* item, const QKeySequence& keys) {
  for (int i = 0; i < item->Count(); ++i) {
    TMenuItem* child = item->Items(i);
    // A hidden or disabled item is skipped together with every item below it.
    if (!child->Visible() || !child->Enabled()) continue;
    if (child->ShortCut() != 0 && ShortCutToKeySequence(child->ShortCut()) == keys) return child;
    if (TMenuItem* found = FindShortCutIn(child, keys)) return found;
  }
  return nullptr;
}

TMenuItem* TMenu::FindShortCut(const QKeySequence& keys) const {
  return keys.isEmpty() ? nullptr : FindShortCutIn(FItems, keys);
}

static void AddShortcutActions(TMenuItem* item, QWidget* window) {
  for (int i = 0; i < item->Count(); ++i) {
    TMenuItem* child = item->Items(i);
    if (child->ShortCut() != 0) window->addAction(child->QtAction());
    AddShortcutActions(child, window);
  }
}

void TMainMenu::BuildMenuBar(QMenuBar* bar, QWidget* window) const {
  // Every action the window already has is removed before the shortcut actions are added again, so
  // rebuilding adds no duplicates.
  bar->clear();
  for (int i = 0; i < FItems->Count(); ++i) bar->addAction(FItems->Items(i)->QtAction());
  if (window) {
    for (QAction* a : window->actions()) window->removeAction(a);
    AddShortcutActions(FItems, window);
  }
}

TPopupMenu::TPopupMenu(TComponent* owner) : TMenu(owner) {
  // The root gets a submenu even with no items, since Popup shows the root's submenu.
  FItems->FSubMenu = new QMenu();
  FItems->FQAction->setMenu(FItems->FSubMenu);
}

void TPopupMenu::Popup(int x, int y) {
  // OnPopup runs before the menu shows, so it can still change the items.
  if (FOnPopup) FOnPopup(this);
  if (FItems->SubMenu()) FItems->SubMenu()->popup(QPoint(x, y));
}
