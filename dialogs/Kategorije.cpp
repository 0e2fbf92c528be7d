#include "Kategorije.h"

#include "Sqlite.h"

#include <initializer_list>

TKategorije* Kategorije = nullptr;

// The category that Delete and Rename act on is always shown highlighted.
// Without a notebook there is nothing to change: only Close is offered.
TKategorije::TKategorije(TComponent* owner) : TForm(owner) {
  LoadDefinition(QStringLiteral(":/forms/Kategorije.def"));
  DBLookupListBox1->SetAlwaysShowCurrent(true);
  const bool open = ADOTable1->Active();
  for (TControl* control : std::initializer_list<TControl*>{DBLookupListBox1, Edit1, Button2, Button4})
    control->SetEnabled(open);
}

// With no category yet, the name field is where to begin.
void TKategorije::FormActivate(TObject*) {
  lgLang1->SetActLang(Form1->lgLang1->ActiveLanguage());
  // Neither has a label: a screen reader names the list by the window and the field by what it is for.
  DBLookupListBox1->Widget()->setAccessibleName(StripAccelChars(Caption()));
  Edit1->Widget()->setAccessibleName(Form1->Note(TNote::NewCategoryName));
  if (ADOTable1->Active() && ADOTable1->IsEmpty() && Edit1->CanFocus()) Edit1->SetFocus();
}

void TKategorije::Edit1Change(TObject*) { Button1->SetEnabled(!Edit1->Text().isEmpty()); }

// Enter in the name field adds the name, as Add does.
void TKategorije::Edit1KeyPress(TObject* Sender, QChar& Key) {
  if (Key != kEnterKey) return;
  Key = QChar(0);
  if (Button1->Enabled()) Button1Click(Sender);
}

// The name is taken exactly as typed: blanks only and a name that is there
// already are both accepted. The new category becomes current, and the name
// field is ready for the next one.
void TKategorije::Button1Click(TObject*) {
  if (!Form1->FitsField(Edit1->Text())) return;
  TRowChange category(*ADOTable1, TRowChange::Kind::Append);
  category.Field(QStringLiteral("Category"))->SetAsString(Edit1->Text());
  category.Post();
  Edit1->Clear();
  if (Edit1->CanFocus()) Edit1->SetFocus();
}

QString TKategorije::WhatDeleteRemoves() const {
  TSqlStatement count =
      ADOTable1->Connection()->Database().Prepare(QStringLiteral("SELECT count(*) FROM notes WHERE Cat_id = ?"));
  count.Bind(1, DBEdit1->Text().toLongLong());
  const qint64 entries = count.Step() ? count.Column(0).toLongLong() : 0;
  return Form1->Note(TNote::CategoryGoes)
      .arg(ADOTable1->FieldByName(QStringLiteral("Category"))->AsString(), QString::number(entries));
}

// The notebook deletes the category's entries with it; the table is read
// again, so its first category is current afterwards. The warning names the
// category and what goes with it, and Enter alone answers No.
void TKategorije::Button2Click(TObject*) {
  if (DBEdit1->Text().isEmpty() || !Form1->ConfirmDestructive(msgDeleteCategory, WhatDeleteRemoves())) return;
  const TBusyCursor busy;
  ADOTable1->Delete();
  ADOTable1->SetActive(false);
  ADOTable1->SetActive(true);
}

void TKategorije::Button4Click(TObject*) {
  if (DBEdit1->Text().isEmpty()) return;
  QString name;
  if (!Form1->AskText(msgNewNameCaption, msgNewNamePrompt, name) || name.isEmpty() || !Form1->FitsField(name)) return;
  StoreField(ADOTable1, QStringLiteral("Category"), [&name](TField* f) { f->SetAsString(name); });
}

void TKategorije::Button3Click(TObject*) { Close(); }

// The main window's choosers read the categories again, each keeping its
// choice while a category of that name is left; their lists are not run,
// but a page whose category is gone is emptied.
void TKategorije::FormClose(TObject*, TCloseAction&) { Form1->CategoriesChanged(); }
