#include "StandardTexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <array>

namespace {

struct TButtonText {
  const char* source;  // Qt's English text, as it asks for its translation
  const char16_t* latin;
  const char16_t* cyrillic;
};

// Every standard button's text, in the ijekavian the program's own texts are written in.
constexpr std::array<TButtonText, 18> kButtonTexts{{
    {"OK", u"U redu", u"У реду"},
    {"Save", u"Sačuvaj", u"Сачувај"},
    {"Save All", u"Sačuvaj sve", u"Сачувај све"},
    {"Open", u"Otvori", u"Отвори"},
    {"&Yes", u"&Da", u"&Да"},
    {"Yes to &All", u"Da za &sve", u"Да за &све"},
    {"&No", u"&Ne", u"&Не"},
    {"N&o to All", u"N&e za sve", u"Н&е за све"},
    {"Abort", u"Prekini", u"Прекини"},
    {"Retry", u"Pokušaj ponovo", u"Покушај поново"},
    {"Ignore", u"Zanemari", u"Занемари"},
    {"Close", u"Zatvori", u"Затвори"},
    {"Cancel", u"Otkaži", u"Откажи"},
    {"Discard", u"Odbaci", u"Одбаци"},
    {"Help", u"Pomoć", u"Помоћ"},
    {"Apply", u"Primijeni", u"Примијени"},
    {"Reset", u"Poništi", u"Поништи"},
    {"Restore Defaults", u"Vrati podrazumijevano", u"Врати подразумијевано"},
}};

// Qt asks the platform theme for the standard buttons' texts under this context.
constexpr const char* kButtonContext = "QPlatformTheme";

class TSerbianButtons : public QTranslator {
public:
  explicit TSerbianButtons(QLocale::Script script) : FScript(script) {}
  QString translate(const char* context, const char* sourceText, const char* /*disambiguation*/,
                    int /*n*/) const override {
    if (qstrcmp(context, kButtonContext) != 0) return {};
    return SerbianStandardText(QString::fromLatin1(sourceText), FScript);
  }
  bool isEmpty() const override { return false; }

private:
  QLocale::Script FScript;
};

}  // namespace

QLocale DesktopLocale() {
  QByteArray name;
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    name = qgetenv(variable);
    if (!name.isEmpty()) break;
  }
  if (name.isEmpty()) return QLocale::system();
  // "sr_RS.UTF-8@latin": the language and territory, the encoding, the modifier.
  const QLocale locale(QString::fromLatin1(name).section(QLatin1Char('@'), 0, 0).section(QLatin1Char('.'), 0, 0));
  if (name.contains("@latin")) return QLocale(locale.language(), QLocale::LatinScript, locale.territory());
  return locale;
}

QString SerbianStandardText(const QString& source, QLocale::Script script) {
  for (const TButtonText& t : kButtonTexts)
    if (source == QLatin1String(t.source))
      return QString::fromUtf16(script == QLocale::LatinScript ? t.latin : t.cyrillic);
  return {};
}

TStandardTexts::TStandardTexts(const QLocale& locale) {
  if (!QCoreApplication::instance()) return;
  if (locale.language() == QLocale::Serbian) {
    FTranslators.push_back(std::make_unique<TSerbianButtons>(
        locale.script() == QLocale::LatinScript ? QLocale::LatinScript : QLocale::CyrillicScript));
  } else {
    auto qt = std::make_unique<QTranslator>();
    if (qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
      FTranslators.push_back(std::move(qt));
  }
  for (const auto& t : FTranslators) QCoreApplication::installTranslator(t.get());
}

TStandardTexts::~TStandardTexts() {
  if (!QCoreApplication::instance()) return;
  for (const auto& t : FTranslators) QCoreApplication::removeTranslator(t.get());
}
