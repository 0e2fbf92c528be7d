// The texts Qt gives its standard buttons (OK, Cancel, Yes, No and the others
// of message boxes, input boxes and the font and colour dialogs, the colour
// dialog's own buttons, the message box's details button) in the program's
// own language rather than the desktop's: a program that switches its
// language itself must not answer a Serbian question with English buttons.
// English is Qt's own text; Serbian is ours, in the Latin script the
// program's Serbian is written in.
#pragma once

#include <QLocale>
#include <QString>

#include <functional>
#include <memory>

class TStandardTexts {
public:
  // The language the buttons speak, asked afresh for every button Qt makes,
  // so that a box made after a switch speaks the new language.
  using TLanguage = std::function<QLocale::Language()>;

  // Installs the texts into the application; they go with the object. Until
  // a language is given, Qt's own English stands.
  TStandardTexts();
  ~TStandardTexts();
  TStandardTexts(const TStandardTexts&) = delete;
  TStandardTexts& operator=(const TStandardTexts&) = delete;

  void SetLanguage(TLanguage language);

private:
  class TTranslator;
  std::unique_ptr<TTranslator> FTranslator;
};

// A button's Serbian text for Qt's English one ("&Yes", "Cancel") in Qt's
// `context`; empty for a text it does not know.
QString SerbianStandardText(const char* context, const QString& source);
