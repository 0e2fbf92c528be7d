/*
 * Makes each of the six dialog classes known to the component registry through one template call
 * apiece, keeping no state of its own.
 */
#include "dialogs/DialogClasses.h"

#include "dialogs/EditovanjeZapisa.h"
#include "dialogs/Jezik.h"
#include "dialogs/Kategorije.h"
#include "dialogs/NoviUnos.h"
#include "dialogs/PremjestiZapis.h"
#include "dialogs/Sinhronizacija.h"
#include "platform/Definition.h"

void RegisterDialogClasses() {
  RegisterComponentClass<TNoviUnos>();
  RegisterComponentClass<TEditovanjeZapisa>();
  RegisterComponentClass<TKategorije>();
  RegisterComponentClass<TJezik>();
  RegisterComponentClass<TPremjestiZapis>();
  RegisterComponentClass<TSinhronizacija>();
}
