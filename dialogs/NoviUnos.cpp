#include "dialogs/NoviUnos.h"

#include "core/Clock.h"

#include <QDate>

TNoviUnos* NoviUnos = nullptr;

TNoviUnos::TNoviUnos(TComponent* owner) : TForm(owner) {
  LoadDefinition(QStringLiteral(":/forms/NoviUnos.def"));
  ChooseShownCategory();
}

// The entry most often belongs where the user is reading: the category of
// the page the main window shows is chosen already, and the title is where
// typing begins. Categories may share a name, so the row is found by its key.
void TNoviUnos::ChooseShownCategory() {
  const bool favourites = Form1->PageControl1->ActivePage() == Form1->TabSheet2;
  const TDBLookupComboBox* shown = favourites ? Form1->DBLookupComboBox2 : Form1->DBLookupComboBox1;
  const QString id = (favourites ? Form1->DBEdit2 : Form1->DBEdit1)->Text();
  if (shown->Text().isEmpty() || id.isEmpty() || !ADOTable1->Active()) return;
  const TField* key = ADOTable1->FieldByName(QStringLiteral("ID"));
  for (int row = 0; row < ADOTable1->RecordCount(); ++row) {
    if (key->AsStringAt(row) != id) continue;
    DBLookupComboBox1->SelectItem(row);
    ADOTable1->Locate(QStringLiteral("ID"), id);
    SetActiveControl(Edit1);
    return;
  }
}

// A chooser with no category to offer says how categories are added.
void TNoviUnos::FormActivate(TObject*) {
  lgLang1->SetActLang(Form1->lgLang1->ActiveLanguage());
  const bool none = !ADOTable1->Active() || ADOTable1->IsEmpty();
  DBLookupComboBox1->SetPlaceholder(none ? Form1->Note(TNote::NoCategories) : QString());
}

void TNoviUnos::DBLookupComboBox1CloseUp(TObject*) { Button1->SetEnabled(!DBLookupComboBox1->Text().isEmpty()); }

bool TNoviUnos::Complete() const { return !Edit1->Text().isEmpty() && !DBLookupComboBox1->Text().isEmpty(); }

// What is missing is said before anything is asked, and the focus goes to
// it; only an entry that can be stored is asked about.
void TNoviUnos::Button1Click(TObject*) {
  if (!Complete()) {
    Form1->Notice(msgCategoryAndTitle);
    FocusOn(DBLookupComboBox1->Text().isEmpty() ? static_cast<TWinControl*>(DBLookupComboBox1) : Edit1);
    return;
  }
  if (!Form1->FitsField(Edit1->Text())) {
    FocusOn(Edit1);
    return;
  }
  if (!Form1->Confirm(msgStoreNewEntry)) return;
  StoreEntry();
}

void TNoviUnos::FocusOn(TWinControl* control) {
  if (control->CanFocus()) control->SetFocus();
}

void TNoviUnos::Button2Click(TObject*) { Close(); }

// Only a changed body is worth a question. Yes stores it, but never without a
// title and a picked category, whatever the body holds by then: the dialog
// stays open with message 13, as Save does.
void TNoviUnos::FormCloseQuery(TObject*, bool& CanClose) {
  if (!Memo1->Modified()) return;
  switch (Form1->ConfirmOrCancel(msgSaveChanges)) {
    case mrYes:
      if (!Complete()) {
        Form1->Notice(msgCategoryAndTitle);
        CanClose = false;
        return;
      }
      if (!Form1->FitsField(Edit1->Text())) {
        CanClose = false;
        return;
      }
      StoreEntry();
      return;
    case mrNo: return;
    default: CanClose = false; return;
  }
}

void TNoviUnos::StoreEntry() {
  if (!ADOTable2->Active()) ADOTable2->Open();
  {
    // Nothing half-stored: a row that fails is given up and the fields keep
    // what the user typed.
    TRowChange entry(*ADOTable2, TRowChange::Kind::Append);
    entry.Field(QStringLiteral("Title"))->SetAsString(Edit1->Text());
    entry.Field(QStringLiteral("Body"))->SetAsString(Memo1->Text());
    entry.Field(QStringLiteral("Entered"))->SetAsDate(Today());
    entry.Field(QStringLiteral("Cat_id"))->SetAsInteger(DBEdit1->Text().toLongLong());
    entry.Field(QStringLiteral("Favorite"))->SetAsInteger(CheckBox1->Checked() ? 1 : 0);
    entry.Post();
  }
  // The main window's lists show the new entry; if one cannot run now the
  // entry is stored all the same, so nothing is said.
  for (TADOQuery* list : {Form1->ADOQuery1, Form1->naslov}) {
    try {
      RerunQuery(list);
    } catch (const Exception&) {
    }
  }
  Form1->Notice(msgEntryStored);
  Edit1->Clear();
  Memo1->Clear();
  CheckBox1->SetChecked(false);
  // The next entry begins with its title.
  FocusOn(Edit1);
}

void TNoviUnos::CopyClick(TObject*) { Memo1->CopyToClipboard(); }

void TNoviUnos::Boja2Click(TObject*) { Memo1->PasteFromClipboard(); }

void TNoviUnos::Font1Click(TObject*) {
  FontDialog1->SetFont(Memo1->Font());
  if (FontDialog1->Execute()) Memo1->SetFont(FontDialog1->Font());
}

void TNoviUnos::Color1Click(TObject*) {
  ColorDialog1->SetColor(Memo1->Color());
  if (ColorDialog1->Execute()) Memo1->SetColor(ColorDialog1->Color());
}
