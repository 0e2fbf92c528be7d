/*
 * Implements the translation component: the byte format of table rows, creation with default
 * settings, the setters, language selection and post-load clean-up. The table is FLists, eleven
 * sections of byte rows; column 0 is the row name and column k is the text for language k, split
 * by the FLangDelim byte. ReadOurStrProps and WriteOurStrProps convert the table to one CR LF
 * block and back, using the TStringsType enumerator names as section headers. While Loading(),
 * several setters only store their value. Loaded then normalizes the delimiter, trims the dialog
 * section and drops excluded rows. SetLanguage and SetActLang keep FLanguage and FActiveLanguage
 * in step before ChangeLanguage runs.
 */
#include "translation/lgComp.h"

#include "platform/Classes.h"
#include "platform/Controls.h"
#include "platform/Definition.h"
#include "platform/Graphics.h"

#include <QApplication>
#include <QCursor>
#include <QMetaEnum>
#include <QScopeGuard>
#include <QScopedValueRollback>

#include <algorithm>
#include <array>

namespace {

const char kVersion[] = "6.0.2";

// The message dialogs' titles and buttons: the key of each row and the
// platform's text for it (the "&" marks a button's access letter).
struct TDialogText {
  const char* key;
  const char* text;
};
const std::array<TDialogText, 15> kDialogTexts = {{
    {"Warning", "Warning"},
    {"Error", "Error"},
    {"Information", "Information"},
    {"Confirm", "Confirm"},
    {"Yes", "&Yes"},
    {"No", "&No"},
    {"OK", "OK"},
    {"Cancel", "Cancel"},
    {"Abort", "&Abort"},
    {"Retry", "&Retry"},
    {"Ignore", "&Ignore"},
    {"All", "&All"},
    {"No To All", "N&o to All"},
    {"Yes To All", "Yes to &All"},
    {"Help", "&Help"},
}};

// Properties no window ever wants translated ("HelpKeyword" twice, as the
// window definitions carry it).
const char* const kExcludedProperties[] = {"Category",
                                           "SecondaryShortCuts",
                                           "HelpKeyword",
                                           "InitialDir",
                                           "HelpKeyword",
                                           "ActivePage",
                                           "ImeName",
                                           "DefaultExt",
                                           "FileName",
                                           "FieldName",
                                           "PickList",
                                           "DisplayFormat",
                                           "EditMask",
                                           "KeyList",
                                           "LookupDisplayFields",
                                           "DropDownSpecRow",
                                           "TableName",
                                           "DatabaseName",
                                           "IndexName",
                                           "MasterFields"};

const char kTab = '\t';

// The enum's own text, looked up once: every line read is compared with each.
const QByteArray& SectionIdent(int type) {
  // Built on first call, with one entry for each enumerator from 0 through
  // stListView_TreeView_Items. Each entry holds the enumerator's full name, such as "stCaptions",
  // which serves as that section's header line.
  static const auto idents = [] {
    std::array<QByteArray, stListView_TreeView_Items + 1> all;
    for (int t = 0; t <= stListView_TreeView_Items; ++t)
      all[t] = QByteArray(QMetaEnum::fromType<TStringsType>().valueToKey(t));
    return all;
  }();
  // at() checks the range, so a type outside 0..11 never reads past the array.
  return idents.at(type);
}

// Names inside the rows are plain identifiers; the row bytes are taken one to
// one so that no byte is lost on the way to a name comparison.
QString NameText(const QByteArray& bytes) { return QString::fromLatin1(bytes); }

}  // namespace

// --- The byte format ----------------------------------------------------------

QByteArray ExtractTranslation(const QByteArray& row, char delim, int index) {
  // An empty row or a negative index yields an empty value, never the row itself.
  if (row.isEmpty() || index < 0) return {};
  // Column 0 runs to the first delimiter, or is the whole row when the row has no delimiter.
  if (index == 0) {
    const qsizetype end = row.indexOf(delim);
    return end < 0 ? row : row.left(end);
  }
  qsizetype pos = -1;
  // Example with delim \x01, row "Btn\x01Open\x01Otevrit\x01" and index 2: the loop stops at pos 3
  // and then pos 8, so the value runs from 9 up to the delimiter at 16 and gives "Otevrit". Index
  // 3 gives an empty value after the trailing delimiter. Index 4 finds no third delimiter and
  // returns empty.
  for (int k = 0; k < index; ++k) {
    pos = row.indexOf(delim, pos + 1);
    if (pos < 0) return {};
  }
  const qsizetype start = pos + 1;
  qsizetype end = row.indexOf(delim, start);
  if (end < 0) end = row.size();
  return row.mid(start, end - start);
}

QByteArray ExtractWord(int n, const QByteArray& text, const QByteArray& separators) {
  if (n < 1) return {};
  const qsizetype len = text.size();
  qsizetype pos = 0;
  int count = 0;
  for (;;) {
    // Only one separator is skipped per word, so two adjacent separators produce an empty word
    // that still counts. Example with separators ".\x01[" and text "Grid.Columns[0].Title\x01...":
    // word 1 is "Grid", word 2 "Columns", word 3 "0]" and word 4 "Title".
    if (pos < len && separators.contains(text[pos])) ++pos;
    if (pos >= len) return {};
    qsizetype end = pos;
    while (end < len && !separators.contains(text[end])) ++end;
    if (++count == n) return text.mid(pos, end - pos);
    pos = end;
  }
}

// Only the bytes a–z are folded to upper case. Every other byte, including bytes above 127, must
// match exactly, and names of different length never match.
bool lgSameName(const QByteArray& a, const QByteArray& b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

bool lgListHas(const TStrings* list, const QString& name) {
  if (!list) return false;
  for (int i = 0; i < list->Count(); ++i)
    if (SameText(list->Get(i), name)) return true;
  return false;
}

// --- Creation -------------------------------------------------------------------

TlgCustomLang::TlgCustomLang(TComponent* owner) : TComponent(owner) {
  // The owner's other components are scanned before anything is built, so a second translation
  // component on the same owner throws before it allocates anything.
  if (owner) {
    for (TComponent* c : owner->ComponentList())
      if (c != this && qobject_cast<TlgCustomLang*>(c))
        throw Exception(QStringLiteral("Only one TlgCustomLang component per Form/DataModule allowed!"));
  }
  // The defaults give one language named "Language N1" as the active one. These values stand until
  // a definition or a setter replaces them.
  FStringsTypes =
      std::make_unique<TStringList>(QStringList{QStringLiteral("TIB_STRINGLIST"), QStringLiteral("TSTRINGLIST")});
  FLangNames = std::make_unique<TStringList>(QStringList{QStringLiteral("Language N1")});
  FLanguage = QStringLiteral("Language N1");
  QStringList excluded;
  for (const char* name : kExcludedProperties) excluded << QString::fromLatin1(name);
  FExcludedProperties = std::make_unique<TStringList>(excluded);
  FDoNotTranslate = std::make_unique<TStringList>();
  FSmartExcludeProps = std::make_unique<TStringList>();
  FExtended =
      std::make_unique<TCollection>(this, [](TCollection* c) -> TCollectionItem* { return new TlgExtendedItem(c); });
  // A definition fills the names in place; whatever way they change, the
  // language and the count follow them.
  FLangNames->OnChange = [this] { LangNamesChanged(); };
  // Runs while FLangDelim is still its initial value 1, so each dialog row is key, \x01, text,
  // \x01.
  FillDialogs();
  if (owner) {
    // The owner's Font is checked once, here. The property must be readable, of class kind and
    // must hold a TFont object.
    const TPropInfo font = GetPropInfo(owner, QStringLiteral("Font"));
    FOwnerHasFont = font.IsValid() && font.Kind() == tkClass && font.Readable() &&
                    qobject_cast<TFont*>(GetObjectProp(owner, font)) != nullptr;
  }
}

// The hook is cleared before the members are destroyed, so a change to the list from here on
// cannot call back into this object.
TlgCustomLang::~TlgCustomLang() { FLangNames->OnChange = nullptr; }

void TlgCustomLang::FillDialogs() {
  TlgRows& rows = FLists[stDlgsCaptions];
  const char d = static_cast<char>(FLangDelim);
  // Each row ends with a delimiter after its single text. An example is "Yes\x01&Yes\x01".
  for (const TDialogText& t : kDialogTexts) rows.append(QByteArray(t.key) + d + QByteArray(t.text) + d);
}

void TlgCustomLang::FillNewDialogs() {
  TlgRows& rows = FLists[stDlgsCaptions];
  // Runs only when NeedAllDlgs is off and the section holds exactly 82 rows. It then keeps only
  // the rows whose key is one of the built-in dialog keys.
  if (FNeedAllDlgs || rows.size() != 82) return;
  const char d = static_cast<char>(FLangDelim);
  // The loop runs backwards, so removeAt never shifts a row that has not yet been visited.
  for (qsizetype i = rows.size() - 1; i >= 0; --i) {
    const QByteArray key = ExtractTranslation(rows[i], d, 0);
    const bool known =
        std::any_of(kDialogTexts.begin(), kDialogTexts.end(), [&](const TDialogText& t) { return key == t.key; });
    if (!known) rows.removeAt(i);
  }
}

// --- Published settings -------------------------------------------------------

QString TlgCustomLang::Version() const { return QString::fromLatin1(kVersion); }

void TlgCustomLang::SetVersion(const QString&) {}

TStrings* TlgCustomLang::StringsTypes() const { return FStringsTypes.get(); }

void TlgCustomLang::SetStringsTypes(TStrings* value) { FStringsTypes->Assign(value); }

TStrings* TlgCustomLang::LangNames() const { return FLangNames.get(); }

void TlgCustomLang::SetLangNames(TStrings* value) { FLangNames->Assign(value); }

void TlgCustomLang::LangNamesChanged() {
  // Skipped while SetNumLang or the loading branch of SetLanguage edits the list itself.
  if (FAdjustingNames) return;
  // Example: names [A, B, C] with active language 2 give Language "B" and a count of 3. If the
  // active index is past the end of the list, the language is left as it was.
  if (FLangNames->Count() >= FActiveLanguage && FActiveLanguage >= 1) FLanguage = FLangNames->Get(FActiveLanguage - 1);
  FNumOfLanguages = FLangNames->Count();
}

void TlgCustomLang::SetNumLang(int value) {
  // Zero or a negative count throws. The count is stored before the list is resized so that the
  // resize, which runs with the change hook silenced, cannot overwrite it.
  if (value == FNumOfLanguages) return;
  if (value <= 0)
    throw ELanguageError(QString::number(value) + QStringLiteral(" - is not a valid property value !") + QChar(13) +
                         QStringLiteral("Value must be more than ZERO !"));
  FNumOfLanguages = value;
  // The rollback clears the flag even if Add or Delete throws. Growing from 1 to 3 adds "Language
  // N2" and "Language N3"; shrinking removes names from the end.
  const QScopedValueRollback adjusting(FAdjustingNames, true);
  while (FLangNames->Count() < value) FLangNames->Add(QStringLiteral("Language N%1").arg(FLangNames->Count() + 1));
  while (FLangNames->Count() > value) FLangNames->Delete(FLangNames->Count() - 1);
}

void TlgCustomLang::SetLangDelim(uchar value) {
  // While loading, the delimiter is stored without rewriting any rows; Loaded reconciles the rows
  // afterwards.
  if (Loading()) {
    FLangDelim = value;
    return;
  }
  if (value == FLangDelim) return;
  // Rows are rewritten with the new byte before the field changes, since ChangeLangDelim needs the
  // old byte to find the delimiters.
  ChangeLangDelim(static_cast<char>(FLangDelim), static_cast<char>(value));
  FLangDelim = value;
}

TStrings* TlgCustomLang::ExcludedProperties() const { return FExcludedProperties.get(); }

void TlgCustomLang::SetExProps(TStrings* value) { FExcludedProperties->Assign(value); }

TStrings* TlgCustomLang::DoNotTranslate() const { return FDoNotTranslate.get(); }

void TlgCustomLang::SetDoNotTranslate(TStrings* value) { FDoNotTranslate->Assign(value); }

TStrings* TlgCustomLang::SmartExcludeProps() const { return FSmartExcludeProps.get(); }

void TlgCustomLang::SetSmartExcludeProps(TStrings* value) { FSmartExcludeProps->Assign(value); }

void TlgCustomLang::SetExtendedTranslations(TCollection* value) {
  if (value == FExtended.get()) return;
  FExtended->Clear();
  if (!value) return;
  // Every source item gets a new item, so the counts match. An item that is not a TlgExtendedItem
  // leaves its copy with an empty identifier and empty values.
  for (int i = 0; i < value->Count(); ++i) {
    auto* source = qobject_cast<TlgExtendedItem*>(value->Items(i));
    auto* item = static_cast<TlgExtendedItem*>(FExtended->Add());
    if (source) {
      item->SetIdentifier(source->Identifier());
      item->SetValues(source->Values());
    }
  }
}

// --- Language selection -------------------------------------------------------

void TlgCustomLang::SetLanguage(const QString& name) {
  if (name == FLanguage) return;
  // While loading, an unknown name is added to LangNames without going through LangNamesChanged,
  // and the active index is left alone.
  if (Loading()) {
    if (!lgListHas(FLangNames.get(), name)) {
      FAdjustingNames = true;
      FLangNames->Add(name);
      FAdjustingNames = false;
    }
    FLanguage = name;
    return;
  }
  int position = -1;
  // Finds the first matching name and turns it into a 1-based position.
  for (int i = 0; i < FLangNames->Count() && position < 0; ++i)
    if (SameText(FLangNames->Get(i), name)) position = i + 1;
  if (position < 0) throw ELanguageError(QStringLiteral("Language name shall be included in LangNames property!"));
  const QString previous = FLanguage;
  const int previousIndex = FActiveLanguage;
  FLanguage = name;
  // A refused index leaves the selection as it was; a switch that failed
  // half way keeps the language it was switching to.
  auto undo = qScopeGuard([&] {
    if (FActiveLanguage == previousIndex) FLanguage = previous;
  });
  // When the position already is the active index, SetActLang returns at once and only the stored
  // name changes.
  SetActLang(position);
  undo.dismiss();
}

namespace {
// Shows the switching cursor while a switch runs and puts the screen's
// cursor back however the switch ends.
class TSwitchCursor {
public:
  explicit TSwitchCursor(int cursor) {
    // -1 means no cursor. An override that is already set is left in place rather than stacked,
    // and a value CursorToQtShape cannot map shows nothing.
    if (cursor == -1 || !qApp || QApplication::overrideCursor()) return;
    const int shape = CursorToQtShape(cursor);
    if (shape < 0) return;
    QApplication::setOverrideCursor(QCursor(static_cast<Qt::CursorShape>(shape)));
    FActive = true;
  }
  ~TSwitchCursor() {
    // Restores only what this object set, including when the switch leaves by an exception.
    if (FActive) QApplication::restoreOverrideCursor();
  }
  TSwitchCursor(const TSwitchCursor&) = delete;
  TSwitchCursor& operator=(const TSwitchCursor&) = delete;

private:
  bool FActive = false;
};
}  // namespace

void TlgCustomLang::SetActLang(int index) {
  // While loading, an out-of-range index is dropped without error. Outside loading, it throws with
  // the valid range [1..NumOfLanguages].
  if (index == FActiveLanguage) return;
  if (index < 1 || index > FNumOfLanguages) {
    if (Loading()) return;
    throw ELanguageError(QStringLiteral("%1 - is not a valid property value!").arg(index) + QChar(13) +
                         QStringLiteral("Value must be within [1..%1]!").arg(FNumOfLanguages));
  }
  TSwitchCursor cursor(FChangingCursor);
  // While loading, only the index is stored: the name is not synced and nothing is re-labelled.
  FActiveLanguage = index;
  if (Loading()) return;
  if (FLangNames->Count() >= index) FLanguage = FLangNames->Get(index - 1);
  ChangeLanguage();
}

// --- The table ------------------------------------------------------------------

TlgRows* TlgCustomLang::GetPropListByType(int type) { return type >= 0 && type < 11 ? &FLists[type] : nullptr; }

// Only sections 0..10 exist in FLists. Type 11 (stListView_TreeView_Items) and anything else out
// of range return null.
const TlgRows* TlgCustomLang::GetPropListByType(int type) const {
  return type >= 0 && type < 11 ? &FLists[type] : nullptr;
}

// Compares each name with its "st" prefix removed, so "Captions" finds stCaptions.
// "ListView_TreeView_Items" matches, but its section is null.
TlgRows* TlgCustomLang::GetPropListByName(const QString& name) {
  for (int type = 0; type <= stListView_TreeView_Items; ++type)
    if (SameText(NameText(SectionIdent(type).mid(2)), name)) return GetPropListByType(type);
  return nullptr;
}

TlgRows& TlgCustomLang::Rows(TStringsType type) {
  TlgRows* rows = GetPropListByType(type);
  // A missing section goes to RaiseListIndexError before the pointer is dereferenced.
  if (!rows) RaiseListIndexError(type);
  return *rows;
}

const TlgRows& TlgCustomLang::Rows(TStringsType type) const {
  const TlgRows* rows = GetPropListByType(type);
  if (!rows) RaiseListIndexError(type);
  return *rows;
}

void TlgCustomLang::ReadOurStrProps(const QByteArray& data) {
  QByteArray text = data;
  // Everything after the first NUL byte is ignored.
  const qsizetype zero = text.indexOf('\0');
  if (zero >= 0) text.truncate(zero);

  const char d = static_cast<char>(FLangDelim);
  // Rows that begin with the owner's class name and a delimiter are prepended, so these rows end
  // up first in their section, in the reverse of the order they were read.
  const QByteArray windowPrefix = Owner() ? Owner()->ClassName().toLatin1() + d : QByteArray();
  bool inSection = false;
  TlgRows* section = nullptr;

  auto takeLine = [&](QByteArray line) {
    for (int type = 0; type <= stListView_TreeView_Items; ++type) {
      const QByteArray& ident = SectionIdent(type);
      // A header must match the whole line, ignoring ASCII case. It empties its section before
      // that section's rows arrive.
      if (lgSameName(line, ident)) {
        inSection = true;
        section = GetPropListByType(type);
        if (section) section->clear();
        return;
      }
    }
    // Lines before any header are dropped. After a stListView_TreeView_Items header the section is
    // null, so its lines are dropped until the next header.
    if (!inSection || !section) return;
    // Restores the line breaks that WriteOurStrProps encoded inside rows.
    line.replace('\x19', '\r');
    line.replace('\x1A', '\n');
    if (!windowPrefix.isEmpty() && line.startsWith(windowPrefix))
      section->prepend(line);
    else
      section->append(line);
  };

  const qsizetype len = text.size();
  const char* bytes = text.constData();
  qsizetype start = 0;
  for (qsizetype i = 0; i < len; ++i) {
    const char c = bytes[i];
    // CR, LF and CR LF each end a line. "A\r\rB" gives "A", an empty line and "B", and the empty
    // line is kept as an empty row.
    if (c != '\r' && c != '\n') continue;
    takeLine(text.mid(start, i - start));
    if (c == '\r' && i + 1 < len && bytes[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // A last line with no line break after it is still taken.
  if (start < len) takeLine(text.mid(start));
}

QByteArray TlgCustomLang::WriteOurStrProps() const {
  QByteArray out;
  for (int type = 0; type < 11; ++type) {
    out += SectionIdent(type);
    out += "\r\n";
    // Each row is taken by value, so encoding CR as \x19 and LF as \x1A does not touch the stored
    // row. This encoding keeps every row on one line.
    for (QByteArray row : FLists[type]) {
      row.replace('\r', '\x19');
      row.replace('\n', '\x1A');
      out += row;
      out += "\r\n";
    }
  }
  return out;
}

QByteArray TlgCustomLang::IntExtractTranslation(const QByteArray& row, char delim, int index) const {
  QByteArray value = ExtractTranslation(row, delim, index);
  // Example: a row with an empty value for language 3, read with UseDefaultLanguage on and
  // DefaultLanguage 1, returns the language 1 value instead.
  if (FUseDefaultLanguage && value.isEmpty() && index != FDefaultLanguage)
    value = ExtractTranslation(row, delim, FDefaultLanguage);
  return value;
}

QByteArray TlgCustomLang::GetStringValue(const TlgRows& list, const QByteArray& name, int index) const {
  const char d = static_cast<char>(FLangDelim);
  for (const QByteArray& row : list)
    if (lgSameName(ExtractTranslation(row, d, 0), name)) return ExtractTranslation(row, d, index);
  return {};
}

QByteArray TlgCustomLang::GetTextFromByIndex(const TlgRows& list, int position, bool firstLanguageFallback) const {
  // A position outside the section yields an empty value.
  if (position < 0 || position >= list.size()) return {};
  const char d = static_cast<char>(FLangDelim);
  QByteArray value = ExtractTranslation(list[position], d, FActiveLanguage);
  if (value.isEmpty() && firstLanguageFallback) value = ExtractTranslation(list[position], d, 1);
  return value;
}

// --- Language bookkeeping -----------------------------------------------------

void TlgCustomLang::ChangeLangDelim(char oldDelim, char newDelim) {
  if (oldDelim == newDelim) return;
  // Every byte equal to oldDelim in every row of sections 0..10 is replaced, the name columns
  // included.
  for (TlgRows& rows : FLists)
    for (QByteArray& row : rows) row.replace(oldDelim, newDelim);
}

bool TlgCustomLang::NotHandledProperty(const QString& componentName, const QString& propertyName) const {
  if (lgListHas(FExcludedProperties.get(), propertyName)) return true;
  if (lgListHas(FSmartExcludeProps.get(), componentName + QLatin1Char('.') + propertyName)) return true;
  // "Name" is excluded only in this exact spelling; the lists are checked through SameText.
  return propertyName == QLatin1String("Name");
}

void TlgCustomLang::ExcludeProperties() {
  if (lgListHas(FExcludedProperties.get(), QStringLiteral("Caption"))) FLists[stCaptions].clear();
  if (lgListHas(FExcludedProperties.get(), QStringLiteral("Hint"))) FLists[stHints].clear();
  if (lgListHas(FExcludedProperties.get(), QStringLiteral("DisplayLabel"))) FLists[stDisplayLabels].clear();
  // Excluding "Font" also empties the character-set section.
  if (lgListHas(FExcludedProperties.get(), QStringLiteral("Font"))) {
    FLists[stFonts].clear();
    FLists[stCharSets].clear();
  }
  if (lgListHas(FExcludedProperties.get(), QStringLiteral("Charset"))) FLists[stCharSets].clear();

  const char d = static_cast<char>(FLangDelim);
  for (TStringsType type : {stMultiLines, stOtherStrings, stCollections}) {
    TlgRows& rows = FLists[type];
    // The delimiter is a separator, so word 2 stops at the first language column. In collection
    // rows, "[" also splits, so word 4 is the item's property, as in "Grid.Columns[0].Title".
    QByteArray separators = QByteArray(".") + d;
    if (type == stCollections) separators += '[';
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
      const QString component = NameText(ExtractWord(1, rows[i], separators));
      if (NotHandledProperty(component, NameText(ExtractWord(2, rows[i], separators))) ||
          (type == stCollections && NotHandledProperty(component, NameText(ExtractWord(4, rows[i], separators)))))
        rows.removeAt(i);
    }
  }
}

void TlgCustomLang::Loaded() {
  TComponent::Loaded();
  // Runs before the delimiter is normalized, because FillNewDialogs parses row names with the
  // current FLangDelim.
  FillNewDialogs();
  // A tab delimiter is replaced with 1 through SetLangDelim, so the rows are rewritten with the
  // new byte whenever Loading() no longer holds.
  if (FLangDelim == 9) SetLangDelim(1);
  auto tabs = [](const TlgRows& rows) { return rows.isEmpty() ? -1 : static_cast<int>(rows.first().count(kTab)); };
  // Tabs are counted in the first row of each section. Any tab in the dialogs or locales section
  // counts. For captions or hints, there must be NumOfLanguages + 1 tabs, which is one delimiter
  // after the name and one after each value.
  const bool tabSeparated = tabs(FLists[stDlgsCaptions]) > 0 || tabs(FLists[stLocales]) > 0 ||
                            tabs(FLists[stCaptions]) == FNumOfLanguages + 1 ||
                            tabs(FLists[stHints]) == FNumOfLanguages + 1;
  if (tabSeparated) ChangeLangDelim(kTab, static_cast<char>(FLangDelim));
  // Runs last, because it splits rows on the delimiter that was just settled.
  ExcludeProperties();
}

void TlgCustomLang::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  // Only removals count. When a component is removed, every DoNotTranslate entry naming it is
  // dropped, and a nameless component leaves the list unchanged.
  if (operation != TOperation::opRemove || !component || !FDoNotTranslate || component == this) return;
  const QString name = component->Name();
  if (name.isEmpty()) return;
  for (int i = FDoNotTranslate->Count() - 1; i >= 0; --i)
    if (SameText(FDoNotTranslate->Get(i), name)) FDoNotTranslate->Delete(i);
}

void RegisterTranslationClasses() { RegisterComponentClass<TlgLang>(); }
