#include "dialogs/Kategorije.h"

#include "platform/Dialogs.h"
#include "store/engine/Sqlite.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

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

namespace {

// A name of nothing but blanks (or other characters that show nothing)
// would stand in the choosers as an empty line.
bool ShowsNothing(const QString& name) {
  return std::all_of(name.begin(), name.end(), [](QChar c) {
    return c.isSpace() || c.category() == QChar::Other_Format || c.category() == QChar::Other_Control;
  });
}

}  // namespace

bool TKategorije::NameCanBeStored(const QString& name) const {
  if (ShowsNothing(name)) {
    ShowMessage(Form1->Note(TNote::BlankName));
    return false;
  }
  return Form1->FitsField(name);
}

// The name is taken exactly as typed: a name that is there already is
// accepted, one of blanks only is refused and stays in its field to be put
// right. The new category becomes current, and the name field is ready for
// the next one.
void TKategorije::Button1Click(TObject*) {
  if (!NameCanBeStored(Edit1->Text())) return;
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
// What goes is read in the same change as it goes, so that the main window's
// Undo brings back exactly that.
void TKategorije::Button2Click(TObject*) {
  if (DBEdit1->Text().isEmpty() || !Form1->ConfirmDestructive(msgDeleteCategory, WhatDeleteRemoves())) return;
  const TBusyCursor busy;
  TSqlDatabase& db = ADOTable1->Connection()->Database();
  TSqlTransaction change(db);
  TUndoSteps::TStep step = TUndoSteps::CategoryBefore(db, DBEdit1->Text().toLongLong());
  ADOTable1->Delete();
  change.Commit();
  Form1->Remember(std::move(step));
  ADOTable1->SetActive(false);
  ADOTable1->SetActive(true);
}

// The prompt names the category it renames and offers its name to change.
// An empty answer changes nothing.
void TKategorije::Button4Click(TObject*) {
  if (DBEdit1->Text().isEmpty()) return;
  QString name = ADOTable1->FieldByName(QStringLiteral("Category"))->AsString();
  const QString prompt =
      Form1->Note(TNote::CategoryRenamed).arg(name) + QLatin1Char('\n') + Form1->Message(msgNewNamePrompt);
  if (!InputQuery(Form1->Message(msgNewNameCaption), prompt, name) || name.isEmpty() || !NameCanBeStored(name)) return;
  StoreField(ADOTable1, QStringLiteral("Category"), [&name](TField* f) { f->SetAsString(name); });
}

void TKategorije::Button3Click(TObject*) { Close(); }

// The main window's choosers read the categories again, each keeping its
// choice while a category of that name is left; their lists are not run,
// but a page whose category is gone is emptied.
void TKategorije::FormClose(TObject*, TCloseAction&) { Form1->CategoriesChanged(); }
