// What the tests and the benchmark do to the windows' lists as a user would.
#pragma once

#include <QString>
#include <QStringList>

class TDataSet;
class TDBLookupComboBox;

// Picks `name` in a category chooser as the user does with the mouse, even where it is shown already; false, and
// nothing picked, where the chooser does not list it.
bool ChooseCategory(TDBLookupComboBox* chooser, const QString& name);
// Whether the chooser shows `name`: picked as above where it shows another.
bool ShowCategory(TDBLookupComboBox* chooser, const QString& name);
// The titles a list holds, in its order; none while it is closed.
QStringList ListTitles(TDataSet* list);
