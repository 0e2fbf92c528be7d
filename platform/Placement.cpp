/*
 * Converts between a form's state and a TWindowPlacement record, and keeps restored rectangles
 * reachable. SetWindowPlacement passes the saved rectangle through FitOnScreen, which first uses
 * KeepOnScreen to centre a rectangle whose title strip no screen's work area shows, then FitInto
 * to shrink and shift it into the chosen work area less the window frame.
 */
#include "platform/Placement.h"

#include "platform/Forms.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

TWindowPlacement GetWindowPlacement(const TCustomForm& form) {
  TWindowPlacement p;
  p.flags = form.PlacementFlags();
  p.minPosition = form.PlacementMinPosition();
  p.maxPosition = form.PlacementMaxPosition();
  switch (form.WindowState()) {
    case wsMinimized: p.showCmd = SW_SHOWMINIMIZED; break;
    case wsMaximized: p.showCmd = SW_SHOWMAXIMIZED; break;
    default: p.showCmd = SW_SHOWNORMAL; break;
  }
  const QRect r = form.NormalBounds();
  p.left = r.x();
  p.top = r.y();
  // Right and bottom are exclusive: x 100 with width 640 gives right 740.
  p.right = r.x() + r.width();
  p.bottom = r.y() + r.height();
  return p;
}

QRect KeepOnScreen(const QRect& rect, const QScreen* home) {
  // Measured on the rectangle's top strip: the window's frame is not known
  // before it shows, and the record's rectangle is where the window starts.
  const QRect bar(rect.x(), rect.y(), rect.width(), std::min(TitleBarHeight, rect.height()));
  // For an 800x600 rectangle the strip is 800x24, so some screen must show at least 48x12 of it
  // ((24+1)/2 = 12).
  const int wide = std::min(TitleBarGrip, bar.width()), high = (bar.height() + 1) / 2;
  for (const QScreen* s : QGuiApplication::screens()) {
    const QRect seen = bar & s->availableGeometry();
    if (seen.width() >= wide && seen.height() >= high) return rect;
  }
  if (!home) home = QGuiApplication::primaryScreen();
  if (!home) return rect;
  const QRect area = home->availableGeometry();
  const int w = std::min(rect.width(), area.width()), h = std::min(rect.height(), area.height());
  return QRect(area.x() + (area.width() - w) / 2, area.y() + (area.height() - h) / 2, w, h);
}

QRect FitInto(const QRect& rect, const QRect& area, const QMargins& frame) {
  const QRect room = area.marginsRemoved(frame);
  if (room.isEmpty()) return rect;
  const int w = std::min(rect.width(), room.width()), h = std::min(rect.height(), room.height());
  // With area 0,0 1920x1080 and frame 4,24,4,4 the room is 4,24 1912x1052; a 400-wide rectangle at
  // x 1800 moves to 4+1912-400 = 1516.
  const int x = std::clamp(rect.x(), room.x(), room.x() + room.width() - w);
  const int y = std::clamp(rect.y(), room.y(), room.y() + room.height() - h);
  return QRect(x, y, w, h);
}

QRect FitOnScreen(const QRect& rect, const QScreen* home, const QMargins& frame) {
  const QRect kept = KeepOnScreen(rect, home);
  // With no screen holding the centre, the fit falls back to home, then the primary screen, and is
  // skipped when no screen is found.
  const QScreen* on = QGuiApplication::screenAt(kept.center());
  if (!on) on = home ? home : QGuiApplication::primaryScreen();
  return on ? FitInto(kept, on->availableGeometry(), frame) : kept;
}

void SetWindowPlacement(TCustomForm& form, const TWindowPlacement& p) {
  form.SetPlacementExtras(p.flags, p.minPosition, p.maxPosition);
  // A placement saved on a larger screen, or before the screen's scale grew, fits the screen the window is on now.
  form.SetNormalBounds(
      FitOnScreen(QRect(p.left, p.top, p.right - p.left, p.bottom - p.top), form.HomeScreen(), form.ExpectedFrame()));
  // A hidden window gets only its bounds; the show command is applied only to a shown one.
  if (!IsWindowVisible(form)) return;
  switch (p.showCmd) {
    case SW_SHOWMINIMIZED: form.SetWindowState(wsMinimized); break;
    case SW_SHOWMAXIMIZED: form.SetWindowState(wsMaximized); break;
    case SW_HIDE: break;
    default: form.SetWindowState(wsNormal); break;
  }
}

bool IsWindowVisible(const TCustomForm& form) { return form.Window() && form.Window()->isVisible(); }

bool IsIconic(const TCustomForm& form) { return IsWindowVisible(form) && form.WindowState() == wsMinimized; }
