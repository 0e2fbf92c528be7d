// The standard buttons of boxes speak the desktop's language: Qt's own
// translations where Qt has them, ours for Serbian in either script, English
// where there is nothing, and the program's own texts are not touched.
#include "StandardTexts.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QLibraryInfo>
#include <QPushButton>

#include <gtest/gtest.h>

#include <utility>

namespace {

// What a box's Yes, No, OK and Cancel say under the locale's translations.
QStringList Buttons(const QLocale& locale) {
  const TStandardTexts texts(locale);
  QDialogButtonBox box(QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  QStringList shown;
  for (const auto which : {QDialogButtonBox::Yes, QDialogButtonBox::No, QDialogButtonBox::Ok, QDialogButtonBox::Cancel})
    shown << box.button(which)->text();
  return shown;
}

}  // namespace

TEST(StandardTexts, InTheDesktopsLanguage) {
  const struct {
    QLocale locale;
    QStringList shown;
  } rows[] = {
      {QLocale(QLocale::Serbian, QLocale::LatinScript, QLocale::Serbia),
       {QStringLiteral("&Da"), QStringLiteral("&Ne"), QStringLiteral("U redu"), QString::fromUtf8("Otkaži")}},
      {QLocale(QLocale::Serbian, QLocale::CyrillicScript, QLocale::Serbia),
       {QString::fromUtf8("&Да"), QString::fromUtf8("&Не"), QString::fromUtf8("У реду"), QString::fromUtf8("Откажи")}},
      {QLocale(QLocale::English, QLocale::UnitedStates),
       {QStringLiteral("&Yes"), QStringLiteral("&No"), QStringLiteral("OK"), QStringLiteral("Cancel")}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.locale.name().toStdString());
    EXPECT_EQ(Buttons(row.locale), row.shown);
  }
  EXPECT_EQ(Buttons(QLocale::c()).at(3), QStringLiteral("Cancel")) << "gone with the object";
}

// The desktop's locale as its environment names it: Serbia's default script is Cyrillic, "@latin" makes it Latin.
TEST(StandardTexts, TheDesktopsScript) {
  const QByteArray saved[] = {qgetenv("LC_ALL"), qgetenv("LC_MESSAGES"), qgetenv("LANG")};
  qunsetenv("LC_ALL");
  qunsetenv("LC_MESSAGES");
  for (const auto& [lang, script] :
       {std::pair{"sr_RS.UTF-8@latin", QLocale::LatinScript}, std::pair{"sr_RS.UTF-8", QLocale::CyrillicScript},
        std::pair{"sr_RS", QLocale::CyrillicScript}}) {
    qputenv("LANG", lang);
    EXPECT_EQ(DesktopLocale().language(), QLocale::Serbian) << lang;
    EXPECT_EQ(DesktopLocale().script(), script) << lang;
  }
  const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  for (int i = 0; i < 3; ++i)
    if (saved[i].isNull())
      qunsetenv(names[i]);
    else
      qputenv(names[i], saved[i]);
}

// Qt's own translations, where the system has them (qt6-translations-l10n).
TEST(StandardTexts, QtsOwnTranslationsForOtherLanguages) {
  if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_de.qm")))
    GTEST_SKIP() << "Qt's translations are not installed";
  EXPECT_EQ(Buttons(QLocale(QLocale::German, QLocale::Germany)).at(3), QStringLiteral("Abbrechen"));
}

// Only the standard buttons: any other text asked for in Serbian stays as it is.
TEST(StandardTexts, OnlyTheStandardButtons) {
  const TStandardTexts texts(QLocale(QLocale::Serbian, QLocale::LatinScript, QLocale::Serbia));
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString::fromUtf8("Otkaži"));
  EXPECT_EQ(QCoreApplication::translate("TForm1", "Cancel"), QStringLiteral("Cancel"));
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Something else"), QStringLiteral("Something else"));
}
