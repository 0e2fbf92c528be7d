// The desktop's modal host with real boxes and the real modal loop, answered
// as a person would: a driver acts on the modal widget from inside its loop.
#include "ModalDriver.h"
#include "UiTestSupport.h"

#include <QDialogButtonBox>
#include <QFontDialog>
#include <QFontInfo>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace uitest;

namespace {

// Each test starts with the installed modal host cleared, so boxes come from the desktop's own
// host. SetUp keeps the host it replaced and TearDown puts it back, so tests in other fixtures
// still find their host.
class DesktopModalHostTest : public UiTest {
protected:
  void SetUp() override { previous = Application->SetModalHost(nullptr); }
  void TearDown() override { Application->SetModalHost(previous); }
  IModalHost* previous = nullptr;
};

TEST_F(DesktopModalHostTest, MessageBoxesAnswerWithTheButtonAPersonChose) {
  using Box = QMessageBox;
  // Each row pairs a button set with the step that answers the box and the modal result expected
  // from it. Escape and closing the box give No when there is no Cancel button, and Cancel when
  // there is one.
  const struct {
    const char* name;
    TMsgButtons buttons;
    ModalDriver::Step answer;
    int expected;
  } rows[] = {
      {"Yes of Yes/No", TMsgButtons::YesNo, ModalDriver::Click(Box::Yes), mrYes},
      {"No of Yes/No", TMsgButtons::YesNo, ModalDriver::Click(Box::No), mrNo},
      {"Escape on Yes/No", TMsgButtons::YesNo, ModalDriver::Key(Qt::Key_Escape), mrNo},
      {"closing Yes/No", TMsgButtons::YesNo, ModalDriver::CloseBox(), mrNo},
      {"Yes of Yes/No/Cancel", TMsgButtons::YesNoCancel, ModalDriver::Click(Box::Yes), mrYes},
      {"No of Yes/No/Cancel", TMsgButtons::YesNoCancel, ModalDriver::Click(Box::No), mrNo},
      {"Cancel of Yes/No/Cancel", TMsgButtons::YesNoCancel, ModalDriver::Click(Box::Cancel), mrCancel},
      {"Escape on Yes/No/Cancel", TMsgButtons::YesNoCancel, ModalDriver::Key(Qt::Key_Escape), mrCancel},
      {"closing Yes/No/Cancel", TMsgButtons::YesNoCancel, ModalDriver::CloseBox(), mrCancel},
      {"Enter on OK", TMsgButtons::OK, ModalDriver::Key(Qt::Key_Return), mrOk},
  };
  // A title is set before the check below, so the check can see whether it reaches the
  // application's display name.
  Application->SetTitle(QStringLiteral("Notarium 1.0"));
  // The title never becomes the display name, which Qt would append to
  // every box's caption.
  EXPECT_NE(QGuiApplication::applicationDisplayName(), QStringLiteral("Notarium 1.0"));
  // For each row, the Ready step records the caption, then the text, then one entry per button. A
  // Yes/No/Cancel box therefore fills `seen` with 2 + 3 = 5 entries, and the row's answer step
  // then closes the box.
  for (const auto& r : rows) {
    QStringList seen;
    // The driver must exist before MessageBox is called, because that call does not return until a
    // step inside its modal loop answers the box.
    ModalDriver driver({
        ModalDriver::Ready([&](QWidget* modal) {
          auto* box = qobject_cast<QMessageBox*>(modal);
          ASSERT_NE(box, nullptr);
          seen << box->windowTitle() << box->text();
          for (QAbstractButton* b : box->buttons()) seen << QString::number(box->standardButton(b));
        }),
        r.answer,
    });
    EXPECT_EQ(MessageBox(QStringLiteral("Sačuvati izmjene?"), QStringLiteral("Potvrda"), r.buttons), r.expected)
        << r.name;
    // This guards the indexing below. If no box ever reached the Ready step, `seen` is empty.
    // Because ASSERT returns from the whole test, the remaining rows are then skipped.
    ASSERT_GE(seen.size(), 2) << r.name;
    EXPECT_EQ(seen[0], QStringLiteral("Potvrda")) << r.name << ": the caption as given";
    EXPECT_EQ(seen[1], QStringLiteral("Sačuvati izmjene?")) << r.name;
    // Expected button counts are 1 for OK, 2 for Yes/No and 3 for Yes/No/Cancel. Any extra button
    // on the box fails the next check.
    const int buttons = r.buttons == TMsgButtons::OK ? 1 : r.buttons == TMsgButtons::YesNo ? 2 : 3;
    EXPECT_EQ(seen.size() - 2, buttons) << r.name;
  }
}

// Enter presses the first button, or the one the caller names: a question
// whose Yes destroys something is never answered Yes by Enter alone.
TEST_F(DesktopModalHostTest, EnterPressesTheDefaultButton) {
  // With mrNone the caller names no default, so Enter must press the first button, Yes. The other
  // rows name No or Cancel, and Enter must press that button instead.
  const struct {
    TMsgButtons buttons;
    int defaultButton;
    int expected;
  } rows[] = {
      {TMsgButtons::YesNo, mrNone, mrYes},
      {TMsgButtons::YesNo, mrNo, mrNo},
      {TMsgButtons::YesNoCancel, mrNo, mrNo},
      {TMsgButtons::YesNoCancel, mrCancel, mrCancel},
  };
  for (const auto& r : rows) {
    // Return is the only step, with no Ready check before it. The answer therefore depends only on
    // which button holds the default.
    ModalDriver driver({ModalDriver::Key(Qt::Key_Return)});
    EXPECT_EQ(MessageBox(QStringLiteral("Izbrisati zapis?"), QStringLiteral("Potvrda"), r.buttons, r.defaultButton),
              r.expected)
        << "default " << r.defaultButton;
  }
}

TEST_F(DesktopModalHostTest, TheNoticeIsCaptionedWithTheTitle) {
  Application->SetTitle(QStringLiteral("Notarium 1.0"));
  QString caption;
  // The Ready step reads the caption before the Ok click closes the notice. ShowMessage is given
  // no caption, so the title has to come from the application.
  ModalDriver driver({ModalDriver::Ready([&](QWidget* modal) { caption = modal->windowTitle(); }),
                      ModalDriver::Click(QMessageBox::Ok)});
  ShowMessage(QStringLiteral("Morate odabrati kategoriju i unijeti naslov!"));
  EXPECT_EQ(caption, QStringLiteral("Notarium 1.0"));
}

// The error box shows its sentence alone; what the engine said stands behind
// the message box's details button, which a box without details does not have.
TEST_F(DesktopModalHostTest, TheErrorBoxKeepsItsDetailsBehindItsButton) {
  // With details the box must gain an action-role button. With an empty details string it must
  // have none.
  const struct {
    QString details;
    bool button;
  } rows[] = {{QStringLiteral("database is locked (notebook /tmp/db.mdb)"), true}, {QString(), false}};
  for (const auto& r : rows) {
    QString caption, text, details;
    bool button = false;
    ModalDriver driver({ModalDriver::Ready([&](QWidget* modal) {
                          auto* box = qobject_cast<QMessageBox*>(modal);
                          ASSERT_NE(box, nullptr);
                          caption = box->windowTitle();
                          text = box->text();
                          details = box->detailedText();
                          // The flag is ORed across all buttons, so it ends true if any one button
                          // has the action role.
                          for (QAbstractButton* b : box->buttons())
                            button = button || box->buttonRole(b) == QMessageBox::ActionRole;
                        }),
                        ModalDriver::Key(Qt::Key_Escape)});
    // The report is given as sentence, details, caption. The checks below show that the sentence
    // alone becomes the box text and the details stay in detailedText.
    Application->ShowError({QStringLiteral("Bilježnicu koristi drugi program."), r.details, QStringLiteral("Greška")});
    EXPECT_EQ(caption, QStringLiteral("Greška"));
    EXPECT_EQ(text, QStringLiteral("Bilježnicu koristi drugi program.")) << "the sentence alone";
    EXPECT_EQ(details, r.details);
    EXPECT_EQ(button, r.button);
  }
}

// A box of a short text is still wide enough to show its whole caption in a
// title bar, beside the bar's icon and buttons.
TEST_F(DesktopModalHostTest, ABoxIsWideEnoughForItsCaption) {
  // The title is set here so the notice and the error box, which take the title as caption, have a
  // caption to measure.
  Application->SetTitle(QStringLiteral("Notarium 1.0"));
  const struct {
    const char* name;
    // Each row shows a different kind of box. The Escape step closes it so that `show` returns.
    std::function<void()> show;
  } rows[] = {
      {"notice", [] { ShowMessage(QStringLiteral("Zavrseno")); }},
      {"error", [] { Application->ShowException(QStringLiteral("Greška")); }},
      {"confirmation",
       [] { MessageBox(QStringLiteral("Da?"), QStringLiteral("Potvrda brisanja kategorije"), TMsgButtons::YesNo); }},
  };
  for (const auto& r : rows) {
    int width = 0, needed = 0;
    ModalDriver driver({ModalDriver::Ready([&](QWidget* modal) {
                          QFont bold = modal->font();
                          bold.setBold(true);
                          // The caption is measured with the modal's own font made bold.
                          const QFontMetrics metrics(bold);
                          // The caption, an icon and three buttons of about a line's height each.
                          needed = metrics.horizontalAdvance(modal->windowTitle()) + 4 * metrics.height();
                          width = modal->width();
                        }),
                        ModalDriver::Key(Qt::Key_Escape)});
    r.show();
    EXPECT_GE(width, needed) << r.name;
  }
}

TEST_F(DesktopModalHostTest, TheInputBoxReturnsTheTypedTextOnOkOnly) {
  // Ctrl+A selects the field's starting text, so the typed text, or Delete for an empty string,
  // replaces it rather than adding to it. The press step that follows then closes the box.
  const auto typeAndPress = [](QString text, ModalDriver::Step press) {
    return std::vector<ModalDriver::Step>{
        ModalDriver::Ready([text](QWidget* modal) {
          auto* field = modal->findChild<QLineEdit*>();
          ASSERT_NE(field, nullptr);
          // This holds only because each row sets `value` to the same string before calling
          // InputQuery.
          EXPECT_EQ(field->text(), QStringLiteral("Staro ime")) << "the field starts with the value";
          QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
          if (text.isEmpty())
            QTest::keyClick(field, Qt::Key_Delete);
          else
            QTest::keyClicks(field, text);
        }),
        press,
    };
  };
  // The input dialog's OK and Cancel buttons are reached through its QDialogButtonBox and clicked
  // with the mouse, as a person would.
  const auto clickBoxButton = [](QDialogButtonBox::StandardButton which) {
    return ModalDriver::Ready([which](QWidget* modal) {
      auto* buttons = modal->findChild<QDialogButtonBox*>();
      ASSERT_NE(buttons, nullptr);
      QTest::mouseClick(buttons->button(which), Qt::LeftButton);
    });
  };
  // An emptied field accepted with Enter returns true with an empty value, so empty text is a
  // valid answer and not a cancel. Cancel and Escape return false and leave the starting value in
  // place.
  const struct {
    const char* name;
    std::vector<ModalDriver::Step> steps;
    bool ok;
    QString value;
  } rows[] = {
      {"OK", typeAndPress(QStringLiteral("Recepti"), clickBoxButton(QDialogButtonBox::Ok)), true, "Recepti"},
      {"Enter", typeAndPress(QStringLiteral("Pesme"), ModalDriver::Key(Qt::Key_Return)), true, "Pesme"},
      {"OK on an emptied field", typeAndPress(QString(), ModalDriver::Key(Qt::Key_Return)), true, ""},
      {"Cancel", typeAndPress(QStringLiteral("Recepti"), clickBoxButton(QDialogButtonBox::Cancel)), false, "Staro ime"},
      {"Escape", typeAndPress(QStringLiteral("Recepti"), ModalDriver::Key(Qt::Key_Escape)), false, "Staro ime"},
  };
  for (const auto& r : rows) {
    // Each row starts from the same value that the Ready check expects to find in the field.
    QString value = QStringLiteral("Staro ime");
    bool ok = false;
    {
      // The driver is scoped to the call alone, so it is gone before the row's checks run.
      ModalDriver driver(r.steps);
      ok = InputQuery(QStringLiteral("Novo ime"), QStringLiteral("Unesite novo ime"), value);
    }
    EXPECT_EQ(ok, r.ok) << r.name;
    EXPECT_EQ(value, r.value) << r.name;
  }
}

// The font dialog opens on the font the text shows, also when the font it
// was given is not installed; OK without a change leaves that font as it was.
TEST_F(DesktopModalHostTest, TheFontDialogOpensOnTheShownFontAndOkAloneChangesNothing) {
  // The font names a family that is not installed, so Qt substitutes one. `shown` records what Qt
  // actually matched, and the checks compare against that rather than the given name.
  TFont font;
  font.SetName(QStringLiteral("Tahoma Not Installed"));
  font.SetHeight(-13);
  font.SetStyle(TFontStyles(fsBold));
  const QFontInfo shown(font.ToQFont());
  const auto pressOk = ModalDriver::Ready([](QWidget* modal) {
    auto* buttons = modal->findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
  });
  QFont presetWith;
  {
    ModalDriver driver({ModalDriver::Ready([&](QWidget* modal) {
                          auto* dialog = qobject_cast<QFontDialog*>(modal);
                          ASSERT_NE(dialog, nullptr);
                          presetWith = dialog->currentFont();
                        }),
                        pressOk});
    // OK pressed without touching the dialog must return false and leave the font's name, height
    // and style exactly as given, including the family that is not installed.
    EXPECT_FALSE(Application->ModalHost().FontDialog(font)) << "OK without a change is no change";
  }
  EXPECT_EQ(presetWith.family(), shown.family());
  EXPECT_TRUE(presetWith.bold()) << "the dialog shows the bold the text shows";
  // Point sizes are rounded before comparing, so a fractional size coming from the height
  // conversion does not fail the check.
  EXPECT_EQ(qRound(presetWith.pointSizeF()), qRound(shown.pointSizeF()));
  EXPECT_EQ(font.Name(), QStringLiteral("Tahoma Not Installed"));
  EXPECT_EQ(font.Height(), -13);
  EXPECT_EQ(font.Style(), TFontStyles(fsBold));

  // A change is taken, with the family the dialog offered.
  {
    // The second run raises the point size to 20 before OK, so the dialog now reports a change.
    ModalDriver driver({ModalDriver::Ready([](QWidget* modal) {
                          auto* dialog = qobject_cast<QFontDialog*>(modal);
                          QFont larger = dialog->currentFont();
                          larger.setPointSize(20);
                          dialog->setCurrentFont(larger);
                        }),
                        pressOk});
    EXPECT_TRUE(Application->ModalHost().FontDialog(font));
  }
  // After a real change the font takes the family the dialog offered, the one shown, rather than
  // keeping the family that is not installed.
  EXPECT_EQ(font.Name(), shown.family());
  EXPECT_EQ(font.Size(), 20);
}

// ---------------------------------------------------------------- the modal loop

const char* const kDialog = R"(object Dlg: TForm
  Caption = 'Kategorije'
  ClientWidth = 300
  ClientHeight = 140
  KeyPreview = %1
  OnKeyPress = FormKeyPress
  OnCloseQuery = FormCloseQuery
  object Name1: TEdit
    Left = 8
    Top = 8
  end
  object Serbian: TRadioButton
    Left = 8
    Top = 40
    Caption = 'Srpski'
  end
  object OkButton: TButton
    Left = 8
    Top = 100
    Caption = 'OK'
    Default = True
    ModalResult = 1
    OnClick = OkClick
  end
  object CancelButton: TButton
    Left = 100
    Top = 100
    Caption = 'Odustani'
    Cancel = True
    ModalResult = 2
    OnClick = CancelClick
  end
end)";

// Builds a real dialog owned by a shown window and runs its modal loop. `log` collects which
// handlers ran. `queries` counts close queries, and `vetoes` sets how many of them refuse: with
// vetoes = 1, query 1 refuses (1 > 1 is false) and query 2 allows.
class ModalLoopTest : public DesktopModalHostTest {
protected:
  void SetUp() override {
    DesktopModalHostTest::SetUp();
    owner = std::make_unique<TForm>();
    // The owner is shown and its events processed before any dialog is built, so the dialog has a
    // visible parent window. The first test checks that parent.
    owner->Show();
    Process();
  }
  // The dialog, owned by the shown window. `closeOnEscape` gives it the
  // language window's key preview: Escape is swallowed and closes it.
  TForm* Build(bool closeOnEscape) {
    auto* dialog = new TForm(owner.get());
    // On the escape character the handler zeroes the key before closing. Swallowing it this way is
    // what keeps the cancel button's click from also running when key preview is on.
    handlers.Key(dialog->Handlers(), "FormKeyPress", [dialog, this](TObject*, QChar& key) {
      if (key != QChar(27)) return;
      key = QChar(0);
      log << QStringLiteral("escape");
      dialog->Close();
    });
    handlers.CloseQuery(dialog->Handlers(), "FormCloseQuery", [this](TObject*, bool& canClose) {
      ++queries;
      canClose = queries > vetoes;
    });
    handlers.Notify(dialog->Handlers(), "OkClick", [this](TObject*) { log << QStringLiteral("ok"); });
    handlers.Notify(dialog->Handlers(), "CancelClick", [this](TObject*) { log << QStringLiteral("cancel"); });
    // The %1 placeholder in the definition becomes True or False, switching KeyPreview.
    LoadWindowDefinitionText(dialog, QString::fromLatin1(kDialog).arg(closeOnEscape ? "True" : "False"),
                             QStringLiteral("Dlg.def"));
    dialog->AfterConstruction();
    return dialog;
  }
  // Focuses the named control, then presses the key there.
  static ModalDriver::Step KeyOn(TForm* dialog, const char* control, Qt::Key key) {
    // Focus is set and events are processed before the assertion, so the key is pressed only once
    // the named control really holds focus.
    return ModalDriver::Ready([=](QWidget*) {
      auto* c = Find<TWinControl>(dialog, control);
      c->SetFocus();
      Process();
      ASSERT_EQ(QApplication::focusWidget(), c->Widget());
      QTest::keyClick(c->Widget(), key);
    });
  }
  std::unique_ptr<TForm> owner;
  QStringList log;
  int queries = 0, vetoes = 0;
};

// Escape must click the Cancel button even when the OK button has focus, and Return or keypad
// Enter must click the default OK button from an edit or a radio button. The log shows which
// button's OnClick actually ran.
TEST_F(ModalLoopTest, EscapeAndEnterCloseTheWindowWithTheirButtonsResult) {
  const struct {
    const char* control;
    Qt::Key key;
    int expected;
    QStringList log;
  } rows[] = {
      {"Name1", Qt::Key_Escape, mrCancel, {"cancel"}},
      {"Name1", Qt::Key_Return, mrOk, {"ok"}},
      {"Serbian", Qt::Key_Enter, mrOk, {"ok"}},
      {"OkButton", Qt::Key_Escape, mrCancel, {"cancel"}},
  };
  for (const auto& r : rows) {
    // Each row gets a fresh dialog, with the log and query count reset, and deletes it at the end,
    // so the rows share only the owner window.
    TForm* dialog = Build(false);
    log.clear();
    queries = 0;
    bool modalAboveOwner = false;
    ModalDriver driver({ModalDriver::Ready([&](QWidget* modal) {
                          // This records, from inside the loop, that the modal widget is this
                          // dialog's window, that the dialog reports itself modal, and that its
                          // parent is the owner's window.
                          modalAboveOwner = modal == dialog->Window() && dialog->IsModal() &&
                                            modal->parentWidget() == owner->Window();
                        }),
                        KeyOn(dialog, r.control, r.key)});
    EXPECT_EQ(dialog->ShowModal(), r.expected) << r.control << " " << r.key;
    EXPECT_TRUE(modalAboveOwner) << "the modal window is the owner's dialog";
    EXPECT_EQ(log, r.log) << r.control << " " << r.key;
    // Exactly one close query per closing: the keypress must not ask twice.
    EXPECT_EQ(queries, 1);
    EXPECT_FALSE(dialog->Window()->isVisible());
    delete dialog;
  }
}

TEST_F(ModalLoopTest, TheCloseQueryKeepsItOpenUntilASecondTry) {
  TForm* dialog = Build(false);
  // With one veto, the first Return is refused and the second succeeds.
  vetoes = 1;
  ModalDriver driver({
      KeyOn(dialog, "Name1", Qt::Key_Return),
      // Waits for the loop to have asked and been refused.
      [&](QWidget* modal) {
        // Returning false keeps the driver on this step until the first close query has happened.
        // The checks then confirm the refused dialog is still open with no modal result.
        if (queries < 1) return false;
        EXPECT_EQ(modal, dialog->Window());
        EXPECT_TRUE(dialog->Window()->isVisible()) << "still open after the refusal";
        EXPECT_EQ(dialog->ModalResult(), mrNone);
        return true;
      },
      KeyOn(dialog, "Name1", Qt::Key_Return),
  });
  // Both Return presses clicked OK, giving two "ok" entries, but only the second close query let
  // the window close.
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  EXPECT_EQ(queries, 2);
  EXPECT_EQ(log, (QStringList{"ok", "ok"}));
  delete dialog;
}

TEST_F(ModalLoopTest, AKeyPreviewClosesOnEscapeWhicheverControlHasTheFocus) {
  for (const char* control : {"Name1", "Serbian", "OkButton", "CancelButton"}) {
    // With key preview on, the form's key handler sees Escape before any control does, whichever
    // control has focus. It swallows the key, so only "escape" is logged.
    TForm* dialog = Build(true);
    log.clear();
    ModalDriver driver({KeyOn(dialog, control, Qt::Key_Escape)});
    EXPECT_EQ(dialog->ShowModal(), mrCancel) << control;
    EXPECT_EQ(log, QStringList{"escape"}) << control << ": the cancel button's click never came";
    delete dialog;
  }
}

}  // namespace
