// The dialogs as the program puts them together: their classes made known to
// the window registry, by which the main window opens them, and the global
// pointer each dialog keeps to itself while it is open.
#pragma once

// Registers the dialogs under their class names. The program calls it
// before the main window opens any dialog.
void RegisterDialogClasses();

// Points a dialog's global at the dialog for as long as the dialog lives.
template <class T>
class TOpenDialog {
public:
  TOpenDialog(T*& global, T* dialog) : FGlobal(global), FDialog(dialog) { FGlobal = dialog; }
  ~TOpenDialog() {
    if (FGlobal == FDialog) FGlobal = nullptr;
  }
  TOpenDialog(const TOpenDialog&) = delete;
  TOpenDialog& operator=(const TOpenDialog&) = delete;

private:
  T*& FGlobal;
  T* FDialog;
};
