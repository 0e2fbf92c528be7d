/*
 * Implements the desktop modal host on Qt's message boxes, input dialogs and font, colour and file
 * dialogs, each one parented to whichever window is active at the time. The free functions and the
 * two dialog components are thin wrappers: each one opens a TModalReturn and then a
 * TEventLoopScope before handing the call to the application's modal host. The loop scope stores
 * the dispatch depth and any pending error, then sets both to zero. A handler that fails while a
 * box is open is therefore shown by its own outermost Dispatch instead of being held for the
 * action that opened the box.
 */
#include "platform/Dialogs.h"

#include "platform/Classes.h"
#include "platform/Dispatch.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

// A box is at least wide enough for its caption in the window manager's title
// bar: the caption in a bold face, beside room for the bar's icon and its
// three buttons. Without it a box of a short text cuts its own caption.
void FitCaption(QMessageBox& box) {
  QFont bold = box.font();
  bold.setBold(true);
  const QFontMetrics metrics(bold);
  // A title bar is taken to be the bold text height plus 8 pixels, and the caption is given five
  // bar heights of extra room. For example, a text height of 16 gives a bar of 24, so a caption
  // 100 pixels wide asks for 100 + 120 = 220 pixels.
  const int bar = metrics.height() + 8;
  const int width = metrics.horizontalAdvance(box.windowTitle()) + 5 * bar;
  // The spacer takes a new row spanning every column and has zero height, so it can only make the
  // box wider. If the layout is not a grid, nothing is added and the box keeps its natural width.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

class DesktopModalHost : public IModalHost {
public:
  int MessageBox(const QString& text, const QString& caption, TMsgButtons buttons, int defaultButton) override {
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::NoButton, ActiveWindow());
    // The escape button decides what Esc or closing the box reports: No for YesNo and Cancel for
    // YesNoCancel. OK needs none.
    switch (buttons) {
      case TMsgButtons::OK: box.setStandardButtons(QMessageBox::Ok); break;
      case TMsgButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
        break;
      case TMsgButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    }
    // Only mrYes, mrNo and mrCancel set a default button; any other value leaves the choice to
    // QMessageBox.
    switch (defaultButton) {
      case mrYes: box.setDefaultButton(QMessageBox::Yes); break;
      case mrNo: box.setDefaultButton(QMessageBox::No); break;
      case mrCancel: box.setDefaultButton(QMessageBox::Cancel); break;
      default: break;
    }
    FitCaption(box);
    box.exec();
    // A box closed without a button click has no clicked button, so the result falls through to
    // the default case.
    QAbstractButton* clicked = box.clickedButton();
    const auto b = clicked ? box.standardButton(clicked) : QMessageBox::NoButton;
    switch (b) {
      case QMessageBox::Ok: return mrOk;
      case QMessageBox::Yes: return mrYes;
      case QMessageBox::No: return mrNo;
      // This case takes both the Cancel button and a close with nothing clicked. YesNo then gives
      // mrNo, OK gives mrOk and YesNoCancel gives mrCancel, matching the escape buttons set above.
      default: return buttons == TMsgButtons::YesNo ? mrNo : buttons == TMsgButtons::OK ? mrOk : mrCancel;
    }
  }
  void Notice(const QString& text, const QString& caption) override {
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, ActiveWindow());
    FitCaption(box);
    box.exec();
  }
  void Error(const QString& text, const QString& caption, const QString& details) override {
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, ActiveWindow());
    // An empty `details` string adds no details button.
    if (!details.isEmpty()) box.setDetailedText(details);
    FitCaption(box);
    box.exec();
  }
  bool InputQuery(const QString& caption, const QString& prompt, QString& value) override {
    bool ok = false;
    const QString v = QInputDialog::getText(ActiveWindow(), caption, prompt, QLineEdit::Normal, value, &ok);
    // On Cancel, `value` keeps the text the caller passed in.
    if (ok) value = v;
    return ok;
  }
  bool PasswordQuery(const QString& caption, const QString& prompt, QString& value) override {
    bool ok = false;
    // The field always starts empty; the incoming `value` is only replaced when the user presses
    // OK.
    const QString v = QInputDialog::getText(ActiveWindow(), caption, prompt, QLineEdit::Password, QString(), &ok);
    if (ok) value = v;
    return ok;
  }
  // The dialog opens on the font the text shows now: a font that is not
  // installed is shown by another family, which is what the user sees and
  // picks from. OK without a change leaves the font as it was, its name too.
  bool FontDialog(TFont& font) override {
    const QFont asGiven = font.ToQFont();
    const QFontInfo shown(asGiven);
    // The preset is built from what QFontInfo resolved (family, size, style name, bold, italic),
    // while underline and strike-out are copied from the font as given.
    QFont preset(shown.family());
    preset.setPointSizeF(shown.pointSizeF());
    preset.setStyleName(shown.styleName());
    preset.setBold(shown.bold());
    preset.setItalic(shown.italic());
    preset.setUnderline(asGiven.underline());
    preset.setStrikeOut(asGiven.strikeOut());
    QFontDialog dialog(preset, ActiveWindow());
    // The comparison below uses the font the dialog reports before it runs, not `preset`, so an
    // unchanged OK compares equal to what the dialog itself showed.
    const QFont before = dialog.currentFont();
    if (dialog.exec() != QDialog::Accepted) return false;
    const QFont chosen = dialog.selectedFont();
    // SameLook compares family, bold, italic, underline, strike-out and point size, allowing fuzzy
    // equality on size; a change in style name alone counts as no change.
    if (SameLook(chosen, before)) return false;
    font.FromQFont(chosen);
    return true;
  }
  bool ColorDialog(TColor& color) override {
    const QColor c = QColorDialog::getColor(ColorToQColor(color), ActiveWindow());
    // QColorDialog returns an invalid colour on Cancel, and `color` is then left as it was.
    if (!c.isValid()) return false;
    color = QColorToColor(c);
    return true;
  }
  // Qt's own dialog, not the desktop's, so that its texts follow the program's language.
  bool SaveFileDialog(const QString& caption, QString& path) override {
    const QString chosen =
        QFileDialog::getSaveFileName(ActiveWindow(), caption, path, QString(), nullptr,
                                     QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
    // An empty path means the dialog was cancelled; `path` keeps its starting value.
    if (chosen.isEmpty()) return false;
    path = chosen;
    return true;
  }
  bool FolderDialog(const QString& caption, QString& path) override {
    const QString chosen = QFileDialog::getExistingDirectory(
        ActiveWindow(), caption, path, QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    if (chosen.isEmpty()) return false;
    path = chosen;
    return true;
  }
  void RunModalLoop(TCustomForm& form) override {
    while (!form.ModalLoopDone()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }

private:
  static QWidget* ActiveWindow() { return QApplication::activeWindow(); }
  static bool SameLook(const QFont& a, const QFont& b) {
    return a.family() == b.family() && a.bold() == b.bold() && a.italic() == b.italic() &&
           a.underline() == b.underline() && a.strikeOut() == b.strikeOut() &&
           qFuzzyCompare(a.pointSizeF(), b.pointSizeF());
  }
};

}  // namespace

std::unique_ptr<IModalHost> MakeDesktopModalHost() { return std::make_unique<DesktopModalHost>(); }

// Every box runs an event loop of its own, a TEventLoopScope for each, and
// gives the activation back to the window that had it.
int MessageBox(const QString& text, const QString& caption, TMsgButtons buttons, int defaultButton) {
  // `back` is constructed first and so destroyed last, after the loop scope has put back the outer
  // dispatch depth and the pending error.
  const TModalReturn back;
  TEventLoopScope loop;
  return Application->ModalHost().MessageBox(text, caption, buttons, defaultButton);
}

void ShowMessage(const QString& text) {
  const TModalReturn back;
  TEventLoopScope loop;
  // The caption is always the application title; only the text comes from the caller.
  Application->ModalHost().Notice(text, Application->Title());
}

bool InputQuery(const QString& caption, const QString& prompt, QString& value) {
  const TModalReturn back;
  TEventLoopScope loop;
  return Application->ModalHost().InputQuery(caption, prompt, value);
}

bool PasswordQuery(const QString& caption, const QString& prompt, QString& value) {
  const TModalReturn back;
  TEventLoopScope loop;
  return Application->ModalHost().PasswordQuery(caption, prompt, value);
}

bool SaveFileDialog(const QString& caption, QString& path) {
  const TModalReturn back;
  TEventLoopScope loop;
  return Application->ModalHost().SaveFileDialog(caption, path);
}

bool FolderDialog(const QString& caption, QString& path) {
  const TModalReturn back;
  TEventLoopScope loop;
  return Application->ModalHost().FolderDialog(caption, path);
}

// The dialog owns its TFont, and SetFont copies into it with Assign instead of taking the caller's
// object.
TFontDialog::TFontDialog(TComponent* owner) : TComponent(owner), FFont(std::make_unique<TFont>()) {}

bool TFontDialog::Execute() {
  const TModalReturn back;
  TEventLoopScope loop;
  return Application->ModalHost().FontDialog(*FFont);
}

TColorDialog::TColorDialog(TComponent* owner) : TComponent(owner), FCustomColors(std::make_unique<TStringList>()) {}

TColorDialog::~TColorDialog() = default;

TStrings* TColorDialog::CustomColors() const { return FCustomColors.get(); }

void TColorDialog::SetCustomColors(TStrings* s) {
  // A null list leaves the custom colours unchanged; otherwise the contents are copied with
  // Assign.
  if (s) FCustomColors->Assign(s);
}

bool TColorDialog::Execute() {
  const TModalReturn back;
  TEventLoopScope loop;
  // FColor is changed only when the host reports a chosen colour.
  return Application->ModalHost().ColorDialog(FColor);
}
