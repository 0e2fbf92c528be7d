// The standard buttons of every box (questions, the error box and its
// details button, the input box, the font and colour dialogs) speak the
// language the program gives, asked afresh for each box, whatever the
// desktop's locale says; the program's own texts are not touched.
#include "ModalDriver.h"
#include "UiTestSupport.h"
#include "platform/StandardTexts.h"

#include <QLocale>
#include <QPushButton>

using namespace uitest;

namespace {

class StandardTextsTest : public UiTest {
protected:
  void SetUp() override {
    previous = Application->SetModalHost(nullptr);
    savedLang = qgetenv("LANG");
    savedLcAll = qgetenv("LC_ALL");
  }
  void TearDown() override {
    Application->SetModalHost(previous);
    Application->SetButtonLanguage(nullptr);
    QLocale::setDefault(QLocale::c());
    for (const auto& [name, value] : {std::pair{"LANG", savedLang}, std::pair{"LC_ALL", savedLcAll}})
      if (value.isNull())
        qunsetenv(name);
      else
        qputenv(name, value);
  }
  // The desktop's locale, as the environment and Qt's default locale give it.
  static void DesktopSpeaks(const char* locale) {
    qputenv("LANG", locale);
    qputenv("LC_ALL", locale);
    QLocale::setDefault(QLocale(QString::fromLatin1(locale).section(QLatin1Char('.'), 0, 0)));
  }
  IModalHost* previous = nullptr;
  QByteArray savedLang, savedLcAll;
};

std::string Sorted(QStringList texts) {
  texts.sort();
  return texts.join(QStringLiteral(" | ")).toStdString();
}

// The texts of every push button of the box that `show` opens, sorted; the
// box is then closed with Escape.
std::string ButtonsOf(const std::function<void()>& show) {
  QStringList texts;
  ModalDriver driver({ModalDriver::Ready([&](QWidget* modal) {
                        for (QPushButton* b : modal->findChildren<QPushButton*>()) texts << b->text();
                      }),
                      ModalDriver::Key(Qt::Key_Escape)});
  show();
  return Sorted(texts);
}

TEST_F(StandardTextsTest, EveryBoxSpeaksTheProgramsLanguageNotTheDesktops) {
  QLocale::Language language = QLocale::Serbian;
  Application->SetButtonLanguage([&language] { return language; });
  const struct {
    const char* name;
    std::function<void()> show;
    QStringList serbian, english;
  } boxes[] = {
      {"question",
       [] { MessageBox(QStringLiteral("Izbrisati zapis?"), QStringLiteral("Potvrda"), TMsgButtons::YesNoCancel); },
       {"&Da", "&Ne", "Otkaži"},
       {"&Yes", "&No", "Cancel"}},
      {"error box with details",
       [] {
         Application->ShowError({QStringLiteral("Greška u bazi."), QStringLiteral("database is locked")});
       },
       {"U redu", "Prikaži detalje..."},
       {"OK", "Show Details..."}},
      {"input box",
       [] {
         QString value;
         InputQuery(QStringLiteral("Novo ime"), QStringLiteral("Unesite novo ime"), value);
       },
       {"U redu", "Otkaži"},
       {"OK", "Cancel"}},
      {"font dialog",
       [] {
         TFontDialog dialog;
         dialog.Execute();
       },
       {"U redu", "Otkaži"},
       {"OK", "Cancel"}},
      {"colour dialog",
       [] {
         TColorDialog dialog;
         dialog.Execute();
       },
       {"U redu", "Otkaži", "&Dodaj u prilagođene boje", "U&zmi boju sa ekrana"},
       {"OK", "Cancel", "&Add to Custom Colors", "&Pick Screen Color"}},
  };
  // One program, its language switched between the boxes, on desktops of
  // either language and of a third.
  const struct {
    QLocale::Language program;
    const char* desktop;
  } rows[] = {
      {QLocale::Serbian, "en_US.UTF-8"},
      {QLocale::English, "sr_RS.UTF-8@latin"},
      {QLocale::Serbian, "de_DE.UTF-8"},
      {QLocale::English, "de_DE.UTF-8"},
  };
  for (const auto& row : rows) {
    DesktopSpeaks(row.desktop);
    language = row.program;
    for (const auto& box : boxes) {
      SCOPED_TRACE(std::string(box.name) + ", desktop " + row.desktop);
      EXPECT_EQ(ButtonsOf(box.show), Sorted(row.program == QLocale::Serbian ? box.serbian : box.english));
    }
  }
}

// Only the buttons: any other text asked for in Serbian stays as it is, and
// without a language from the program Qt's own English stands.
TEST_F(StandardTextsTest, OnlyTheStandardButtons) {
  Application->SetButtonLanguage([] { return QLocale::Serbian; });
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString::fromUtf8("Otkaži"));
  EXPECT_EQ(QCoreApplication::translate("TForm1", "Cancel"), QStringLiteral("Cancel"));
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Something else"), QStringLiteral("Something else"));
  EXPECT_EQ(QCoreApplication::translate("QColorDialog", "Cancel"), QStringLiteral("Cancel"));
  Application->SetButtonLanguage(nullptr);
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
}

}  // namespace
