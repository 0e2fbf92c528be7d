// The texts of the desktop's standard buttons (OK, Cancel, Yes, No and the
// others of message boxes and input boxes) in the desktop's language, as any
// Qt program on Debian shows them: Qt's own translations for the system's
// locale, and for Serbian, which Qt does not translate, ours, in the Latin or
// the Cyrillic script as the locale says. The program's own texts follow its
// language switch; these follow the desktop.
#pragma once

#include <QLocale>
#include <QString>

#include <memory>
#include <vector>

class QTranslator;

// The desktop's locale: the system's, with the script a "@latin" modifier
// names (sr_RS@latin), which Qt's own reading of the locale leaves out.
QLocale DesktopLocale();

class TStandardTexts {
public:
  // Installs the translations for `locale` into the application; they go
  // with the object.
  explicit TStandardTexts(const QLocale& locale = DesktopLocale());
  ~TStandardTexts();
  TStandardTexts(const TStandardTexts&) = delete;
  TStandardTexts& operator=(const TStandardTexts&) = delete;

private:
  std::vector<std::unique_ptr<QTranslator>> FTranslators;
};

// A standard button's text in Serbian, in `script`, for Qt's English source
// text ("&Yes", "Cancel"); empty for a text it does not know.
QString SerbianStandardText(const QString& source, QLocale::Script script);
