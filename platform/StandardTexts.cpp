#include "platform/StandardTexts.h"

#include <QCoreApplication>
#include <QTranslator>

#include <array>

namespace {

struct TButtonText {
  const char* context;  // where Qt asks for it
  const char* source;   // Qt's English text
  const char16_t* serbian;
};

// Qt asks its platform theme for the standard buttons' texts; the message box
// and the colour dialog name their own buttons. In the ijekavian the
// program's own texts are written in.
constexpr std::array<TButtonText, 22> kButtonTexts{{
    {"QPlatformTheme", "OK", u"U redu"},
    {"QPlatformTheme", "Save", u"Sačuvaj"},
    {"QPlatformTheme", "Save All", u"Sačuvaj sve"},
    {"QPlatformTheme", "Open", u"Otvori"},
    {"QPlatformTheme", "&Yes", u"&Da"},
    {"QPlatformTheme", "Yes to &All", u"Da za &sve"},
    {"QPlatformTheme", "&No", u"&Ne"},
    {"QPlatformTheme", "N&o to All", u"N&e za sve"},
    {"QPlatformTheme", "Abort", u"Prekini"},
    {"QPlatformTheme", "Retry", u"Pokušaj ponovo"},
    {"QPlatformTheme", "Ignore", u"Zanemari"},
    {"QPlatformTheme", "Close", u"Zatvori"},
    {"QPlatformTheme", "Cancel", u"Otkaži"},
    {"QPlatformTheme", "Discard", u"Odbaci"},
    {"QPlatformTheme", "Help", u"Pomoć"},
    {"QPlatformTheme", "Apply", u"Primijeni"},
    {"QPlatformTheme", "Reset", u"Poništi"},
    {"QPlatformTheme", "Restore Defaults", u"Vrati podrazumijevano"},
    {"QMessageBox", "Show Details...", u"Prikaži detalje..."},
    {"QMessageBox", "Hide Details...", u"Sakrij detalje..."},
    // The labels beside them keep Qt's English letters: these take others.
    {"QColorDialog", "&Add to Custom Colors", u"&Dodaj u prilagođene boje"},
    {"QColorDialog", "&Pick Screen Color", u"U&zmi boju sa ekrana"},
}};

}  // namespace

class TStandardTexts::TTranslator : public QTranslator {
public:
  QString translate(const char* context, const char* sourceText, const char* /*disambiguation*/,
                    int /*n*/) const override {
    if (!FLanguage || FLanguage() != QLocale::Serbian) return {};
    return SerbianStandardText(context, QString::fromLatin1(sourceText));
  }
  bool isEmpty() const override { return false; }
  void SetLanguage(TLanguage language) { FLanguage = std::move(language); }

private:
  TLanguage FLanguage;
};

QString SerbianStandardText(const char* context, const QString& source) {
  for (const TButtonText& t : kButtonTexts)
    if (qstrcmp(context, t.context) == 0 && source == QLatin1String(t.source)) return QString::fromUtf16(t.serbian);
  return {};
}

TStandardTexts::TStandardTexts() : FTranslator(std::make_unique<TTranslator>()) {
  if (QCoreApplication::instance()) QCoreApplication::installTranslator(FTranslator.get());
}

TStandardTexts::~TStandardTexts() {
  if (QCoreApplication::instance()) QCoreApplication::removeTranslator(FTranslator.get());
}

void TStandardTexts::SetLanguage(TLanguage language) { FTranslator->SetLanguage(std::move(language)); }
