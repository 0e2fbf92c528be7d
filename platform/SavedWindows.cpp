#include "platform/SavedWindows.h"

#include "platform/Dispatch.h"
#include "platform/Forms.h"
#include "platform/Placement.h"
#include "platform/SysUtils.h"

#include <algorithm>

namespace {

TComponent* FindWindowIn(const TComponent* owner, const QString& name) {
  if (!owner) return nullptr;
  for (TComponent* c : owner->ComponentList()) {
    if (auto* form = qobject_cast<TCustomForm*>(c); form && form->Name() == name) return form;
    if (TComponent* inner = FindWindowIn(c, name)) return inner;
  }
  return nullptr;
}

// Coordinates from a settings file are kept within what a window can take,
// so that no arithmetic on them overflows.
int Coordinate(qint64 value) {
  constexpr qint64 limit = QWIDGETSIZE_MAX;
  return static_cast<int>(std::clamp(value, -limit, limit));
}

}  // namespace

bool IsWindow(const TComponent* component) { return qobject_cast<const TCustomForm*>(component) != nullptr; }

TComponent* OwningWindow(TComponent* component) {
  for (TComponent* o = component; o; o = o->Owner())
    if (IsWindow(o)) return o;
  return nullptr;
}

TComponent* FindApplicationWindow(const QString& name) { return FindWindowIn(Application, name); }

QString WindowPlacementText(const TComponent& window) {
  const auto* form = qobject_cast<const TCustomForm*>(&window);
  if (!form) return QString();
  TWindowPlacement p = GetWindowPlacement(*form);
  if (Application && Application->MainForm() == form && Application->IsMinimized()) p.showCmd = SW_SHOWMINIMIZED;
  return QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8,%9,%10")
      .arg(p.flags)
      .arg(p.showCmd)
      .arg(p.minPosition.x())
      .arg(p.minPosition.y())
      .arg(p.maxPosition.x())
      .arg(p.maxPosition.y())
      .arg(p.left)
      .arg(p.top)
      .arg(p.right)
      .arg(p.bottom);
}

void ApplyWindowPlacementText(TComponent& window, const QString& text, TPlacementParts parts) {
  auto* form = qobject_cast<TCustomForm*>(&window);
  if (!form) return;
  const QStringList fields = text.split(QLatin1Char(','));
  if (fields.size() != 10) return;
  // Every field is checked before anything changes.
  int v[10];
  for (int i = 0; i < 10; ++i) v[i] = StrToInt(fields[i]);

  TWindowPlacement p = GetWindowPlacement(*form);
  if (!IsWindowVisible(*form)) p.showCmd = SW_HIDE;
  p.flags = v[0];
  p.minPosition = QPoint(v[2], v[3]);
  p.maxPosition = QPoint(v[4], v[5]);
  if (parts.position) {
    p.left = Coordinate(v[6]);
    p.top = Coordinate(v[7]);
  } else {
    p.left = form->Left();
    p.top = form->Top();
  }
  // A rectangle turned inside out by a damaged file gives an empty window,
  // not a negative one.
  const qint64 width = parts.size ? qint64(v[8]) - v[6] : form->Width();
  const qint64 height = parts.size ? qint64(v[9]) - v[7] : form->Height();
  p.right = Coordinate(qint64(p.left) + std::max<qint64>(0, width));
  p.bottom = Coordinate(qint64(p.top) + std::max<qint64>(0, height));
  // A restored position must not be centred again when the window is shown.
  if (p.right > p.left && (form->Position() == poScreenCenter || form->Position() == poDesktopCenter))
    form->SetPosition(poDesigned);
  SetWindowPlacement(*form, p);
  if (parts.state) {
    switch (v[1]) {
      case 2:
      case 6:
      case 7: form->SetWindowState(wsMinimized); break;
      case 3: form->SetWindowState(wsMaximized); break;
      default: form->SetWindowState(wsNormal); break;
    }
  }
  if (QWidget* shown = form->Window()) shown->update();
}

void ShowErrorNow(const std::exception_ptr& error) noexcept {
  try {
    if (Application) {
      Application->HandleException(error);
      return;
    }
    try {
      std::rethrow_exception(error);
    } catch (...) {
      HandleCurrentException();
    }
  } catch (...) {
    // The error display failed; the program goes on regardless.
  }
}
