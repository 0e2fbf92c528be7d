#include "dialogs/PremjestiZapis.h"

#include <QListWidget>

TPremjestiZapis* PremjestiZapis = nullptr;

// The list holds the main window's other categories, the first one picked.
TPremjestiZapis::TPremjestiZapis(TComponent* owner) : TForm(owner) {
  LoadDefinition(QStringLiteral(":/forms/PremjestiZapis.def"));
  for (const auto& [key, name] : Form1->MoveTargets()) ListBox1->Items()->Add(name);
  ListBox1->SetItemIndex(0);
}

// The label names the entry that moves, in the main window's language.
void TPremjestiZapis::FormActivate(TObject*) {
  lgLang1->SetActLang(Form1->lgLang1->ActiveLanguage());
  Label1->SetCaption(Form1->Note(TNote::MoveEntryTo).arg(Form1->DBEdit3->Text()));
  ListBox1->Widget()->setAccessibleName(StripAccelChars(Caption()));
  if (ListBox1->CanFocus()) ListBox1->SetFocus();
}

// A move the notebook refuses leaves the dialog open, the entry where it was.
void TPremjestiZapis::Button1Click(TObject*) {
  const int chosen = ListBox1->ItemIndex();
  const auto& targets = Form1->MoveTargets();
  if (chosen < 0 || chosen >= int(targets.size())) return;
  Form1->MoveCurrentEntry(targets[std::size_t(chosen)].first);
  Close();
}

void TPremjestiZapis::Button2Click(TObject*) { Close(); }
