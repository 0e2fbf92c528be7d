/*
 * Stands in for the application's modal host during a test. Each dialog call appends a ShownBox to
 * FShown, then takes its answer from the front of its own queue. Tests therefore queue answers in
 * the order the boxes will appear and read FShown afterwards. The host must be constructed before
 * the code under test shows anything.
 */
#include "testing/TestModalHost.h"

TestModalHost::TestModalHost() {
  // A test without an application gets one here; FOwnApplication is destroyed only after the
  // destructor body has put the previous host back.
  if (!Application) FOwnApplication = std::make_unique<TApplication>();
  FPrevious = Application->SetModalHost(this);
}

TestModalHost::~TestModalHost() {
  if (Application) Application->SetModalHost(FPrevious);
}

std::vector<ShownBox> TestModalHost::ShownOf(ShownBox::Kind kind) const {
  std::vector<ShownBox> out;
  for (const ShownBox& b : FShown)
    if (b.kind == kind) out.push_back(b);
  return out;
}

std::vector<QString> TestModalHost::Errors() const {
  std::vector<QString> out;
  for (const ShownBox& b : ShownOf(ShownBox::Error)) out.push_back(b.text);
  return out;
}

int TestModalHost::MessageBox(const QString& text, const QString& caption, TMsgButtons buttons, int defaultButton) {
  FShown.push_back({ShownBox::Message, text, caption, buttons, QString(), defaultButton});
  if (!FAnswers.empty()) {
    const int a = FAnswers.front();
    FAnswers.pop_front();
    return a;
  }
  // With nothing queued, a Yes/No/Cancel box returns mrCancel, a Yes/No box mrNo, and any other
  // button set mrOk.
  return buttons == TMsgButtons::YesNoCancel ? mrCancel : buttons == TMsgButtons::YesNo ? mrNo : mrOk;
}

void TestModalHost::Notice(const QString& text, const QString& caption) {
  FShown.push_back({ShownBox::Notice, text, caption});
}

void TestModalHost::Error(const QString& text, const QString& caption, const QString& details) {
  FShown.push_back({ShownBox::Error, text, caption, TMsgButtons::OK, QString(), mrNone, details});
}

bool TestModalHost::InputQuery(const QString& caption, const QString& prompt, QString& value) {
  FShown.push_back({ShownBox::Input, prompt, caption, TMsgButtons::OK, value});
  return Input(value);
}

bool TestModalHost::PasswordQuery(const QString& caption, const QString& prompt, QString& value) {
  FShown.push_back({ShownBox::Password, prompt, caption, TMsgButtons::OK, value});
  return Input(value);
}

// Input and passphrase boxes draw from the one FInputs queue in the order they are shown. A pair
// queued with ok false returns false and leaves value as it was.
bool TestModalHost::Input(QString& value) {
  if (FInputs.empty()) return false;
  const auto [ok, text] = FInputs.front();
  FInputs.pop_front();
  if (ok) value = text;
  return ok;
}

bool TestModalHost::FontDialog(TFont& font) {
  FShown.push_back({ShownBox::Font, font.Name(), QString()});
  if (FFonts.empty()) return false;
  FFonts.front()(font);
  FFonts.pop_front();
  return true;
}

bool TestModalHost::ColorDialog(TColor& color) {
  FShown.push_back({ShownBox::Color, QString::number(color), QString()});
  if (FColors.empty()) return false;
  color = FColors.front();
  FColors.pop_front();
  return true;
}

bool TestModalHost::SaveFileDialog(const QString& caption, QString& path) {
  FShown.push_back({ShownBox::SaveFile, caption, caption, TMsgButtons::OK, path});
  if (FSaveFiles.empty()) return false;
  path = FSaveFiles.front();
  FSaveFiles.pop_front();
  return true;
}

bool TestModalHost::FolderDialog(const QString& caption, QString& path) {
  FShown.push_back({ShownBox::Folder, caption, caption, TMsgButtons::OK, path});
  if (FFolders.empty()) return false;
  path = FFolders.front();
  FFolders.pop_front();
  return true;
}

void TestModalHost::RunModalLoop(TCustomForm& form) {
  FShown.push_back({ShownBox::Modal, form.Name(), form.Caption()});
  if (!FScripts.empty()) {
    // The script is popped before it runs, so a modal window it opens in turn takes the next
    // queued script, not this one.
    auto script = std::move(FScripts.front());
    FScripts.pop_front();
    script(form);
  }
  // A window the script left open is recorded as an error box, so Errors() shows it, and is then
  // cancelled.
  if (!form.ModalLoopDone()) {
    FShown.push_back(
        {ShownBox::Error, QStringLiteral("modal window %1 left open by the test").arg(form.Name()), QString()});
    form.SetModalResult(mrCancel);
    // The window's close query may still refuse; end the loop regardless.
    if (!form.ModalLoopDone()) form.SetModalResult(mrCancel);
  }
}
