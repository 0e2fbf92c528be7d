// The sync dialog: the folder the notebook syncs with, or none, what that
// means, and the commands to choose a folder or to stop syncing; the main
// window does both.
#pragma once

#include "app/Unit1.h"
#include "dialogs/DialogClasses.h"

class TSinhronizacija;
// The sync dialog while it is open.
extern TSinhronizacija* Sinhronizacija;

class TSinhronizacija : public TForm {
  Q_OBJECT
public:
  explicit TSinhronizacija(TComponent* owner);

  NOTARIUM_COMPONENT(TLabel, Label1);
  NOTARIUM_COMPONENT(TLabel, Label2);
  NOTARIUM_COMPONENT(TEdit, Edit1);
  NOTARIUM_COMPONENT(TButton, Button1);
  NOTARIUM_COMPONENT(TButton, Button2);
  NOTARIUM_COMPONENT(TButton, Button3);
  NOTARIUM_COMPONENT(TlgLang, lgLang1);

public slots:
  void FormActivate(TObject* Sender);
  void Button1Click(TObject* Sender);
  void Button2Click(TObject* Sender);
  void Button3Click(TObject* Sender);

private:
  // The folder shown, and Stop offered only where there is one.
  void ShowFolder();
  QString FFolder;
  TOpenDialog<TSinhronizacija> FOpen{Sinhronizacija, this};
};
