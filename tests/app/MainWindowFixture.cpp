/*
 * Out-of-line helpers that wrap the shared window-driving functions, so a failed category choice
 * fails the test and names the missing category.
 */
#include "MainWindowFixture.h"

#include "testing/WindowDriving.h"

void MainWindowFixture::Choose(TDBLookupComboBox* chooser, const QString& name) {
  ASSERT_TRUE(ChooseCategory(chooser, name)) << "no category " << name.toStdString();
}

void MainWindowFixture::OpenAndDismiss(TDBLookupComboBox* chooser) {
  chooser->DropDown();
  chooser->CloseUp(false);
}

QStringList MainWindowFixture::Titles(TDataSet* list) { return ListTitles(list); }
