// The main window's language: restored from Edit2 on activation, switched
// by its translation table, and spoken by the message table; and the window's
// settings in opt.ini.
#include "MainWindowFixture.h"
#include "app/Messages.h"

#include <QRegularExpression>
#include <QScreen>
#include <QStringConverter>
#include <QTest>

namespace {

// Two entries in two categories, and only the first is a favourite. Choosing "Posao" therefore
// lists just "Sastanak", which the language-switch test checks after every switch.
const std::vector<SeedEntry> kEntries = {
    {"Recepti", "Ćevapi", "Meso, luk i lepinja.", true},
    {"Posao", "Sastanak", "U ponedjeljak u devet.", false},
};

// Fixture whose Prepare also lays down opt.ini when a subclass has filled `settings` before the
// base SetUp runs. An empty `settings` leaves the window on the values of its definition.
class MainWindowLanguage : public MainWindowFixture {
protected:
  std::vector<SeedEntry> Seed() const override { return kEntries; }
  // Runs from the base SetUp before the form is created, so the settings file is already in the
  // folder when the window restores its saved properties.
  void Prepare() override {
    MakeNotebook(Seed());
    if (!settings.isEmpty()) WriteFile(QStringLiteral("opt.ini"), settings);
  }
  // Calls the activation handler directly, without showing the window. This is how most tests make
  // the window apply the language that Edit2 holds.
  void Activate() { Form1->FormActivate(Form1); }
  // Looks a component up by name. The form's own name maps to the form itself, because
  // FindComponent is asked only about components the form owns. An unknown name fails the test and
  // returns an empty string, so the caller's comparison fails too instead of dereferencing null.
  QString Text(const char* component, const char* property = "Caption") const {
    const QString name = QString::fromLatin1(component);
    QObject* c = name == Form1->Name() ? Form1 : Form1->FindComponent(name);
    EXPECT_NE(c, nullptr) << component;
    return c ? c->property(property).toString() : QString();
  }

  // Only for failure messages: the first recorded error, or an empty string when there is none.
  std::string FirstError() const { return host.Errors().empty() ? std::string() : host.Errors()[0].toStdString(); }

  // Laid down by Prepare only when it is not empty.
  QByteArray settings;  // opt.ini as the test lays it down
};

class StoredLanguage : public MainWindowLanguage, public ::testing::WithParamInterface<const char*> {
protected:
  // The parameter has to be in `settings` before the base SetUp, because that SetUp runs Prepare
  // and then creates the window that reads opt.ini.
  void SetUp() override {
    settings = QByteArray("[Form1.rsPropSaver1]\r\nEdit2.Text=\"") + GetParam() + "\"\r\n";
    MainWindowLanguage::SetUp();
  }
};

// Only exactly "1" or "2" name a language. For example, " 2" with a leading space, "01" and the
// empty string all fall back to Serbian on activation. Edit2 is rewritten to "1", and that is the
// value the closed window saves.
TEST_P(StoredLanguage, AnythingButOneOrTwoStartsInSerbianAndIsStoredAsOne) {
  EXPECT_EQ(Form1->Edit2->Text(), QString::fromLatin1(GetParam())) << "restored before the first activation";
  Activate();
  EXPECT_EQ(Form1->Edit2->Text(), QStringLiteral("1"));
  EXPECT_EQ(Form1->lgLang1->ActiveLanguage(), 1);
  EXPECT_EQ(Form1->TabSheet1->Caption(), QStringLiteral("Traži"));
  EXPECT_TRUE(host.Errors().empty());
  CloseWindow();
  EXPECT_TRUE(ReadFile(QStringLiteral("opt.ini")).contains("\r\nEdit2.Text=\"1\"\r\n"));
}

INSTANTIATE_TEST_SUITE_P(Values, StoredLanguage, ::testing::Values("0", "3", "01", "", "x", " 2", "2 "));

// Here the activation comes from the desktop through a shown window rather than a direct
// FormActivate call, so the stored English has to be applied on that path too.
TEST_F(MainWindowLanguage, EnglishStoredShowsFromTheFirstActivation) {
  Restart("[Form1.rsPropSaver1]\r\nEdit2.Text=\"2\"\r\n");
  // The real activation, as the desktop gives it.
  Form1->Show();
  Form1->Window()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Form1->Window()));
  EXPECT_EQ(Form1->lgLang1->ActiveLanguage(), 2);
  EXPECT_EQ(Form1->TabSheet1->Caption(), QStringLiteral("Search"));
  EXPECT_TRUE(host.Errors().empty());
}

// What switching to English changes, and what switching back restores.
TEST_F(MainWindowLanguage, SwitchingToEnglishAndBack) {
  // Each row pairs a component and property with its expected text in each language. Rows whose
  // two texts are equal check that a switch leaves them alone.
  struct Row {
    const char* component;
    const char* property;
    const char* serbian;
    const char* english;
  };
  const Row rows[] = {
      {"TabSheet1", "Caption", "Traži", "Search"},
      {"TabSheet2", "Caption", "Favoriti", "Favorites"},
      {"Kategorija", "Caption", "Kategorija:", "Category:"},
      {"Label1", "Caption", "Traži:", "Search:"},
      {"Button1", "Caption", "Traži", "Search"},
      {"Label2", "Caption", "Kategorija:", "Category:"},
      {"Button2", "Caption", "Osvježi", "Refresh"},
      {"Label3", "Caption", "Naslov:", "Title:"},
      {"Label4", "Caption", "Kategorija:", "Category:"},
      {"Label5", "Caption", "Naslov:", "Title:"},
      {"Label6", "Caption", "Kategorija:", "Category:"},
      {"SpeedButton1", "Hint", "Označi kao favorita", "Mark as favorite"},
      {"SpeedButton2", "Hint", "Obriši", "Delete"},
      {"SpeedButton4", "Hint", "Preimenuj", "Rename"},
      {"SpeedButton5", "Hint", "Izbriši iz favorita", "Remove from favorites"},
      {"File1", "Caption", "&Program", "&Program"},
      {"JezikLanguage1", "Caption", "&Jezik / Language", "Jezik / &Language"},
      {"Exit1", "Caption", "&Izlaz", "E&xit"},
      {"Unos1", "Caption", "&Zapisi", "&Entries"},
      {"Noviunos1", "Caption", "&Novi unos", "&New entry"},
      {"Novakategorija1", "Caption", "&Kategorije", "&Categories"},
      {"Oprogramu1", "Caption", "&Info", "&Info"},
      {"Oprogramu2", "Caption", "&O programu...", "&About..."},
      {"Editujzapis1", "Caption", "&Edituj zapis", "&Edit record"},
      {"Copy1", "Caption", "&Kopiraj", "&Copy"},
      {"Selectall1", "Caption", "&Selektuj sve", "Select &All"},
      {"Oznacikaofavorita1", "Caption", "&Označi kao favorita", "&Mark as favorite"},
      {"Obrisi1", "Caption", "O&briši", "&Delete"},
      {"Preimenuj1", "Caption", "&Preimenuj", "&Rename"},
      {"Editujzapis2", "Caption", "&Edituj zapis", "&Edit record"},
      {"Izbrisiizfavorita1", "Caption", "&Izbriši iz favorita", "&Remove from favorites"},
      {"Copy2", "Caption", "&Kopiraj", "&Copy"},
      {"Selectall2", "Caption", "&Selektuj sve", "Select &All"},
      {"CheckBox1", "Caption", "U &svim kategorijama", "In &all categories"},
      {"Form1", "Caption", "Notarium 1.0", "Notarium 1.0"},
      {"Edit2", "Text", "1", "2"},
  };
  // A category is chosen first so the lists are open, which lets each pass below check that the
  // notebook stays in use.
  Choose(Form1->DBLookupComboBox1, QStringLiteral("Recepti"));
  // These values are captured before any switch and compared on every pass, since a language
  // switch must not touch them.
  const QString connection = Form1->ADOConnection1->ConnectionString();
  const QStringList properties = Form1->rsPropSaver1->Properties()->ToList();
  const QString root = Form1->rsPropSaver1->RootSection();
  const QString hints1 = Form1->DBNavigator1->Hints()->Text();

  // Switching back and forth twice shows that each switch undoes the previous one, rather than
  // only being applied once over the definition's texts.
  for (int language : {2, 1, 2, 1}) {
    SCOPED_TRACE(language);
    Form1->Edit2->SetText(QString::number(language));
    Activate();
    EXPECT_EQ(Form1->lgLang1->ActiveLanguage(), language);
    for (const Row& r : rows)
      EXPECT_EQ(Text(r.component, r.property), QString::fromUtf8(language == 1 ? r.serbian : r.english))
          << r.component << "." << r.property;
    // A switch must leave the form's font name and the grid's font height as the definition set
    // them.
    EXPECT_EQ(Form1->Font()->Name(), QStringLiteral("Tahoma"));
    EXPECT_EQ(Form1->DBGrid1->Font()->Height(), -13);
    EXPECT_EQ(Form1->DBNavigator1->Hints()->Text(), hints1) << "the navigator's hints have no English column";
    EXPECT_EQ(Form1->rsPropSaver1->Properties()->ToList(), properties);
    EXPECT_EQ(Form1->rsPropSaver1->RootSection(), root);
    // The data bindings keep their field names whatever language the captions show.
    EXPECT_EQ(Form1->DBMemo1->DataField(), QStringLiteral("Body"));
    EXPECT_EQ(Form1->DBLookupComboBox1->KeyField(), QStringLiteral("Category"));
    // The notebook stays open and usable.
    EXPECT_TRUE(Form1->ADOConnection1->Connected());
    EXPECT_EQ(Form1->ADOConnection1->ConnectionString(), connection);
    EXPECT_TRUE(Form1->ADOTable1->Active());
    // Moving to the other category and back shows the chooser still drives the title list: "Posao"
    // holds only "Sastanak".
    Choose(Form1->DBLookupComboBox1, QStringLiteral("Posao"));
    EXPECT_EQ(Titles(Form1->naslov), QStringList({QStringLiteral("Sastanak")}));
    Choose(Form1->DBLookupComboBox1, QStringLiteral("Recepti"));
    EXPECT_TRUE(host.Errors().empty()) << FirstError();
  }
}

// Message must agree with MessageText for every number from 0 to 16 in both languages, and both
// ends of that range are empty.
TEST_F(MainWindowLanguage, MessagesSpeakTheActiveLanguage) {
  for (int language : {1, 2}) {
    Form1->Edit2->SetText(QString::number(language));
    Activate();
    for (int number = 0; number <= 16; ++number)
      EXPECT_EQ(Form1->Message(number), MessageText(number, language)) << number << " in " << language;
    EXPECT_TRUE(Form1->Message(0).isEmpty());
    EXPECT_TRUE(Form1->Message(16).isEmpty());
  }

  // Every box fetches its texts afresh.
  Choose(Form1->DBLookupComboBox1, QStringLiteral("Recepti"));
  Form1->SpeedButton1Click(nullptr);
  Form1->Edit2->SetText(QStringLiteral("1"));
  Activate();
  Form1->SpeedButton1Click(nullptr);
  const auto asked = host.ShownOf(ShownBox::Message);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].text, QStringLiteral("Mark as favorite?"));
  EXPECT_EQ(asked[0].caption, QStringLiteral("Confirm"));
  EXPECT_EQ(asked[1].text, QStringLiteral("Označiti kao favorita?"));
  EXPECT_EQ(asked[1].caption, QStringLiteral("Potvrda"));
}

// With no opt.ini laid down, closing the window writes the definition's values.
TEST_F(MainWindowLanguage, AFirstStartWritesTheDefinitionsValues) {
  EXPECT_EQ(Form1->WindowState(), wsMaximized);
  EXPECT_EQ(Form1->Panel3->Width(), 233);
  CloseWindow();
  const QByteArray file = ReadFile(QStringLiteral("opt.ini"));
  const QList<QByteArray> lines = file.split('\n');
  // Seven CR LF lines end in a final '\n', so split gives eight parts, and the last one is empty.
  ASSERT_EQ(lines.size(), 8) << file.toStdString();
  for (int i = 0; i < 7; ++i) EXPECT_TRUE(lines[i].endsWith('\r')) << "CR LF lines: " << i;
  EXPECT_EQ(lines[0], "[Form1.rsPropSaver1]\r");
  EXPECT_EQ(lines[1], "CheckBox1.Checked=\"False\"\r");
  EXPECT_EQ(lines[2], "Edit2.Text=\"1\"\r");
  // The placement depends on the screen, so only its shape is checked: ten comma-separated
  // integers, any of which may be negative.
  EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^FormPlacement="(-?\d+,){9}-?\d+"\r$)"))
                  .match(QString::fromLatin1(lines[3]))
                  .hasMatch())
      << lines[3].toStdString();
  EXPECT_EQ(lines[4], "Panel3.Width=233\r");
  EXPECT_EQ(lines[5], "Panel7.Width=233\r");
  // The section ends with a blank CR LF line.
  EXPECT_EQ(lines[6], "\r");
  EXPECT_EQ(lines[7], "");
}

TEST_F(MainWindowLanguage, ListWidthsAndLanguageSurviveARestart) {
  Form1->Panel3->SetWidth(311);
  Form1->Panel7->SetWidth(187);
  Form1->Edit2->SetText(QStringLiteral("2"));
  EXPECT_FALSE(Form1->CheckBox1->Checked()) << "a search of the chosen category, at first";
  Form1->CheckBox1->SetChecked(true);
  Restart();
  EXPECT_EQ(Form1->Panel3->Width(), 311);
  EXPECT_EQ(Form1->Panel7->Width(), 187);
  EXPECT_TRUE(Form1->CheckBox1->Checked());
  Activate();
  EXPECT_EQ(Form1->TabSheet2->Caption(), QStringLiteral("Favorites"));
  EXPECT_TRUE(host.Errors().empty());
}

// Whatever opt.ini holds, the window opens.
TEST_F(MainWindowLanguage, AnySettingsFileLetsTheWindowOpen) {
  // The scoped block builds a file that starts with two fixed bytes, followed by the settings text
  // as its UTF-16 code units in this machine's byte order.
  QByteArray utf16;
  {
    const QString text = QStringLiteral("[Form1.rsPropSaver1]\r\nEdit2.Text=\"2\"\r\nPanel3.Width=300\r\n");
    utf16 = QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
  }
  struct Row {
    const char* name;
    QByteArray file;
    int errors;
    int panel3;
    TWindowState state;
  };
  // Expected outcomes per file. Garbage gives no error and the defaults. "not a number" reports
  // one error and keeps the default width and state, even though its Panel3.Width is 250. Nine
  // placement fields keep the window maximised but still take Panel3's 250. The UTF-16 file gives
  // the defaults. A ten-field placement opens the window normal.
  const Row rows[] = {
      {"garbage", QByteArray("\x00\xff[[[\x01=\"\r\n=\n[", 12), 0, 233, wsMaximized},
      {"not a number",
       "[Form1.rsPropSaver1]\r\nEdit2.Text=\"2\"\r\nFormPlacement=\"0,1,-1,-1,-1,-1,10,20,410,320\"\r\n"
       "Panel3.Width=250\r\nPanel7.Width=\"abc\"\r\n",
       1, 233, wsMaximized},
      {"nine fields", "[Form1.rsPropSaver1]\r\nFormPlacement=\"0,1,-1,-1,-1,-1,10,20,410\"\r\nPanel3.Width=250\r\n", 0,
       250, wsMaximized},
      {"UTF-16", utf16, 0, 233, wsMaximized},
      {"restored", "[Form1.rsPropSaver1]\r\nFormPlacement=\"0,1,-1,-1,-1,-1,10,20,610,520\"\r\n", 0, 233, wsNormal},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row restarts the window on its own file, and host errors are cleared before the new
    // window opens.
    Restart(row.file);
    ASSERT_NE(Form1, nullptr);
    EXPECT_EQ(static_cast<int>(host.Errors().size()), row.errors) << FirstError();
    EXPECT_EQ(Form1->Panel3->Width(), row.panel3);
    EXPECT_EQ(Form1->WindowState(), row.state);
    EXPECT_EQ(Form1->PageControl1->PageCount(), 2);
    Activate();
    // Every row ends up in Serbian after activation, including the files that store Edit2 as "2".
    EXPECT_EQ(Form1->lgLang1->ActiveLanguage(), 1);
  }
}

// A placement saved on a larger screen (or one scaled less) fits the screen the main window opens on, frame and all:
// shown as it was saved, and restored from maximised.
TEST_F(MainWindowLanguage, APlacementSavedOnALargerScreenFitsThisOne) {
  // The first two placements open normal. The row whose second field is 3 and whose origin is
  // negative opens maximised.
  const struct {
    const char* placement;
    TWindowState state;
  } rows[] = {
      {"0,1,-1,-1,-1,-1,0,0,1900,1400", wsNormal},
      {"0,1,-1,-1,-1,-1,400,300,1300,1000", wsNormal},
      {"0,3,-1,-1,-1,-1,-200,-100,1900,1400", wsMaximized},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.placement);
    Restart(QByteArray("[Form1.rsPropSaver1]\r\nFormPlacement=\"") + row.placement + "\"\r\n");
    Form1->Show();
    QCoreApplication::processEvents();
    EXPECT_EQ(Form1->WindowState(), row.state);
    // The available area is read while the window is still in its saved state. The maximised row
    // is then restored, so that its normal frame is what gets checked.
    const QRect area = Form1->Window()->screen()->availableGeometry();
    if (row.state == wsMaximized) {
      Form1->SetWindowState(wsNormal);
      QCoreApplication::processEvents();
    }
    // The frame geometry includes the title bar and borders, so the whole window, not only its
    // client area, must lie inside the screen's available area.
    EXPECT_TRUE(area.contains(Form1->Window()->frameGeometry()))
        << RectText(Form1->Window()->frameGeometry()) << " on " << RectText(area);
    EXPECT_TRUE(host.Errors().empty()) << FirstError();
  }
}

// The picture at kBannerPath loads at 533 by 65. A file whose first bytes look like a picture but
// whose content is not, and a file that does not exist, must both leave the picture empty.
TEST(Banner, AMissingOrBrokenPictureLeavesTheHeadersColour) {
  TImage image;
  ShowBanner(&image, kBannerPath);
  EXPECT_EQ(image.Picture()->Width(), 533);
  EXPECT_EQ(image.Picture()->Height(), 65);

  QTemporaryDir folder;
  const QString broken = folder.filePath(QStringLiteral("banner.jpg"));
  {
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\xFF\xD8\xFF\xE0 not really a picture");
  }
  // The same image is reused for both paths, so a failed load has to clear the picture loaded just
  // before it.
  for (const QString& path : {broken, folder.filePath(QStringLiteral("missing.jpg"))}) {
    ShowBanner(&image, path);
    EXPECT_TRUE(image.Picture()->Empty()) << path.toStdString();
  }
}

}  // namespace
