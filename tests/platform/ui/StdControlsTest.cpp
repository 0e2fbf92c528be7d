// The standard controls on their real widgets: edits, memos, buttons, check
// and radio buttons, labels.
#include "UiTestSupport.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

using namespace uitest;

namespace {

// Adds nothing to UiTest, so each test gets its scripted modal host, which answers any box a
// control opens, and its handler set, which keeps the lambda handlers alive for the whole test.
class StdControlsTest : public UiTest {};

// ---------------------------------------------------------------- TEdit

TEST_F(StdControlsTest, EditRunsOnChangeForTypingAndForSettingText) {
  // Counts OnChange calls: 0 after loading, 1 after the first SetText, still 1 after the same text
  // again, 3 after two typed characters, 4 after Clear.
  int changes = 0;
  // The bind callback fills the handler table before the definition loads, so the name Edit1Change
  // in OnChange finds the lambda.
  auto form = BuildForm(QStringLiteral(R"(object F: TForm
  object Edit1: TEdit
    Text = 'loaded'
    OnChange = Edit1Change
  end
end)"),
                        [&](THandlerTable& t) { handlers.Notify(t, "Edit1Change", [&](TObject*) { ++changes; }); });
  auto* edit = Find<TEdit>(form.get(), "Edit1");
  EXPECT_EQ(changes, 0) << "the text a definition sets is no change";
  EXPECT_EQ(edit->Text(), QStringLiteral("loaded"));

  edit->SetText(QStringLiteral("abc"));
  EXPECT_EQ(changes, 1);
  edit->SetText(QStringLiteral("abc"));
  EXPECT_EQ(changes, 1) << "the same text again is no change";

  // TypeText sends a press and release per character; after SetText the caret is at the end, so
  // "de" lands after "abc".
  TypeText(edit->Widget(), QStringLiteral("de"));
  EXPECT_EQ(edit->Text(), QStringLiteral("abcde"));
  EXPECT_EQ(changes, 3) << "one change per typed character";

  // Clear counts as one change because the text it replaces is not empty.
  edit->Clear();
  EXPECT_EQ(edit->Text(), QString());
  EXPECT_EQ(changes, 4);
}

// One key press given to a fresh edit, with what the OnKeyPress handler receives, what it writes
// back and the text that results.
struct KeyCase {
  const char* name;
  int key;
  QString text;
  QChar expectedChar;    // what the handler sees
  QChar answer;          // what the handler leaves
  QString expectedText;  // the edit's text afterwards, starting from "ab"
};

TEST_F(StdControlsTest, EditOnKeyPressSeesTheCharacterAndMaySwallowOrReplaceIt) {
  // Both Enter keys arrive as 13 and insert nothing; Backspace has no text yet reaches the handler
  // as 8; writing back 0 swallows the key, and another character is inserted instead, so x
  // answered with y turns "ab" into "aby".
  const KeyCase cases[] = {
      {"Enter is 13", Qt::Key_Return, QStringLiteral("\r"), QChar(13), QChar(13), QStringLiteral("ab")},
      {"keypad Enter is 13", Qt::Key_Enter, QStringLiteral("\r"), QChar(13), QChar(13), QStringLiteral("ab")},
      {"a letter passes", Qt::Key_C, QStringLiteral("c"), QChar(u'c'), QChar(u'c'), QStringLiteral("abc")},
      {"a swallowed letter", Qt::Key_X, QStringLiteral("x"), QChar(u'x'), QChar(0), QStringLiteral("ab")},
      {"a replaced letter", Qt::Key_X, QStringLiteral("x"), QChar(u'x'), QChar(u'y'), QStringLiteral("aby")},
      {"a Serbian letter", Qt::Key_unknown, QStringLiteral("\u0161"), QChar(0x0161), QChar(0x0161),
       QStringLiteral("ab\u0161")},
      {"Backspace is 8", Qt::Key_Backspace, QString(), QChar(8), QChar(8), QStringLiteral("a")},
      {"a swallowed Backspace", Qt::Key_Backspace, QString(), QChar(8), QChar(0), QStringLiteral("ab")},
  };
  // Each case builds its own edit holding "ab", so expectedText is always measured from the same
  // start and no case leaks into the next.
  for (const KeyCase& c : cases) {
    std::vector<QChar> seen;
    TEdit edit;
    edit.SetText(QStringLiteral("ab"));
    // The handler takes the key by reference; whatever it leaves there is what the edit then acts
    // on.
    edit.SetOnKeyPress(TKeyPressEvent{[&](TObject* sender, QChar& key) {
                                        EXPECT_EQ(sender, &edit) << c.name;
                                        seen.push_back(key);
                                        key = c.answer;
                                      },
                                      QStringLiteral("Edit1KeyPress")});
    // PressKey sends both a press and a release, so the handler must run for the press only.
    PressKey(edit.Widget(), c.key, c.text);
    // ASSERT ends the whole test here, because seen[0] below would be out of range if the handler
    // never ran.
    ASSERT_EQ(seen.size(), 1u) << c.name;
    EXPECT_EQ(seen[0], c.expectedChar) << c.name;
    EXPECT_EQ(edit.Text(), c.expectedText) << c.name;
  }
}

TEST_F(StdControlsTest, EditReadOnlyAndMaxLengthHoldAgainstTyping) {
  TEdit edit;
  // A limit of 3 cuts the six typed characters to "abc".
  edit.SetMaxLength(3);
  TypeText(edit.Widget(), QStringLiteral("abcdef"));
  EXPECT_EQ(edit.Text(), QStringLiteral("abc"));
  EXPECT_EQ(edit.MaxLength(), 3);
  // 0 is the value an edit has without a maximum, as the next test's default shows.
  edit.SetMaxLength(0);
  EXPECT_EQ(edit.MaxLength(), 0);
  // ReadOnly stops typing, yet SetText below still changes the text.
  edit.SetReadOnly(true);
  TypeText(edit.Widget(), QStringLiteral("x"));
  EXPECT_EQ(edit.Text(), QStringLiteral("abc"));
  edit.SetText(QStringLiteral("program"));
  EXPECT_EQ(edit.Text(), QStringLiteral("program")) << "ReadOnly stops the user, not the program";
}

// Without a maximum length, a long pasted text is kept whole, never cut.
TEST_F(StdControlsTest, AnEditWithoutMaximumKeepsALongPasteWhole) {
  TEdit edit;
  EXPECT_EQ(edit.MaxLength(), 0);
  // 100000 characters is more than QLineEdit's own default maximum of 32767, so an edit at
  // MaxLength 0 must not leave that limit in place.
  const QString text(100000, QLatin1Char('x'));
  // Inserting through QLineEdit itself, as a paste does, goes around TEdit's setters.
  static_cast<QLineEdit*>(edit.Widget())->insert(text);
  EXPECT_EQ(edit.Text().size(), text.size());
}

// ---------------------------------------------------------------- TMemo

TEST_F(StdControlsTest, MemoLinesAndTextAreJoinedByCrLf) {
  // The Lines value lists three strings, the last of them empty.
  auto form = BuildForm(QStringLiteral(R"(object F: TForm
  object Memo1: TMemo
    Lines = ('first' 'second' '')
  end
end)"));
  auto* memo = Find<TMemo>(form.get(), "Memo1");
  EXPECT_EQ(memo->Lines()->Count(), 3);
  // Lines are joined by CRLF with none after the last line, so the empty third line shows only as
  // a trailing break.
  EXPECT_EQ(memo->Text(), QStringLiteral("first\r\nsecond\r\n"));

  // CRLF, LF and CR each end a line, giving four lines; Text joins them again with CRLF while the
  // editor holds LF.
  memo->SetText(QStringLiteral("one\r\ntwo\nthree\rfour"));
  ASSERT_EQ(memo->Lines()->Count(), 4);
  EXPECT_EQ(memo->Lines()->Get(1), QStringLiteral("two"));
  EXPECT_EQ(memo->Lines()->Get(3), QStringLiteral("four"));
  EXPECT_EQ(memo->Text(), QStringLiteral("one\r\ntwo\r\nthree\r\nfour"));
  EXPECT_EQ(memo->Editor()->toPlainText(), QStringLiteral("one\ntwo\nthree\nfour"));

  memo->Lines()->Put(0, QStringLiteral("ONE"));
  memo->Lines()->Delete(2);
  memo->Lines()->Add(QStringLiteral("five"));
  EXPECT_EQ(memo->Text(), QStringLiteral("ONE\r\ntwo\r\nfour\r\nfive"));
  // With four lines, index 4 is past the end.
  EXPECT_THROW(memo->Lines()->Get(4), EListError);
}

TEST_F(StdControlsTest, MemoLinesKeepALeadingEmptyLine) {
  TMemo memo;
  // A memo with one empty line differs from an empty memo: the count is 1, not 0.
  memo.Lines()->Add(QString());
  EXPECT_EQ(memo.Lines()->Count(), 1) << "one empty line is a line";
  memo.Lines()->Add(QStringLiteral("second"));
  EXPECT_EQ(memo.Lines()->Count(), 2);
  EXPECT_EQ(memo.Text(), QStringLiteral("\r\nsecond"));

  TMemo copy;
  TStringList lines(QStringList{QString(), QStringLiteral("b")});
  // SetLines takes the list's lines, the leading empty one included.
  copy.SetLines(&lines);
  EXPECT_EQ(copy.Text(), QStringLiteral("\r\nb"));
  // Clear leaves zero lines rather than one empty line.
  copy.Clear();
  EXPECT_EQ(copy.Lines()->Count(), 0);
  EXPECT_EQ(copy.Text(), QString());
}

TEST_F(StdControlsTest, MemoModifiedIsSetByTheUserAndClearedByTheProgram) {
  int changes = 0;
  TMemo memo;
  memo.SetOnChange(TNotifyEvent{[&](TObject*) { ++changes; }, QStringLiteral("Memo1Change")});
  // SetText runs OnChange but is a program change, so Modified stays false.
  memo.SetText(QStringLiteral("body"));
  EXPECT_FALSE(memo.Modified());
  EXPECT_EQ(changes, 1);

  // SetText leaves the caret at the start, so the typed x comes before "body".
  TypeText(memo.Editor(), QStringLiteral("x"));
  EXPECT_TRUE(memo.Modified()) << "typing modifies";
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(memo.Text(), QStringLiteral("xbody"));
  // Return inserts a line break into the editor, and Text reports it as CRLF.
  PressKey(memo.Editor(), Qt::Key_Return, QStringLiteral("\r"));
  EXPECT_EQ(memo.Text(), QStringLiteral("x\r\nbody")) << "Enter breaks the line";

  // SetText clears Modified even after the user's edit.
  memo.SetText(QStringLiteral("new"));
  EXPECT_FALSE(memo.Modified());
  memo.SetText(QStringLiteral("new"));
  EXPECT_FALSE(memo.Modified());
  // SetModified sets the flag directly; the Add below clears it again.
  memo.SetModified(true);
  EXPECT_TRUE(memo.Modified());
  memo.Lines()->Add(QStringLiteral("more"));
  EXPECT_FALSE(memo.Modified()) << "lines the program adds are no user edit";
}

TEST_F(StdControlsTest, MemoWordWrapReadOnlyAndScrollBarsReachTheEditor) {
  // The definition makes the memo read-only, gives it a vertical scroll bar and turns WordWrap
  // off; each setting is then checked on the editor widget.
  auto form = BuildForm(QStringLiteral(R"(object F: TForm
  object Memo1: TMemo
    ReadOnly = True
    ScrollBars = ssVertical
    WordWrap = False
  end
end)"));
  auto* memo = Find<TMemo>(form.get(), "Memo1");
  QPlainTextEdit* editor = memo->Editor();
  EXPECT_EQ(editor->lineWrapMode(), QPlainTextEdit::NoWrap);
  EXPECT_TRUE(editor->isReadOnly());
  TypeText(editor, QStringLiteral("x"));
  EXPECT_EQ(memo->Text(), QString()) << "a read-only memo takes no typing";
  EXPECT_FALSE(memo->Modified());
  // ...but is read with the keys: the caret moves and text is selected.
  memo->SetText(QStringLiteral("first line\nsecond line"));
  // Ctrl+End puts the caret after the last character, so its position equals the length of the
  // plain text.
  QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(editor->textCursor().position(), editor->toPlainText().size()) << "Ctrl+End reaches the end";
  // From the end, Shift+Home selects back to the start of the last line.
  QTest::keyClick(editor, Qt::Key_Home, Qt::ShiftModifier);
  EXPECT_EQ(memo->SelText(), QStringLiteral("second line"));
  EXPECT_TRUE(editor->tabChangesFocus()) << "Tab moves on; a memo takes no tab characters";
  // Turning WordWrap on maps to wrapping at the widget's width.
  memo->SetWordWrap(true);
  EXPECT_EQ(editor->lineWrapMode(), QPlainTextEdit::WidgetWidth);

  // The scroll bars a style names are always on and the others always off; no row uses as-needed.
  struct {
    TScrollStyle style;
    Qt::ScrollBarPolicy vertical, horizontal;
  } const rows[] = {
      {ssNone, Qt::ScrollBarAlwaysOff, Qt::ScrollBarAlwaysOff},
      {ssVertical, Qt::ScrollBarAlwaysOn, Qt::ScrollBarAlwaysOff},
      {ssHorizontal, Qt::ScrollBarAlwaysOff, Qt::ScrollBarAlwaysOn},
      {ssBoth, Qt::ScrollBarAlwaysOn, Qt::ScrollBarAlwaysOn},
  };
  // All styles go to the same editor in turn, so ssHorizontal, which follows ssVertical, must also
  // turn the vertical bar off.
  for (const auto& r : rows) {
    memo->SetScrollBars(r.style);
    EXPECT_EQ(editor->verticalScrollBarPolicy(), r.vertical) << "style " << r.style;
    EXPECT_EQ(editor->horizontalScrollBarPolicy(), r.horizontal) << "style " << r.style;
  }
}

// ---------------------------------------------------------------- buttons

TEST_F(StdControlsTest, ButtonClickRunsOnClickOnceAndNotWhenDisabled) {
  // Holds the sender of each OnClick call.
  std::vector<TObject*> clicks;
  auto form = BuildForm(QStringLiteral(R"(object F: TForm
  object Button1: TButton
    Caption = '&Dodaj'
    OnClick = Button1Click
  end
end)"),
                        [&](THandlerTable& t) {
                          handlers.Notify(t, "Button1Click", [&](TObject* sender) { clicks.push_back(sender); });
                        });
  auto* button = Find<TButton>(form.get(), "Button1");
  // Showing the form and processing its events comes before the click; ClickWidget aims at the
  // centre computed from the widget's current size.
  form->Show();
  Process();
  ClickWidget(button->Widget());
  ASSERT_EQ(clicks.size(), 1u);
  // The sender is the TButton, not its QPushButton widget.
  EXPECT_EQ(clicks[0], button);
  // A disabled widget ignores the mouse press and release, so OnClick does not run.
  button->SetEnabled(false);
  ClickWidget(button->Widget());
  EXPECT_EQ(clicks.size(), 1u) << "a disabled button does not click";
  button->SetEnabled(true);
  // A click made through QPushButton itself, without mouse events, also reaches OnClick.
  static_cast<QPushButton*>(button->Widget())->click();
  EXPECT_EQ(clicks.size(), 2u);
  // Caption keeps the access ampersand as it was set.
  EXPECT_EQ(button->Caption(), QStringLiteral("&Dodaj"));
}

// A font colour given to a control (every window's definition gives one) is
// its enabled look only: disabled, its text is the style's greyed text.
TEST_F(StdControlsTest, AFontColourLeavesTheDisabledLookToTheStyle) {
  // The form's clWindowText and the label's clRed are the enabled colours under test; the button
  // and the edit start disabled.
  auto form = BuildForm(QStringLiteral(R"(object F: TForm
  Font.Color = clWindowText
  object Button1: TButton
    Caption = 'Dodaj'
    Enabled = False
  end
  object Edit1: TEdit
    Enabled = False
  end
  object Label1: TLabel
    Caption = 'Naslov:'
    Font.Color = clRed
  end
end)"));
  form->Show();
  Process();
  // Each control is paired with the palette role that holds its text colour.
  const struct {
    const char* name;
    QPalette::ColorRole role;
  } rows[] = {{"Button1", QPalette::ButtonText}, {"Edit1", QPalette::Text}, {"Label1", QPalette::WindowText}};
  for (const auto& r : rows) {
    QWidget* w = Find<TControl>(form.get(), r.name)->Widget();
    // QApplication::palette(w) is the style's palette for this widget's class, with no colour the
    // program set.
    const QPalette standard = QApplication::palette(w);
    EXPECT_EQ(w->palette().color(QPalette::Disabled, r.role), standard.color(QPalette::Disabled, r.role)) << r.name;
    EXPECT_NE(w->palette().color(QPalette::Disabled, r.role), w->palette().color(QPalette::Active, r.role))
        << r.name << ": disabled text looks different from enabled text";
  }
  // The label's enabled text keeps its own red.
  EXPECT_EQ(Find<TControl>(form.get(), "Label1")->Widget()->palette().color(QPalette::Active, QPalette::WindowText),
            QColor(Qt::red));
}

TEST_F(StdControlsTest, CheckBoxCheckedRunsOnClickButNotWhileLoading) {
  int clicks = 0;
  auto form = BuildForm(QStringLiteral(R"(object F: TForm
  object Check1: TCheckBox
    Caption = 'Omiljeni'
    Checked = True
    OnClick = Check1Click
  end
end)"),
                        [&](THandlerTable& t) { handlers.Notify(t, "Check1Click", [&](TObject*) { ++clicks; }); });
  auto* check = Find<TCheckBox>(form.get(), "Check1");
  // Checked = True in the definition sets the state without running OnClick.
  EXPECT_TRUE(check->Checked());
  EXPECT_EQ(clicks, 0);
  // A program change that alters the state runs OnClick.
  check->SetChecked(false);
  EXPECT_FALSE(check->Checked());
  EXPECT_EQ(clicks, 1);
  check->SetChecked(false);
  EXPECT_EQ(clicks, 1) << "no change, no click";
  form->Show();
  Process();
  // ClickAt sends a press and release at (6, 8) in widget coordinates rather than at the centre.
  ClickAt(check->Widget(), QPoint(6, 8));
  EXPECT_TRUE(check->Checked()) << "a click toggles";
  EXPECT_EQ(clicks, 2);
  // Grayed is a third state, so Checked reports false.
  check->SetState(cbGrayed);
  EXPECT_EQ(check->State(), cbGrayed);
  EXPECT_FALSE(check->Checked());
  check->SetState(cbChecked);
  EXPECT_EQ(check->State(), cbChecked);
}

TEST_F(StdControlsTest, RadioButtonsOfOneParentExcludeEachOther) {
  std::vector<QString> clicked;
  // Sr and En have the form as parent, G1 and G2 the group box, and each pair starts with one
  // button checked.
  auto form = BuildForm(QStringLiteral(R"(object F: TForm
  object Sr: TRadioButton
    Caption = 'Srpski'
    Checked = True
    OnClick = RadioClick
  end
  object En: TRadioButton
    Top = 20
    Caption = 'English'
    OnClick = RadioClick
  end
  object Group1: TGroupBox
    Top = 50
    object G1: TRadioButton
      Top = 20
      Checked = True
      OnClick = RadioClick
    end
    object G2: TRadioButton
      Top = 40
      OnClick = RadioClick
    end
  end
end)"),
                        [&](THandlerTable& t) {
                          // All four buttons share one handler, which records the sender's Name.
                          handlers.Notify(t, "RadioClick",
                                          [&](TObject* s) { clicked.push_back(static_cast<TComponent*>(s)->Name()); });
                        });
  auto* sr = Find<TRadioButton>(form.get(), "Sr");
  auto* en = Find<TRadioButton>(form.get(), "En");
  auto* g1 = Find<TRadioButton>(form.get(), "G1");
  auto* g2 = Find<TRadioButton>(form.get(), "G2");
  EXPECT_TRUE(sr->Checked());
  EXPECT_TRUE(g1->Checked()) << "another parent is another group";

  // Checking En unchecks Sr but not G1, and only En runs OnClick; Sr, which became unchecked, does
  // not.
  en->SetChecked(true);
  EXPECT_FALSE(sr->Checked());
  EXPECT_TRUE(en->Checked());
  EXPECT_TRUE(g1->Checked());
  EXPECT_EQ(clicked, std::vector<QString>{QStringLiteral("En")}) << "only the button that became checked clicks";

  form->Show();
  Process();
  // Clicking G2 unchecks G1 and leaves En, in the other group, checked.
  ClickAt(g2->Widget(), QPoint(6, 8));
  EXPECT_TRUE(g2->Checked());
  EXPECT_FALSE(g1->Checked());
  EXPECT_TRUE(en->Checked());
  EXPECT_EQ(clicked, (std::vector<QString>{QStringLiteral("En"), QStringLiteral("G2")}));
}

// ---------------------------------------------------------------- TLabel

TEST_F(StdControlsTest, LabelShowsItsCaptionWithoutAccessMarks) {
  // A single ampersand marks the access key and is not shown, a doubled one shows as one, and text
  // without ampersands, empty included, is shown unchanged.
  const std::pair<const char*, const char*> rows[] = {
      {"&Naziv", "Naziv"}, {"Save && exit", "Save & exit"}, {"Tra\u017ei", "Tra\u017ei"}, {"", ""}};
  for (const auto& [caption, shown] : rows) {
    TLabel label;
    label.SetCaption(QString::fromUtf8(caption));
    // Caption returns the text as set; only the widget's text loses the marks.
    EXPECT_EQ(label.Caption(), QString::fromUtf8(caption));
    EXPECT_EQ(static_cast<QLabel*>(label.Widget())->text(), QString::fromUtf8(shown)) << caption;
  }
}

TEST_F(StdControlsTest, AutoSizeLabelFitsItsTextAndARightAlignedOneKeepsItsRightEdge) {
  // Left1 keeps the default AutoSize, Right1 is right-justified and Fixed1 has AutoSize off, and
  // all three load with 200 by 40 bounds.
  auto form = BuildForm(QStringLiteral(R"(object F: TForm
  object Left1: TLabel
    Left = 10
    Top = 8
    Width = 200
    Height = 40
    Caption = '&Kategorija:'
  end
  object Right1: TLabel
    Left = 100
    Top = 30
    Width = 200
    Height = 40
    Alignment = taRightJustify
    Caption = 'Datum:'
  end
  object Fixed1: TLabel
    Left = 5
    Top = 60
    Width = 200
    Height = 40
    AutoSize = False
    Caption = 'Datum:'
  end
end)"));
  auto* left = Find<TLabel>(form.get(), "Left1");
  auto* right = Find<TLabel>(form.get(), "Right1");
  auto* fixed = Find<TLabel>(form.get(), "Fixed1");
  // Expected sizes come from the label's own font and are measured without the access mark, so
  // "Kategorija:".
  const QFontMetrics fm(left->Font()->ToQFont());
  // The loaded 200 by 40 is replaced by the text's size while Left and Top are kept.
  EXPECT_EQ(left->BoundsRect(), QRect(10, 8, fm.horizontalAdvance(QStringLiteral("Kategorija:")), fm.height()))
      << "a loaded label fits its text";
  const int w = fm.horizontalAdvance(QStringLiteral("Datum:"));
  // Left 100 plus Width 200 puts the right edge at 300; fitting keeps that edge, so Left becomes
  // 300 minus the text width.
  EXPECT_EQ(right->BoundsRect(), QRect(300 - w, 30, w, fm.height())) << "right edge stays at 300";
  EXPECT_EQ(fixed->BoundsRect(), QRect(5, 60, 200, 40));

  // A longer caption makes the label grow to the left, and its right edge stays at 300.
  right->SetCaption(QStringLiteral("Datum unosa:"));
  const int w2 = fm.horizontalAdvance(QStringLiteral("Datum unosa:"));
  EXPECT_EQ(right->Left() + right->Width(), 300);
  EXPECT_EQ(right->Width(), w2);
  // The widget's geometry follows BoundsRect.
  EXPECT_EQ(right->Widget()->geometry(), right->BoundsRect());

  // A larger font refits the label's width and height while Left stays at 10.
  left->Font()->SetHeight(-24);
  const QFontMetrics big(left->Font()->ToQFont());
  EXPECT_EQ(left->Width(), big.horizontalAdvance(QStringLiteral("Kategorija:"))) << "a bigger font widens it";
  EXPECT_EQ(left->Height(), big.height());
  EXPECT_EQ(left->Left(), 10);

  fixed->SetCaption(QStringLiteral("x"));
  EXPECT_EQ(fixed->BoundsRect(), QRect(5, 60, 200, 40)) << "AutoSize off keeps the bounds";
}

TEST_F(StdControlsTest, LabelClickRunsOnClick) {
  int clicks = 0;
  TLabel label;
  label.SetOnClick(TNotifyEvent{[&](TObject*) { ++clicks; }, QStringLiteral("Label1Click")});
  label.SetCaption(QStringLiteral("click me"));
  // ClickWidget delivers the events with sendEvent, so the click reaches a label that no shown
  // window holds.
  ClickWidget(label.Widget());
  EXPECT_EQ(clicks, 1);
}

}  // namespace
