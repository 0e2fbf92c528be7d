// The windows as the settings layer sees them: components of a kind it can
// find and name, whose placement it keeps as text and puts back. The
// settings know windows through this header and the property layer only.
#pragma once

#include <QString>

#include <exception>

class TComponent;

// Whether the component is a window.
bool IsWindow(const TComponent* component);

// The first of `component` and its owners that is a window, or none.
TComponent* OwningWindow(TComponent* component);

// The application's window named `name` (exactly), wherever it stands in the
// ownership tree, or none.
TComponent* FindApplicationWindow(const QString& name);

// A window's placement as the ten numbers a settings file keeps: flags, show
// state, the minimized and maximized positions, and the normal rectangle
// (left, top, right, bottom). A minimized application shows its main window
// as minimized. The empty text for a component that is no window.
QString WindowPlacementText(const TComponent& window);

// Which parts of a placement text are put back.
struct TPlacementParts {
  bool position = true;
  bool size = true;
  bool state = true;
};

// Puts a placement text back on a window; any number of fields but ten is
// ignored, and a field that is no integer raises EConvertError before
// anything changes. Coordinates are kept within what a window can take.
void ApplyWindowPlacementText(TComponent& window, const QString& text, TPlacementParts parts);

// Shows an error at once in the application's error box (or where no
// application runs, as a handler's error is shown); never throws.
void ShowErrorNow(const std::exception_ptr& error) noexcept;
