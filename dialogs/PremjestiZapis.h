// The move dialog: the categories the search page's current entry can move
// to, one of which the user picks; the main window moves it.
#pragma once

#include "app/Unit1.h"
#include "dialogs/DialogClasses.h"

class TPremjestiZapis;
// The move dialog while it is open.
extern TPremjestiZapis* PremjestiZapis;

class TPremjestiZapis : public TForm {
  Q_OBJECT
public:
  explicit TPremjestiZapis(TComponent* owner);

  NOTARIUM_COMPONENT(TLabel, Label1);
  NOTARIUM_COMPONENT(TListBox, ListBox1);
  NOTARIUM_COMPONENT(TButton, Button1);
  NOTARIUM_COMPONENT(TButton, Button2);
  NOTARIUM_COMPONENT(TlgLang, lgLang1);

public slots:
  void FormActivate(TObject* Sender);
  void Button1Click(TObject* Sender);
  void Button2Click(TObject* Sender);

private:
  TOpenDialog<TPremjestiZapis> FOpen{PremjestiZapis, this};
};
