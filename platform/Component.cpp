/*
 * Gives components an owner tree, case-insensitive names and free notifications. A component
 * constructed with an owner joins that owner's list, and each insertion or removal is announced
 * through Notification to the owner and its other components. Destruction goes through the class's
 * own delete: BeforeDestruction runs first while the object is whole, then the destructor tells
 * its listeners, deletes owned components and leaves its owner. Free notification links are
 * recorded on both sides.
 */
#include "platform/Component.h"

#include "core/Exceptions.h"
#include "platform/Dispatch.h"

#include <QEvent>
#include <QMetaObject>

#include <algorithm>

// The base class accepts no source; the error names both classes, with "nil" for a null source.
void TPersistent::Assign(const TPersistent* source) {
  throw EConvertError(QStringLiteral("Cannot assign a %1 to a %2")
                          .arg(source ? source->ClassName() : QStringLiteral("nil"), ClassName()));
}

// Uses the meta-object class name without its namespace qualification, so "Ns::TButton" gives
// "TButton".
QString TPersistent::ClassName() const {
  QString name = QString::fromLatin1(metaObject()->className());
  const qsizetype colon = name.lastIndexOf(QLatin1Char(':'));
  return colon >= 0 ? name.mid(colon + 1) : name;
}

namespace {
char16_t UpperAscii(QChar c) {
  const char16_t u = c.unicode();
  // Folds only ASCII a to z; any other character, accented letters included, compares as it is.
  return u >= 'a' && u <= 'z' ? static_cast<char16_t>(u - 32) : u;
}
}  // namespace

bool SameText(const QString& a, const QString& b) {
  // Strings of different length never match; otherwise "Form1" matches "FORM1" after ASCII
  // upper-casing.
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i)
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  return true;
}

int CompareText(const QString& a, const QString& b) {
  const qsizetype n = std::min(a.size(), b.size());
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t x = UpperAscii(a[i]), y = UpperAscii(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  // When all shared characters are equal the shorter string sorts first, so "ab" against "ABC"
  // gives -1.
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

TComponent::TComponent(TComponent* owner) {
  // The owner announces the new component to its other components while this object is still under
  // construction; the new component itself is not notified.
  if (owner) owner->InsertComponent(this);
}

TComponent::~TComponent() {
  FDestroying = true;
  // Those who asked to hear about this component forget it now. The owner
  // and its components hear of the removal from the owner; telling them
  // here as well would tell them twice.
  const auto listeners = FFreeNotifies;
  // Iterates a copy, since a listener's Notification may call RemoveFreeNotification and change
  // this list.
  for (TComponent* other : listeners) {
    if (!FOwner || (other != FOwner && other->FOwner != FOwner)) other->Notification(this, TOperation::opRemove);
    // Drops the back link, so the listener keeps no pointer to this component once it is gone.
    auto& back = other->FFreeNotifies;
    back.erase(std::remove(back.begin(), back.end(), this), back.end());
  }
  FFreeNotifies.clear();
  // Owned components go before this one leaves its owner, each removing itself from FComponents.
  DestroyComponents();
  if (FOwner) FOwner->RemoveComponent(this);
}

// Runs BeforeDestruction while the dynamic type is still whole, so overrides of it are reached.
// FTornDown limits it to one run, and an exception from it is handled rather than stopping the
// destruction.
void TComponent::operator delete(TComponent* component, std::destroying_delete_t) noexcept {
  // The address the object was allocated at, taken while its type is whole.
  void* memory = dynamic_cast<void*>(component);
  if (!component->FTornDown) {
    component->FTornDown = true;
    component->FDestroying = true;
    try {
      component->BeforeDestruction();
    } catch (...) {
      HandleCurrentException();
    }
  }
  component->~TComponent();
  ::operator delete(memory);
}

// Out of line, so that the compiler pairs every allocation with the class's
// own deallocation rather than with the global one it calls.
void* TComponent::operator new(std::size_t size) { return ::operator new(size); }

void TComponent::operator delete(void* memory) noexcept { ::operator delete(memory); }

// The default tear-down frees owned components while overrides in derived classes can still be
// called.
void TComponent::BeforeDestruction() { DestroyComponents(); }

bool TComponent::event(QEvent* event) {
  // deleteLater is routed through this class's delete, so BeforeDestruction runs as it does for
  // any other deletion.
  if (event->type() == QEvent::DeferredDelete) {
    delete this;
    return true;
  }
  return TPersistent::event(event);
}

void TComponent::DestroyComponents() {
  FDestroying = true;
  // Deletes from the back; each child's destructor calls RemoveComponent on this owner, which
  // shrinks the list until it is empty.
  while (!FComponents.empty()) {
    TComponent* last = FComponents.back();
    delete last;  // removes itself from FComponents
  }
}

TComponent* TComponent::Components(int index) const {
  if (index < 0 || index >= ComponentCount()) RaiseListIndexError(index);
  return FComponents[static_cast<size_t>(index)];
}

TComponent* TComponent::FindComponent(const QString& name) const {
  // An empty name matches nothing, so unnamed components are never found.
  if (name.isEmpty()) return nullptr;
  for (TComponent* c : FComponents)
    if (SameText(c->FName, name)) return c;
  return nullptr;
}

void TComponent::SetName(const QString& name) {
  if (name == FName) return;
  // Names need only be unique among the owner's components, compared case-insensitively: beside a
  // sibling "Button1", the name "BUTTON1" throws. A rename that changes only case finds this
  // component itself and passes.
  if (FOwner && !name.isEmpty()) {
    TComponent* other = FOwner->FindComponent(name);
    if (other && other != this) throw EComponentError(QStringLiteral("A component named %1 already exists").arg(name));
  }
  FName = name;
  setObjectName(name);
}

void TComponent::Loaded() { FLoading = false; }

void TComponent::SetParentComponent(TComponent* parent) {
  throw EComponentError(QStringLiteral("%1 cannot be placed inside %2")
                            .arg(ClassName(), parent ? parent->Name() : QStringLiteral("nothing")));
}

void TComponent::FreeNotification(TComponent* other) {
  // Null and self are ignored, and an existing link is not doubled; a new link is recorded on both
  // sides.
  if (!other || other == this) return;
  if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), other) == FFreeNotifies.end()) {
    FFreeNotifies.push_back(other);
    other->FFreeNotifies.push_back(this);
  }
}

void TComponent::RemoveFreeNotification(TComponent* other) {
  auto drop = [](std::vector<TComponent*>& v, TComponent* c) { v.erase(std::remove(v.begin(), v.end(), c), v.end()); };
  if (!other) return;
  drop(FFreeNotifies, other);
  drop(other->FFreeNotifies, this);
}

void TComponent::Notification(TComponent*, TOperation) {}

void TComponent::InsertComponent(TComponent* component) {
  // Every other owned component is told first, then the owner itself.
  component->FOwner = this;
  FComponents.push_back(component);
  for (TComponent* c : FComponents)
    if (c != component) c->Notification(component, TOperation::opInsert);
  Notification(component, TOperation::opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
  // Removes every occurrence and clears the owner, then tells the remaining components and finally
  // the owner.
  FComponents.erase(std::remove(FComponents.begin(), FComponents.end(), component), FComponents.end());
  component->FOwner = nullptr;
  for (TComponent* c : FComponents) c->Notification(component, TOperation::opRemove);
  Notification(component, TOperation::opRemove);
}
