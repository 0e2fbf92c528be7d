/*
 * Acts on data-aware lists by row index: a lookup chooser is set by dropping it down and closing
 * it up on the matching row, as a mouse pick would.
 */
#include "testing/WindowDriving.h"

#include "store/controls/DBCtrls.h"
#include "store/datasets/DB.h"

bool ChooseCategory(TDBLookupComboBox* chooser, const QString& name) {
  TDataSet* categories = chooser->ListSource()->DataSet();
  TField* field = categories->FieldByName(chooser->KeyField());
  // The first row whose key field equals name exactly is picked.
  for (int row = 0; row < categories->RecordCount(); ++row)
    if (field->AsStringAt(row) == name) {
      chooser->DropDown();
      chooser->CloseUp(true, row);
      return true;
    }
  return false;
}

bool ShowCategory(TDBLookupComboBox* chooser, const QString& name) {
  return chooser->Text() == name || ChooseCategory(chooser, name);
}

QStringList ListTitles(TDataSet* list) {
  QStringList titles;
  if (!list->Active()) return titles;
  TField* title = list->FieldByName(QStringLiteral("Title"));
  for (int i = 0; i < list->RecordCount(); ++i) titles << title->AsStringAt(i);
  return titles;
}
