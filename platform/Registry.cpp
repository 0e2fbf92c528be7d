// The platform's component classes, by the names window definitions use.
#include "platform/ComCtrls.h"
#include "platform/Definition.h"
#include "platform/Dialogs.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/Menus.h"
#include "platform/StdCtrls.h"

// Registers each listed class with RegisterComponentClass, so that window definitions can name it.
void RegisterStandardClasses() {
  RegisterComponentClass<TLabel>();
  RegisterComponentClass<TEdit>();
  RegisterComponentClass<TMemo>();
  RegisterComponentClass<TListBox>();
  RegisterComponentClass<TButton>();
  RegisterComponentClass<TCheckBox>();
  RegisterComponentClass<TRadioButton>();
  RegisterComponentClass<TGroupBox>();
  RegisterComponentClass<TPanel>();
  RegisterComponentClass<TBevel>();
  RegisterComponentClass<TImage>();
  RegisterComponentClass<TSplitter>();
  RegisterComponentClass<TSpeedButton>();
  RegisterComponentClass<TPageControl>();
  RegisterComponentClass<TTabSheet>();
  RegisterComponentClass<TStatusBar>();
  // Menu items are registered beside both kinds of menu because definitions nest items under a
  // menu or under another item.
  RegisterComponentClass<TMainMenu>();
  RegisterComponentClass<TPopupMenu>();
  RegisterComponentClass<TMenuItem>();
  RegisterComponentClass<TFontDialog>();
  RegisterComponentClass<TColorDialog>();
  RegisterComponentClass<TXPManifest>();
}
