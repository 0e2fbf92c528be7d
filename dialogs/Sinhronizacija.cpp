#include "dialogs/Sinhronizacija.h"

#include "platform/Dialogs.h"

#include <QDir>

TSinhronizacija* Sinhronizacija = nullptr;

TSinhronizacija::TSinhronizacija(TComponent* owner) : TForm(owner) {
  LoadDefinition(QStringLiteral(":/forms/Sinhronizacija.def"));
}

void TSinhronizacija::FormActivate(TObject*) {
  lgLang1->SetActLang(Form1->lgLang1->ActiveLanguage());
  ShowFolder();
  Edit1->Widget()->setAccessibleName(StripAccelChars(Label2->Caption()));
  Edit1->Widget()->setAccessibleDescription(Label1->Caption());
  // The folder first: a screen reader reads where the notebook syncs, or that it does not, before any command.
  if (Edit1->CanFocus()) Edit1->SetFocus();
}

void TSinhronizacija::ShowFolder() {
  FFolder = Form1->SyncFolder();
  Edit1->SetText(FFolder.isEmpty() ? Form1->Note(TNote::SyncFolderNone) : QDir::toNativeSeparators(FFolder));
  Button2->SetEnabled(!FFolder.isEmpty());
}

// The folder chooser starts at the folder in use, else at the user's home. The dialog stays, showing the folder
// joined; one refused leaves it as it was, the notice saying why.
void TSinhronizacija::Button1Click(TObject*) {
  QString dir = FFolder.isEmpty() ? QDir::homePath() : FFolder;
  if (!FolderDialog(Form1->Note(TNote::SyncFolderCaption), dir)) return;
  if (Form1->JoinSyncFolder(dir)) ShowFolder();
}

void TSinhronizacija::Button2Click(TObject*) {
  if (FFolder.isEmpty()) return;
  if (MessageBox(Form1->Note(TNote::SyncLeaveAsk).arg(QDir::toNativeSeparators(FFolder)), Application->Title(),
                 TMsgButtons::YesNo, mrNo) != mrYes)
    return;
  Form1->LeaveSyncFolder();
  ShowFolder();
  if (Button1->CanFocus()) Button1->SetFocus();
}

void TSinhronizacija::Button3Click(TObject*) { Close(); }
