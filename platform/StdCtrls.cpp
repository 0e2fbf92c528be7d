/*
 * Wraps Qt widgets as the standard controls: each constructor makes its widget, passes it to
 * SetWidget and sets a default size. It connects the widget's signals so that change and click
 * handlers run later through Dispatch, not inside the signal, and are left out while the component
 * is loading. The memo and the list box present their contents as TStrings objects that read and
 * write the widget itself, so the widget is the only store of the lines. A label can size itself
 * to its text and gives its text to the control it names.
 */
#include "platform/StdCtrls.h"

#include "core/Exceptions.h"
#include "platform/Dispatch.h"
#include "platform/Forms.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

#include <limits>

// Reads the caption one character at a time: a lone "&" is dropped, and "&&" gives one "&" with
// the second skipped, so "Save && E&xit" becomes "Save & Exit". A trailing "&" is dropped.
QString StripAccelChars(const QString& caption) {
  QString out;
  for (qsizetype i = 0; i < caption.size(); ++i) {
    if (caption[i] == QLatin1Char('&')) {
      if (i + 1 < caption.size() && caption[i + 1] == QLatin1Char('&')) {
        out += QLatin1Char('&');
        ++i;
      }
      continue;
    }
    out += caption[i];
  }
  return out;
}

// ---------------------------------------------------------------- TLabel

TLabel::TLabel(TComponent* owner) : TControl(owner) {
  FLabel = new QLabel();
  FLabel->setTextFormat(Qt::PlainText);
  FLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  SetWidget(FLabel);
  FClickOnMouseRelease = true;
  SetBounds(0, 0, 65, 13);
}

QString TLabel::DisplayText() const { return StripAccelChars(FText); }

void TLabel::SetText(const QString& text) {
  // The stored text keeps its "&" marks. The accessible name is set after the label's text so that
  // it carries the new text. The size comes last because AdjustBounds measures DisplayText.
  FText = text;
  FLabel->setText(DisplayText());
  NameFocusControl();
  AdjustBounds();
}

// The size a definition gives is the designed one; the text decides.
void TLabel::Loaded() {
  TControl::Loaded();
  // AdjustBounds does nothing while Loading(), so the size read from the definition stands until
  // this call measures the text.
  AdjustBounds();
}

void TLabel::SetAlignment(TAlignment a) {
  FAlignment = a;
  UpdateLabel();
}

void TLabel::SetLayout(TTextLayout v) {
  FLayout = v;
  UpdateLabel();
}

void TLabel::SetAutoSize(bool v) {
  FAutoSize = v;
  AdjustBounds();
}

void TLabel::SetTransparent(bool v) {
  FTransparent = v;
  ApplyColor();
}

void TLabel::SetWordWrap(bool v) {
  FWordWrap = v;
  FLabel->setWordWrap(v);
  AdjustBounds();
}

// The label also names its control for screen readers: a chooser would
// otherwise be announced by the item it shows.
void TLabel::SetFocusControl(TWinControl* control) {
  SetReference(FFocusControl, control);
  // The buddy lets the label's access letter move focus to the control; a null control clears it.
  FLabel->setBuddy(control ? control->Widget() : nullptr);
  NameFocusControl();
}

void TLabel::NameFocusControl() {
  if (FFocusControl && FFocusControl->Widget()) FFocusControl->Widget()->setAccessibleName(DisplayText());
}

void TLabel::Notification(TComponent* component, TOperation operation) {
  TControl::Notification(component, operation);
  // Once the named control is removed, both the pointer and the buddy are cleared, so neither
  // points at a freed widget.
  if (operation == TOperation::opRemove && component == FFocusControl) {
    FFocusControl = nullptr;
    FLabel->setBuddy(nullptr);
  }
}

void TLabel::UpdateLabel() {
  // taLeftJustify and any other value map to AlignLeft; tlTop and any other layout map to
  // AlignTop.
  Qt::Alignment h = FAlignment == taRightJustify ? Qt::AlignRight
                    : FAlignment == taCenter     ? Qt::AlignHCenter
                                                 : Qt::AlignLeft;
  Qt::Alignment v = FLayout == tlCenter ? Qt::AlignVCenter : FLayout == tlBottom ? Qt::AlignBottom : Qt::AlignTop;
  FLabel->setAlignment(h | v);
}

void TLabel::AdjustBounds() {
  // A word-wrapped label keeps the bounds it was given. While loading, sizing waits for Loaded.
  if (!FAutoSize || FWordWrap || Loading()) return;
  const QFontMetrics fm(FFont->ToQFont());
  const QString text = DisplayText();
  // An empty text gives width 0 but still the height of one line. For a right-justified label with
  // FLeft 100 and FWidth 65 whose text measures 40, left becomes 125, so the right edge stays at
  // 165.
  const int w = text.isEmpty() ? 0 : fm.horizontalAdvance(text);
  const int h = fm.height();
  int left = FLeft;
  if (FAlignment == taRightJustify) left = FLeft + FWidth - w;
  SetBounds(left, FTop, w, h);
}

void TLabel::ApplyFont() {
  TControl::ApplyFont();
  AdjustBounds();
}

void TLabel::ApplyColor() {
  // Transparent only turns off background filling; the base class then applies the colour.
  FLabel->setAutoFillBackground(!FTransparent);
  TControl::ApplyColor();
}

// ---------------------------------------------------------------- TEdit

// No limit is no limit: the toolkit's own default would cut a pasted text at
// 32,767 characters without a word.
constexpr int kUnlimited = std::numeric_limits<int>::max();

TEdit::TEdit(TComponent* owner) : TWinControl(owner) {
  FEdit = new QLineEdit();
  FEdit->setMaxLength(kUnlimited);
  FColor = clWindow;
  SetWidget(FEdit);
  SetBounds(0, 0, 121, 21);
  // textChanged is emitted for both typed and programmatic changes; OnChange is posted through
  // Dispatch and skipped while loading.
  QObject::connect(FEdit, &QLineEdit::textChanged, FEdit, [this] {
    if (!Loading()) Dispatch([this] { Fire(FOnChange); });
  });
}

QString TEdit::GetText() const { return FEdit->text(); }

void TEdit::SetText(const QString& text) {
  // Setting the text it already has returns before RaiseHandlerError is reached.
  if (text == FEdit->text()) return;
  FEdit->setText(text);
  RaiseHandlerError();
}

// 0 means no limit both ways: SetMaxLength(0) or SetMaxLength(-5) stores kUnlimited, and
// MaxLength() reports it as 0.
int TEdit::MaxLength() const { return FEdit->maxLength() == kUnlimited ? 0 : FEdit->maxLength(); }
void TEdit::SetMaxLength(int v) { FEdit->setMaxLength(v <= 0 ? kUnlimited : v); }
bool TEdit::ReadOnly() const { return FEdit->isReadOnly(); }
void TEdit::SetReadOnly(bool v) { FEdit->setReadOnly(v); }
int TEdit::ColorRole() const { return QPalette::Base; }
void TEdit::SelectAll() { FEdit->selectAll(); }
void TEdit::CopyToClipboard() { FEdit->copy(); }
void TEdit::PasteFromClipboard() { FEdit->paste(); }
QString TEdit::SelText() const { return FEdit->selectedText(); }

// ---------------------------------------------------------------- TMemo

namespace {

// The memo's lines, read from and written to its editor.
class TMemoLines : public TStrings {
public:
  explicit TMemoLines(TCustomMemo* memo) : FMemo(memo) {}
  // Each operation reads the whole editor text, splits it at '\n', changes the list and writes it
  // all back, so every call costs the length of the text.
  int Count() const override { return static_cast<int>(Lines().size()); }
  QString Get(int index) const override {
    const QStringList l = Lines();
    CheckIndex(index, static_cast<int>(l.size()));
    return l[index];
  }
  void Put(int index, const QString& line) override {
    QStringList l = Lines();
    CheckIndex(index, static_cast<int>(l.size()));
    l[index] = line;
    SetLines(l);
  }
  void Insert(int index, const QString& line) override {
    QStringList l = Lines();
    if (index < 0 || index > l.size()) RaiseListIndexError(index);
    l.insert(index, line);
    SetLines(l);
  }
  void Delete(int index) override {
    QStringList l = Lines();
    CheckIndex(index, static_cast<int>(l.size()));
    l.removeAt(index);
    SetLines(l);
  }
  void Clear() override { SetLines({}); }
  QString Text() const override { return FMemo->Text(); }
  void SetText(const QString& text) override { FMemo->SetText(text); }
  void TextReplaced() { FOneEmptyLine = false; }

private:
  QStringList Lines() const {
    const QString text = FMemo->Editor()->toPlainText();
    // An empty text counts as zero lines, unless one empty line was put there through this list.
    if (text.isEmpty()) return FOneEmptyLine ? QStringList{QString()} : QStringList{};
    return text.split(QLatin1Char('\n'));
  }
  void SetLines(const QStringList& lines) {
    // SetText calls TextReplaced, which clears FOneEmptyLine, so the flag is set only after it.
    // For example, adding "" to an empty memo leaves the text empty with the flag set; adding "x"
    // then gives "\r\nx".
    FMemo->SetText(lines.join(QStringLiteral("\r\n")));
    // An empty text is no lines; one empty line has to be remembered, or the
    // next line added would take its place.
    FOneEmptyLine = lines.size() == 1 && lines[0].isEmpty();
    Changed();
  }
  TCustomMemo* FMemo;
  bool FOneEmptyLine = false;
};

// CR LF is replaced first, so "a\r\nb" gives one break, not two; a CR left on its own then becomes
// a break too, so "a\rb" gives "a\nb".
QString FromCrLf(const QString& text) {
  QString t = text;
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return t;
}

}  // namespace

TCustomMemo::TCustomMemo(TComponent* owner) : TWinControl(owner), FLines(std::make_unique<TMemoLines>(this)) {
  FEditor = new QPlainTextEdit();
  // Tab moves on to the next control, as in every other field of a window;
  // a memo takes no tab characters.
  FEditor->setTabChangesFocus(true);
  FColor = clWindow;
  SetWidget(FEditor);
  SetBounds(0, 0, 185, 89);
  SetScrollBars(ssNone);
  SetWordWrap(true);
  // Mouse events reach the viewport, not the editor, so the viewport's events also pass through
  // eventFilter.
  FEditor->viewport()->installEventFilter(this);
  QObject::connect(FEditor, &QPlainTextEdit::textChanged, FEditor, [this] {
    // SetText's own setPlainText is skipped here; SetText posts OnChange itself.
    if (FSettingText) return;
    // A typed change makes the remembered single empty line out of date.
    static_cast<TMemoLines*>(FLines.get())->TextReplaced();
    if (!Loading()) Dispatch([this] { Fire(FOnChange); });
  });
}

bool TCustomMemo::eventFilter(QObject* watched, QEvent* event) {
  // A context menu on the text area is passed on as if it came to the editor, the control's own
  // widget.
  if (FEditor && watched == FEditor->viewport() && event->type() == QEvent::ContextMenu)
    return TWinControl::eventFilter(FEditor, event);
  return TWinControl::eventFilter(watched, event);
}

TCustomMemo::~TCustomMemo() = default;

void TCustomMemo::SetLines(TStrings* lines) {
  if (lines) FLines->Assign(lines);
}

QString TCustomMemo::GetText() const {
  QString t = FEditor->toPlainText();
  // Gives lines joined by CR LF: an editor holding "a\nb" returns "a\r\nb".
  t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  return t;
}

void TCustomMemo::SetText(const QString& text) {
  // This always clears the remembered empty line, even when the text is unchanged.
  static_cast<TMemoLines*>(FLines.get())->TextReplaced();
  const QString plain = FromCrLf(text);
  // An equal text leaves the editor alone and posts no OnChange; Modified is cleared in both
  // cases.
  if (plain != FEditor->toPlainText()) {
    FSettingText = true;
    FEditor->setPlainText(plain);
    FSettingText = false;
    if (!Loading()) Dispatch([this] { Fire(FOnChange); });
  }
  FEditor->document()->setModified(false);
  RaiseHandlerError();
}

void TCustomMemo::SetAlignment(TAlignment a) {
  FAlignment = a;
  QTextOption opt = FEditor->document()->defaultTextOption();
  opt.setAlignment(a == taRightJustify ? Qt::AlignRight : a == taCenter ? Qt::AlignHCenter : Qt::AlignLeft);
  FEditor->document()->setDefaultTextOption(opt);
}

bool TCustomMemo::ReadOnly() const { return FEditor->isReadOnly(); }
// A read-only memo is still read with the keys: the caret moves, pages turn
// and text is selected, as in any text the user reads.
void TCustomMemo::SetReadOnly(bool v) {
  FEditor->setReadOnly(v);
  if (v) FEditor->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

void TCustomMemo::SetScrollBars(TScrollStyle v) {
  FScrollBars = v;
  // Bars are either always on or always off, never shown only as needed; ssNone turns both off.
  const bool vert = v == ssVertical || v == ssBoth, horz = v == ssHorizontal || v == ssBoth;
  FEditor->setVerticalScrollBarPolicy(vert ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  FEditor->setHorizontalScrollBarPolicy(horz ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void TCustomMemo::SetWordWrap(bool v) {
  FWordWrap = v;
  FEditor->setLineWrapMode(v ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

bool TCustomMemo::Modified() const { return FEditor->document()->isModified(); }
void TCustomMemo::SetModified(bool v) { FEditor->document()->setModified(v); }
int TCustomMemo::ColorRole() const { return QPalette::Base; }
void TCustomMemo::SelectAll() { FEditor->selectAll(); }
void TCustomMemo::CopyToClipboard() { FEditor->copy(); }
void TCustomMemo::PasteFromClipboard() { FEditor->paste(); }
QString TCustomMemo::SelText() const {
  QString t = FEditor->textCursor().selectedText();
  // QTextCursor::selectedText marks line breaks with U+2029; they become CR LF to match Text().
  t.replace(QChar(0x2029), QStringLiteral("\r\n"));
  return t;
}

// ---------------------------------------------------------------- TListBox

namespace {

// The list box's items, kept in its widget.
class TListBoxItems : public TStrings {
public:
  explicit TListBoxItems(QListWidget* list) : FList(list) {}
  // Every operation goes straight to the widget, and each change calls Changed().
  int Count() const override { return FList->count(); }
  QString Get(int index) const override {
    CheckIndex(index, Count());
    return FList->item(index)->text();
  }
  void Put(int index, const QString& line) override {
    CheckIndex(index, Count());
    FList->item(index)->setText(line);
    Changed();
  }
  void Insert(int index, const QString& line) override {
    if (index < 0 || index > Count()) RaiseListIndexError(index);
    FList->insertItem(index, line);
    Changed();
  }
  void Delete(int index) override {
    CheckIndex(index, Count());
    // takeItem removes the item and returns it without deleting it, so it is deleted here.
    delete FList->takeItem(index);
    Changed();
  }
  void Clear() override {
    FList->clear();
    Changed();
  }

private:
  QListWidget* FList;
};

}  // namespace

TListBox::TListBox(TComponent* owner) : TCustomListControl(owner) {
  FList = new QListWidget();
  FList->setSelectionMode(QAbstractItemView::SingleSelection);
  FItems = std::make_unique<TListBoxItems>(FList);
  FColor = clWindow;
  SetWidget(FList);
  SetBounds(0, 0, 121, 97);
  // Only a mouse click on an item runs Click; a change of selection by the keys does not.
  QObject::connect(FList, &QListWidget::itemClicked, FList, [this] { Dispatch([this] { Click(); }); });
}

TListBox::~TListBox() = default;

void TListBox::SetItems(TStrings* items) {
  if (items) FItems->Assign(items);
}

int TListBox::ItemIndex() const { return FList->currentRow(); }

void TListBox::SetItemIndex(int index) {
  // Any index outside 0..count-1 clears both the current row and the selection, so SetItemIndex(5)
  // on three items leaves ItemIndex() at -1.
  if (index < 0 || index >= FList->count()) {
    FList->setCurrentRow(-1);
    FList->clearSelection();
    return;
  }
  FList->setCurrentRow(index);
}

int TListBox::ColorRole() const { return QPalette::Base; }

// ---------------------------------------------------------------- TButton

TButton::TButton(TComponent* owner) : TWinControl(owner) {
  FButton = new QPushButton();
  // With auto-default off, focus does not make the button a dialog's default; only SetDefault
  // does.
  FButton->setAutoDefault(false);
  SetWidget(FButton);
  SetBounds(0, 0, 75, 25);
  QObject::connect(FButton, &QPushButton::clicked, FButton, [this] { Dispatch([this] { Click(); }); });
}

void TButton::SetText(const QString& text) {
  FText = text;
  FButton->setText(text);
}

void TButton::SetDefault(bool v) {
  FDefault = v;
  FButton->setDefault(v);
}

void TButton::Click() {
  // The form's modal result is set before the base Click runs the handler, so the handler sees it
  // already set.
  if (FModalResult != 0)
    if (TCustomForm* form = GetParentForm(this)) form->SetModalResult(FModalResult);
  TWinControl::Click();
}

// ---------------------------------------------------------------- TCheckBox

TCheckBox::TCheckBox(TComponent* owner) : TWinControl(owner) {
  FBox = new QCheckBox();
  SetWidget(FBox);
  SetBounds(0, 0, 97, 17);
  // toggled is emitted for programmatic changes too, so SetChecked runs OnClick the way a click
  // does, except while loading.
  QObject::connect(FBox, &QCheckBox::toggled, FBox, [this] {
    if (!Loading()) Dispatch([this] { Click(); });
  });
}

void TCheckBox::SetText(const QString& text) {
  FText = text;
  FBox->setText(text);
}

// A grayed box is not checked.
bool TCheckBox::Checked() const { return FBox->checkState() == Qt::Checked; }
void TCheckBox::SetChecked(bool v) {
  FBox->setChecked(v);
  RaiseHandlerError();
}
TCheckBoxState TCheckBox::State() const {
  switch (FBox->checkState()) {
    case Qt::Checked: return cbChecked;
    case Qt::PartiallyChecked: return cbGrayed;
    default: return cbUnchecked;
  }
}
void TCheckBox::SetState(TCheckBoxState v) {
  // Tristate is turned on only when grayed is asked for, so otherwise a click goes between checked
  // and unchecked only.
  FBox->setTristate(v == cbGrayed);
  FBox->setCheckState(v == cbChecked ? Qt::Checked : v == cbGrayed ? Qt::PartiallyChecked : Qt::Unchecked);
  RaiseHandlerError();
}

// ---------------------------------------------------------------- TRadioButton

TRadioButton::TRadioButton(TComponent* owner) : TWinControl(owner) {
  FButton = new QRadioButton();
  SetWidget(FButton);
  SetBounds(0, 0, 113, 17);
  // Of a group, only the button that turns on runs Click; the one that turns off stays silent.
  QObject::connect(FButton, &QRadioButton::toggled, FButton, [this](bool on) {
    if (on && !Loading()) Dispatch([this] { Click(); });
  });
}

void TRadioButton::SetText(const QString& text) {
  FText = text;
  FButton->setText(text);
}

bool TRadioButton::Checked() const { return FButton->isChecked(); }
void TRadioButton::SetChecked(bool v) {
  FButton->setChecked(v);
  RaiseHandlerError();
}

// ---------------------------------------------------------------- TGroupBox

TGroupBox::TGroupBox(TComponent* owner) : TWinControl(owner) {
  FBox = new QGroupBox();
  SetWidget(FBox);
  SetBounds(0, 0, 185, 105);
}

void TGroupBox::SetText(const QString& text) {
  FText = text;
  FBox->setTitle(text);
}

QRect TGroupBox::AdjustClientRect(QRect rect) const {
  // The client area starts below a caption one font line high and keeps 2 pixels in on the other
  // sides: a 185 by 105 rect with a 13-pixel font gives 181 by 90, starting at (2, 13).
  const int caption = QFontMetrics(FFont->ToQFont()).height();
  return rect.adjusted(2, caption, -2, -2);
}
