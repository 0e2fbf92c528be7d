#include "DialogClasses.h"

#include "Definition.h"
#include "EditovanjeZapisa.h"
#include "Jezik.h"
#include "Kategorije.h"
#include "NoviUnos.h"
#include "PremjestiZapis.h"

void RegisterDialogClasses() {
  RegisterComponentClass<TNoviUnos>();
  RegisterComponentClass<TEditovanjeZapisa>();
  RegisterComponentClass<TKategorije>();
  RegisterComponentClass<TJezik>();
  RegisterComponentClass<TPremjestiZapis>();
}
