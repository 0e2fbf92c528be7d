// Modal boxes: confirmations, notices, the error box, the one-line input box,
// the font and colour dialogs, and the modal loop of a window. Every one of
// them goes through the application's modal host, which tests replace.
#pragma once

#include "platform/Classes.h"
#include "platform/Component.h"
#include "platform/Forms.h"
#include "platform/Graphics.h"

#include <QString>

#include <memory>

enum class TMsgButtons { OK, YesNo, YesNoCancel };

class IModalHost {
public:
  virtual ~IModalHost() = default;
  // A box without an icon; returns mrOk, mrYes, mrNo or mrCancel. Closing a
  // box that has a Cancel button counts as Cancel, one without as No.
  // `defaultButton` (mrYes, mrNo or mrCancel) is the one Enter presses; with
  // mrNone it is the first.
  virtual int MessageBox(const QString& text, const QString& caption, TMsgButtons buttons, int defaultButton) = 0;
  virtual void Notice(const QString& text, const QString& caption) = 0;
  // An error box; `details`, where not empty, stands behind its details
  // button.
  virtual void Error(const QString& text, const QString& caption, const QString& details) = 0;
  // Returns true for OK; `value` holds the field's text then.
  virtual bool InputQuery(const QString& caption, const QString& prompt, QString& value) = 0;
  // The same with the field's text hidden as it is typed (a passphrase).
  virtual bool PasswordQuery(const QString& caption, const QString& prompt, QString& value) = 0;
  virtual bool FontDialog(TFont& font) = 0;
  virtual bool ColorDialog(TColor& color) = 0;
  // The dialog that chooses where a new file goes, starting at `path`; true
  // when one was chosen, `path` holding it then. It does not ask about a file
  // that exists: the caller refuses or replaces it as it must.
  virtual bool SaveFileDialog(const QString& caption, QString& path) = 0;
  // The dialog that chooses a folder, starting at `path`; true when one was
  // chosen, `path` holding it then.
  virtual bool FolderDialog(const QString& caption, QString& path) = 0;
  // Runs until the window's ModalLoopDone says so.
  virtual void RunModalLoop(TCustomForm& form) = 0;
};

// The host that shows real boxes on the desktop.
std::unique_ptr<IModalHost> MakeDesktopModalHost();

// A confirmation: `text` with `caption`, Yes and No (or Yes, No and Cancel).
// Enter presses `defaultButton`, or the first button. A question whose Yes
// destroys something makes No the default, so that Enter alone never does.
int MessageBox(const QString& text, const QString& caption, TMsgButtons buttons, int defaultButton = 0);
// A notice: the text with the application title as caption and an OK button.
void ShowMessage(const QString& text);
// The one-line input box; the field starts with `value`.
bool InputQuery(const QString& caption, const QString& prompt, QString& value);
// The one-line input box for a passphrase: an empty field whose text is not shown.
bool PasswordQuery(const QString& caption, const QString& prompt, QString& value);
// The dialog that chooses the path of a new file, starting at `path`.
bool SaveFileDialog(const QString& caption, QString& path);
// The dialog that chooses a folder, starting at `path`.
bool FolderDialog(const QString& caption, QString& path);

// The font dialog as a component: Execute shows it preset with Font.
class TFontDialog : public TComponent {
  Q_OBJECT
  Q_PROPERTY(TFont* Font READ Font WRITE SetFont)
public:
  explicit TFontDialog(TComponent* owner = nullptr);
  TFont* Font() const { return FFont.get(); }
  void SetFont(TFont* f) { FFont->Assign(f); }
  bool Execute();

private:
  std::unique_ptr<TFont> FFont;
};

// The colour dialog as a component: Execute shows it preset with Color.
class TColorDialog : public TComponent {
  Q_OBJECT
  Q_PROPERTY(int Color READ Color WRITE SetColor)
  Q_PROPERTY(TStrings* CustomColors READ CustomColors WRITE SetCustomColors)
public:
  explicit TColorDialog(TComponent* owner = nullptr);
  ~TColorDialog() override;
  TColor Color() const { return FColor; }
  void SetColor(TColor c) { FColor = c; }
  TStrings* CustomColors() const;
  void SetCustomColors(TStrings* s);
  bool Execute();

private:
  TColor FColor = clBlack;
  std::unique_ptr<TStrings> FCustomColors;
};
