// The search page's search of every category: the check box beside the search
// field, the list of what it finds, the header naming each entry's own
// category, and the status line saying when the search read the disk.
#include "app/Unit1.h"

#include "platform/Dialogs.h"
#include "store/engine/ListStatements.h"
#include "store/engine/SearchCopy.h"

// Checked, the whole notebook's copy is read from now on, so that it is ready
// by the time the user searches; a search the list shows is run again over
// what the box now says, with the text it was run with. Unchecked with no
// category chosen, the list keeps what it shows until the next search.
void TForm1::CheckBox1Click(TObject*) {
  ADOConnection1->KeepEveryCategory(CheckBox1->Checked());
  const std::optional<QString> shown = ShownSearch();
  if (!shown) return;
  if (CheckBox1->Checked()) {
    SearchEveryCategory(*shown);
  } else if (!DBLookupComboBox1->Text().isEmpty()) {
    RunQuery(naslov, SearchStatement(DBEdit1->Text().toLongLong(), *shown));
    ListShowsEveryCategory(false);
  }
}

// No category needs to be chosen; without a notebook there is nothing to
// search, and the notice says so.
void TForm1::SearchEveryCategory(const QString& text) {
  if (!ADOConnection1->Connected()) {
    ShowMessage(Note(TNote::NoNotebookOpen));
    return;
  }
  RunQuery(naslov, SearchEveryCategoryStatement(text));
  ListShowsEveryCategory(true);
}

void TForm1::ListShowsEveryCategory(bool every) {
  if (every != FEveryCategoryShown) {
    if (every) FCategoryLineShown = DBText2->Visible();
    DBText2->SetVisible(every ? false : FCategoryLineShown);
    FEveryCategoryShown = every;
  }
  Label7->SetVisible(every);
  FSearchNote.reset();
  // The copy has just been asked by the search: what it is now is what answered.
  if (const TSearchCopies* copies = ADOConnection1->SearchCopies(); every && copies) {
    switch (copies->State(kEveryCategory)) {
      case TSearchCopies::TState::Reading: FSearchNote = TNote::EveryCategoryReading; break;
      case TSearchCopies::TState::TooLarge: FSearchNote = TNote::EveryCategoryTooLarge; break;
      case TSearchCopies::TState::Read: break;
    }
  }
  ShowSearchNote();
  FollowEntryCategory();
}

// By the current entry's category key, among the categories the chooser
// offers; an entry that cannot be read now names none.
void TForm1::FollowEntryCategory() {
  if (!FEveryCategoryShown) return;
  QString name;
  if (naslov->Active() && !naslov->IsEmpty() && ADOTable1->Active()) {
    try {
      const QString id = naslov->FieldByName(QStringLiteral("Cat_id"))->AsString();
      TField* ids = ADOTable1->FieldByName(QStringLiteral("ID"));
      for (int i = 0; i < ADOTable1->RecordCount(); ++i) {
        if (ids->AsStringAt(i) != id) continue;
        name = ADOTable1->FieldByName(QStringLiteral("Category"))->AsStringAt(i);
        break;
      }
    } catch (const EDatabaseError&) {
      name.clear();
    }
  }
  Label7->SetCaption(name);
}

// The search's note stands first: it is about what the user has just done.
void TForm1::ShowSearchNote() {
  QStringList parts;
  if (FSearchNote) parts << Note(*FSearchNote);
  if (const QString sync = SyncLine(); !sync.isEmpty()) parts << sync;
  StatusBar1->SetSimpleText(parts.join(QStringLiteral("  ·  ")));
}
