// The four dialogs, opened from the main window's commands and driven
// through their handlers and the modal seam on a real notebook.
#include "MainWindowFixture.h"
#include "app/Messages.h"
#include "core/Clock.h"
#include "dialogs/EditovanjeZapisa.h"
#include "dialogs/Jezik.h"
#include "dialogs/Kategorije.h"

#include <QAccessible>

#include <functional>
#include "dialogs/NoviUnos.h"

#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QScreen>

namespace {

const std::vector<SeedEntry> kEntries = {
    {"Recepti", "Ćevapi", "Meso, luk i lepinja.", true},
    {"Recepti", "Sarma", "Kupus.", false},
    {"Posao", "Sastanak", "U ponedjeljak u devet.", false},
};

// Runs every test on a notebook seeded with kEntries. Each dialog is opened through a main window
// command and handled by a callback inside its modal loop.
class Dialogs : public MainWindowFixture {
protected:
  // Tests below rely on these rows: Recepti is stored with Cat_id 1 and Posao with 2, Sarma is the
  // last Recepti entry, Sastanak is the only Posao entry, and the notebook starts with three
  // notes.
  std::vector<SeedEntry> Seed() const override { return kEntries; }

  // Closes a dialog as its modal loop does, close question included; false
  // when the dialog stays open.
  static bool Closes(TCustomForm& dialog) {
    dialog.Close();
    // ModalLoopDone reports whether the close went through, so a Cancel answer to the close
    // question yields false here.
    return dialog.ModalLoopDone();
  }
  // Collects the texts of one kind of shown box in the order they were shown, so a whole sequence
  // can be compared with one vector. The vector is empty when none of that kind was shown.
  std::vector<QString> Texts(ShownBox::Kind kind) const {
    std::vector<QString> texts;
    for (const ShownBox& b : host.ShownOf(kind)) texts.push_back(b.text);
    return texts;
  }
  // The close question and the clearing after a save both depend on the Modified flag, so this
  // helper sets it along with the text.
  static void Type(TMemo* memo, const QString& text) {
    memo->SetText(text);
    memo->SetModified(true);  // as the user's typing leaves it
  }
};

// Each dialog opens at its designed size where the screen holds it; the two
// with a fixed border cannot be resized.
TEST_F(Dialogs, DialogsOpenAtTheirDesignedSizes) {
  // A fixed border is recognised by equal minimum and maximum sizes. Closing at the end lets
  // Open's modal loop return.
  auto check = [](TCustomForm& d, QSize size, bool fixed) {
    EXPECT_EQ(d.Window()->size(), size) << d.Name().toStdString();
    EXPECT_EQ(d.Window()->minimumSize() == d.Window()->maximumSize(), fixed) << d.Name().toStdString();
    d.Close();
  };
  Open<TNoviUnos>(&TForm1::Noviunos1Click, [&](TNoviUnos& d) { check(d, QSize(741, 561), false); });
  Open<TKategorije>(&TForm1::Novakategorija1Click, [&](TKategorije& d) { check(d, QSize(369, 352), true); });
  Open<TJezik>(&TForm1::JezikLanguage1Click, [&](TJezik& d) { check(d, QSize(317, 208), true); });
  // A category with entries gives the edit dialog a record to open; on an empty list it opens
  // nothing at all.
  Choose(Form1->DBLookupComboBox1, QStringLiteral("Posao"));
  // Designed wider than the offscreen platform's screen, the edit dialog opens as wide as the screen holds it, with
  // the frame the shown main window has.
  Form1->Show();
  // Lets the show take effect, so the main window's frame is known before the edit dialog asks for
  // the expected frame.
  QCoreApplication::processEvents();
  Open<TEditovanjeZapisa>(&TForm1::Editujzapis1Click, [&](TEditovanjeZapisa& d) {
    // The room is the screen's available width less the left and right frame margins. The dialog's
    // outer width must equal that, not its designed width.
    const int room = d.Window()->screen()->availableGeometry().marginsRemoved(d.ExpectedFrame()).width();
    // Makes sure the screen really is narrower than the dialog, so the check below exercises the
    // clamped width rather than passing on the designed one.
    ASSERT_LT(room, 820);
    check(d, QSize(room, 569), false);
  });
}

// Fields without a label of their own are named for a screen reader in the interface's language: the categories
// dialog's list and name field, the edit dialog's text box, and the reading pane while it shows no entry.
TEST_F(Dialogs, FieldsWithoutALabelAreNamedInTheActiveLanguage) {
  // The language number goes through Edit2 and is applied by FormActivate. Language 1 gives the
  // Serbian texts and 2 the English ones, as the language test shows.
  for (const int language : {1, 2}) {
    SCOPED_TRACE(language);
    Form1->Edit2->SetText(QString::number(language));
    Form1->FormActivate(Form1);
    EXPECT_EQ(Form1->DBMemo1->Widget()->accessibleName(), NoteText(TNote::EntryText, language)) << "no entry shown";
    Open<TKategorije>(&TForm1::Novakategorija1Click, [&](TKategorije& d) {
      // The list's name is the dialog's caption with its accelerator characters removed.
      EXPECT_EQ(d.DBLookupListBox1->Widget()->accessibleName(), StripAccelChars(d.Caption()));
      EXPECT_EQ(d.Edit1->Widget()->accessibleName(), NoteText(TNote::NewCategoryName, language));
      d.Close();
    });
    Choose(Form1->DBLookupComboBox1, QStringLiteral("Posao"));
    Open<TEditovanjeZapisa>(&TForm1::Editujzapis1Click, [&](TEditovanjeZapisa& d) {
      EXPECT_EQ(d.Memo1->Widget()->accessibleName(), NoteText(TNote::EntryText, language));
      d.Close();
    });
    // After Posao was chosen, the pane shows Sastanak and is named by that title instead of by the
    // note.
    EXPECT_EQ(Form1->DBMemo1->Widget()->accessibleName(), QStringLiteral("Sastanak")) << "named by its entry's title";
    // Restart brings back the fresh state, so the next language again starts with no category
    // chosen and an empty reading pane.
    Restart();
  }
}

// Every button a screen reader can reach in the main window has a name: no stray button without one.
TEST_F(Dialogs, EveryButtonOfTheMainWindowIsNamed) {
  Form1->Show();
  QStringList unnamed;
  // The lambda calls itself, so it is held in a std::function it can capture by reference. Each
  // path is built from child indices, as in "/0/3/1", so a failure points to the button. An
  // invisible node is skipped together with everything under it.
  std::function<void(QAccessibleInterface*, const QString&)> walk = [&](QAccessibleInterface* node,
                                                                        const QString& path) {
    if (!node || node->state().invisible) return;
    if (node->role() == QAccessible::PushButton && node->text(QAccessible::Name).isEmpty()) unnamed << path;
    for (int i = 0; i < node->childCount(); ++i) walk(node->child(i), path + QLatin1Char('/') + QString::number(i));
  };
  walk(QAccessible::queryAccessibleInterface(Form1->Window()), QString());
  // Comparing with an empty list makes a failure print the paths of every unnamed button.
  EXPECT_EQ(unnamed, QStringList());
}

// --- New entry ------------------------------------------------------------------------

// Save says what is missing before it asks anything: only an entry that can
// be stored is asked about. Several are stored one after another.
TEST_F(Dialogs, NewEntryChecksBeforeItAsksAndStoresSeveralInARow) {
  // No category is chosen in the main window here, so the dialog opens with none.
  Open<TNoviUnos>(&TForm1::Noviunos1Click, [](TNoviUnos& d) {
    EXPECT_FALSE(d.Button1->Enabled()) << "Save waits for a category: the main window shows none";
    d.Edit1->SetText(QStringLiteral("Bez kategorije"));
    EXPECT_FALSE(d.Button1->Enabled()) << "a title alone does not enable Save";
    d.Close();
  });
  Choose(Form1->DBLookupComboBox1, QStringLiteral("Recepti"));
  Choose(Form1->DBLookupComboBox2, QStringLiteral("Recepti"));
  // Moves the search list to its last entry, Sarma. The final check shows it is still there after
  // both lists are run again.
  Form1->naslov->Last();
  Open<TNoviUnos>(&TForm1::Noviunos1Click, [this](TNoviUnos& d) {
    // The global pointer is set only while the dialog is open; after the loop it is back to null.
    EXPECT_EQ(NoviUnos, &d) << "the dialog is reachable while it is open";
    ASSERT_TRUE(d.Button1->Enabled()) << "the category the main window shows is chosen";

    // An empty title is said at once, and nothing is asked.
    d.Button1Click(nullptr);
    EXPECT_EQ(Texts(ShownBox::Message), std::vector<QString>{});
    EXPECT_EQ(Texts(ShownBox::Notice),
              std::vector<QString>{QStringLiteral("Morate odabrati kategoriju i unijeti naslov!")});
    // A complete entry is asked about, and No stores nothing.
    host.Clear();
    d.Edit1->SetText(QStringLiteral("Bez odgovora"));
    // The queued answer is used by the next question, here the save question.
    host.Answer(mrNo);
    d.Button1Click(nullptr);
    EXPECT_EQ(Texts(ShownBox::Message), std::vector<QString>{QStringLiteral("Unijeti novi zapis?")});
    EXPECT_EQ(Texts(ShownBox::Notice), std::vector<QString>{});
    EXPECT_EQ(d.Edit1->Text(), QStringLiteral("Bez odgovora")) << "No keeps what was typed";

    // Only Pita is marked as a favourite, so the stored Favorite values differ (1 and 0). The body
    // has a CRLF break, to check that line breaks are stored unchanged.
    for (const char* title : {"Pita", "Gibanica"}) {
      host.Clear();
      d.Edit1->SetText(QString::fromUtf8(title));
      Type(d.Memo1, QStringLiteral("Prvi red\r\nDrugi red"));
      d.CheckBox1->SetChecked(QByteArray(title) == "Pita");
      host.Answer(mrYes);
      d.Button1Click(nullptr);
      // After each successful save the fields are cleared and Modified is reset, but the category
      // is kept. That is what allows saving several entries in a row.
      EXPECT_EQ(Texts(ShownBox::Notice), std::vector<QString>{QStringLiteral("Uspiješno ste unijeli novi zapis")});
      EXPECT_TRUE(d.Edit1->Text().isEmpty());
      EXPECT_TRUE(d.Memo1->Text().isEmpty());
      EXPECT_FALSE(d.Memo1->Modified());
      EXPECT_FALSE(d.CheckBox1->Checked());
      EXPECT_EQ(d.DBLookupComboBox1->Text(), QStringLiteral("Recepti")) << "the category stays";
      EXPECT_TRUE(d.Button1->Enabled());
    }
    host.Clear();
    // The last save left nothing modified, so Button2 closes at once without asking.
    d.Button2Click(nullptr);  // nothing changed since the last save: no question
    EXPECT_TRUE(d.ModalLoopDone());
    EXPECT_TRUE(host.ShownOf(ShownBox::Message).empty());
  });
  EXPECT_EQ(NoviUnos, nullptr) << "freed when its modal loop returns";
  EXPECT_TRUE(host.Errors().empty()) << (host.Errors().empty() ? "" : host.Errors()[0].toStdString());
  EXPECT_EQ(Stored(QStringLiteral("Body"), QStringLiteral("Pita")).toString(), QStringLiteral("Prvi red\r\nDrugi red"));
  EXPECT_EQ(Stored(QStringLiteral("Favorite"), QStringLiteral("Pita")).toInt(), 1);
  EXPECT_EQ(Stored(QStringLiteral("Favorite"), QStringLiteral("Gibanica")).toInt(), 0);
  // Entered is compared with Today() in ISO date form, date only, so a stored time of day would
  // fail this check.
  EXPECT_EQ(Stored(QStringLiteral("Entered"), QStringLiteral("Gibanica")).toString(), Today().toString(Qt::ISODate))
      << "today, without a time of day";
  // 1 is Recepti's id, the category that stayed chosen in the dialog.
  EXPECT_EQ(Stored(QStringLiteral("Cat_id"), QStringLiteral("Gibanica")).toInt(), 1);
  // Neither the title-only attempt in the first dialog nor the entry answered No left a row.
  EXPECT_EQ(Count("SELECT count(*) FROM notes WHERE Title IN ('Bez kategorije', 'Bez odgovora')"), 0);
  // Both lists of the main window were run again and stay on the entry they were on.
  EXPECT_TRUE(Titles(Form1->naslov).contains(QStringLiteral("Gibanica")));
  EXPECT_TRUE(Titles(Form1->ADOQuery1).contains(QStringLiteral("Pita")));
  EXPECT_EQ(Form1->DBEdit3->Text(), QStringLiteral("Sarma"));
}

// The dialog opens with the category of the page the main window shows
// already chosen, and stores into it; with none shown, none is chosen.
TEST_F(Dialogs, NewEntryOpensWithTheCategoryTheMainWindowShows) {
  // The dialog takes the category of the page that is active. A page with no category gives none,
  // even when the other page has one. For example, {"Recepti", "", true} shows the empty
  // favourites page, so nothing is chosen and Save stays disabled.
  const struct {
    const char* search;      // the search page's category, "" for none
    const char* favourites;  // the favourites page's
    bool favouritesShown;
    const char* chosen;  // in the dialog
    int categoryId;      // the stored entry's
  } rows[] = {
      {"Posao", "", false, "Posao", 2}, {"Posao", "Recepti", true, "Recepti", 1},
      {"", "Posao", true, "Posao", 2},  {"", "Recepti", false, "", 0},
      {"Recepti", "", true, "", 0},
  };
  // Numbering the titles "Novi 1" to "Novi 5" gives each row its own entry for Stored to find.
  int stored = 0;
  for (const auto& r : rows) {
    const std::string trace = std::string(r.search) + "|" + r.favourites + (r.favouritesShown ? " favourites" : "");
    SCOPED_TRACE(trace);
    // Each row starts from a fresh main window, so choices from the previous row do not carry
    // over.
    Restart();
    if (*r.search) Choose(Form1->DBLookupComboBox1, QString::fromUtf8(r.search));
    if (*r.favourites) Choose(Form1->DBLookupComboBox2, QString::fromUtf8(r.favourites));
    Form1->PageControl1->SetActivePage(r.favouritesShown ? Form1->TabSheet2 : Form1->TabSheet1);
    const QString title = QStringLiteral("Novi %1").arg(++stored);
    Open<TNoviUnos>(&TForm1::Noviunos1Click, [&](TNoviUnos& d) {
      EXPECT_EQ(d.DBLookupComboBox1->Text(), QString::fromUtf8(r.chosen));
      // Save is enabled exactly when the dialog opened with a category chosen.
      EXPECT_EQ(d.Button1->Enabled(), *r.chosen != 0);
      d.Edit1->SetText(title);
      host.Answer(mrYes);
      // Called directly even when Save is disabled. With no category the check refuses, so rows
      // without a chosen category expect 0.
      d.Button1Click(nullptr);
      d.Close();
    });
    EXPECT_EQ(Stored(QStringLiteral("Cat_id"), title).toInt(), r.categoryId);
  }
}

// Without a notebook there is nowhere to store an entry: the dialog does
// not open, and a notice says why, in the interface's language.
class DialogsWithoutNotebook : public Dialogs {
protected:
  // Leaving Prepare empty means no notebook is made before the main window starts.
  void Prepare() override {}
};

TEST_F(DialogsWithoutNotebook, NewEntryDoesNotOpenAndSaysWhy) {
  Form1->FormActivate(Form1);  // the offer of a notebook, answered No
  ASSERT_FALSE(Form1->ADOConnection1->Connected());
  // For each language, the single notice is that language's NoNotebookForEntry note with the
  // native path of db.mdb in the test folder filled in.
  for (const int language : {kSerbian, kEnglish}) {
    SCOPED_TRACE(language);
    host.Clear();
    Form1->Edit2->SetText(QString::number(language));
    Form1->FormActivate(Form1);
    AsUser([] { Form1->Noviunos1Click(nullptr); });
    // No Modal box was shown, so the dialog was never run.
    EXPECT_TRUE(host.ShownOf(ShownBox::Modal).empty()) << "the dialog does not open";
    const auto notices = host.ShownOf(ShownBox::Notice);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].text, NoteText(TNote::NoNotebookForEntry, language)
                                   .arg(QDir::toNativeSeparators(QDir(folder.path()).filePath("db.mdb"))));
    EXPECT_TRUE(host.Errors().empty()) << (host.Errors().empty() ? "" : host.Errors()[0].toStdString());
  }
  // A notebook that is there but was not opened (its passphrase not given) is said to be not open.
  MakeNotebook({});
  host.Clear();
  AsUser([] { Form1->Noviunos1Click(nullptr); });
  ASSERT_EQ(host.ShownOf(ShownBox::Notice).size(), 1u);
  EXPECT_TRUE(host.ShownOf(ShownBox::Notice)[0].text.startsWith(QStringLiteral("The notebook")));
  EXPECT_TRUE(host.ShownOf(ShownBox::Notice)[0].text.contains(QStringLiteral("is not open")));
}

// The dialog chooses its own category here, while the main window has none chosen. After the
// store, the main window's two lists, never filled, must still be inactive.
TEST_F(Dialogs, NewEntryLeavesListsNeverFilledClosed) {
  Open<TNoviUnos>(&TForm1::Noviunos1Click, [this](TNoviUnos& d) {
    Choose(d.DBLookupComboBox1, QStringLiteral("Posao"));
    d.Edit1->SetText(QStringLiteral("Plan"));
    host.Answer(mrYes);
    d.Button1Click(nullptr);
    d.Close();
  });
  EXPECT_EQ(Count("SELECT count(*) FROM notes WHERE Title = 'Plan' AND Cat_id = 2"), 1);
  EXPECT_FALSE(Form1->naslov->Active());
  EXPECT_FALSE(Form1->ADOQuery1->Active());
}

TEST_F(Dialogs, NewEntryCloseQuestion) {
  // Closing asks message 15 only when the body was typed. Yes stores, No discards, and Cancel
  // keeps the dialog open. In "Yes without a title", Yes runs the same check as Save, which shows
  // the notice starting "Morate" and keeps the dialog open.
  struct Row {
    const char* name;
    bool body;       // the body was typed in
    bool title;      // a title and a category are there
    int answer;      // to message 15
    bool staysOpen;  // after the first close
    bool stored;
    bool message13;
  };
  const Row rows[] = {
      {"title only", false, true, mrYes, false, false, false},
      {"No discards", true, true, mrNo, false, false, false},
      {"Cancel keeps everything", true, true, mrCancel, true, false, false},
      {"Yes stores", true, true, mrYes, false, true, false},
      {"Yes without a title", true, false, mrYes, true, false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    host.Clear();
    const QString title = QStringLiteral("Zapis %1").arg(QString::fromUtf8(row.name));
    Open<TNoviUnos>(&TForm1::Noviunos1Click, [&](TNoviUnos& d) {
      Choose(d.DBLookupComboBox1, QStringLiteral("Posao"));
      if (row.title) d.Edit1->SetText(title);
      if (row.body) Type(d.Memo1, QStringLiteral("Tekst"));
      // An answer is queued only when a question is expected, so a row without a body shows that
      // none is asked.
      if (row.body) host.Answer(row.answer);
      EXPECT_EQ(!Closes(d), row.staysOpen);
      EXPECT_EQ(host.ShownOf(ShownBox::Message).size(), row.body ? 1u : 0u);
      if (row.body) {
        // The close question offers Yes, No and Cancel, unlike the save question.
        EXPECT_EQ(host.ShownOf(ShownBox::Message)[0].buttons, TMsgButtons::YesNoCancel);
      }
      EXPECT_EQ(!host.ShownOf(ShownBox::Notice).empty() &&
                    host.ShownOf(ShownBox::Notice)[0].text.startsWith(QStringLiteral("Morate")),
                row.message13);
      if (row.staysOpen) {
        EXPECT_EQ(d.Memo1->Text(), QStringLiteral("Tekst")) << "the fields are kept";
        EXPECT_EQ(d.DBLookupComboBox1->Text(), QStringLiteral("Posao"));
        // The fields are still modified, so the second close asks again; No ends the loop without
        // storing.
        host.Answer(mrNo);
        EXPECT_TRUE(Closes(d));
      }
    });
    // The title carries the row's name, so each row counts only its own entry.
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM notes WHERE Title = '%1'").arg(title)), row.stored ? 1 : 0);
    EXPECT_TRUE(host.Errors().empty());
  }
}

// The block closes the second connection before the dialog opens. The trigger aborts any insert
// titled 'refused', so the failure comes from the store itself.
TEST_F(Dialogs, NewEntryRefusedByTheNotebookKeepsWhatWasTyped) {
  {
    // A title too long is refused at its field; this one the notebook itself refuses.
    TSqlDatabase db(QStringLiteral("db.mdb"), kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
    db.Exec(
        QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON notes WHEN NEW.Title = 'refused' "
                       "BEGIN SELECT RAISE(ABORT, 'refused by the notebook'); END"));
  }
  Open<TNoviUnos>(&TForm1::Noviunos1Click, [this](TNoviUnos& d) {
    Choose(d.DBLookupComboBox1, QStringLiteral("Posao"));
    d.Edit1->SetText(QStringLiteral("refused"));
    Type(d.Memo1, QStringLiteral("Tekst"));
    host.Answer(mrYes);
    AsUser([&d] { d.Button1Click(nullptr); });
    // Exactly one error is reported, and both fields keep what was typed, so the user can try
    // again.
    EXPECT_EQ(host.Errors().size(), 1u);
    EXPECT_EQ(d.Edit1->Text(), QStringLiteral("refused"));
    EXPECT_EQ(d.Memo1->Text(), QStringLiteral("Tekst"));
    EXPECT_EQ(d.ADOTable2->State(), dsBrowse) << "nothing half-stored";
    // The body is still modified, so closing asks; No discards it.
    host.Answer(mrNo);
    d.Close();
  });
  // Still only the three seeded notes.
  EXPECT_EQ(Count("SELECT count(*) FROM notes"), 3);
}

TEST_F(Dialogs, NewEntryContextMenuAndItsSavedLook) {
  Open<TNoviUnos>(&TForm1::Noviunos1Click, [this](TNoviUnos& d) {
    // The memo's default look, before any saved look exists, is clInfoBk with a bold font.
    EXPECT_EQ(d.Memo1->Color(), clInfoBk);
    EXPECT_EQ(d.Memo1->Font()->Style(), TFontStyles(fsBold));
    QApplication::clipboard()->setText(QStringLiteral("iz međuspremnika"));
    // Boja2Click pastes the clipboard into the memo, as the next check shows. CopyClick below
    // copies the selection back.
    d.Boja2Click(nullptr);
    EXPECT_EQ(d.Memo1->Text(), QStringLiteral("iz međuspremnika"));
    EXPECT_TRUE(d.Memo1->Modified()) << "pasting is a change of the body";
    d.Memo1->SelectAll();
    QApplication::clipboard()->clear();
    d.CopyClick(nullptr);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("iz međuspremnika"));

    // The queued colour answers the first colour dialog. The second Color1Click finds no answer
    // queued, which counts as cancelled.
    host.AnswerColor(0x00C0FF);
    d.Color1Click(nullptr);
    host.AnswerFont([](TFont& f) {
      f.SetName(QStringLiteral("Courier New"));
      f.SetHeight(-16);
      f.SetStyle(TFontStyles(fsItalic));
    });
    d.Font1Click(nullptr);
    d.Color1Click(nullptr);  // cancelled: nothing changes
    EXPECT_EQ(d.Memo1->Color(), 0x00C0FF);
    EXPECT_EQ(d.Memo1->Font()->Name(), QStringLiteral("Courier New"));
    // The paste modified the body, so closing asks; No discards the text but the look is saved.
    host.Answer(mrNo);
    d.Close();
  });
  // A new dialog restores colour and font, including height and style, from NU.ini.
  Open<TNoviUnos>(&TForm1::Noviunos1Click, [](TNoviUnos& d) {
    EXPECT_EQ(d.Memo1->Color(), 0x00C0FF);
    EXPECT_EQ(d.Memo1->Font()->Name(), QStringLiteral("Courier New"));
    EXPECT_EQ(d.Memo1->Font()->Height(), -16);
    EXPECT_EQ(d.Memo1->Font()->Style(), TFontStyles(fsItalic));
    d.Close();
  });
  const QByteArray file = ReadFile(QStringLiteral("NU.ini"));
  // The settings file uses CRLF line ends, a section named for the dialog and a quoted font name.
  EXPECT_TRUE(file.startsWith("[NoviUnos.rsPropSaver1]\r\n")) << file.toStdString();
  EXPECT_TRUE(file.contains("\r\nMemo1.Font.Name=\"Courier New\"\r\n")) << file.toStdString();
  EXPECT_TRUE(host.Errors().empty()) << (host.Errors().empty() ? "" : host.Errors()[0].toStdString());
}

// Whatever NU.ini and ezop.ini hold, the dialogs open, on the screen.
TEST_F(Dialogs, AnySettingsFileLetsTheDialogsOpenOnTheScreen) {
  // Covers a short binary string whose length is given so its NUL byte is kept, a placement with
  // too few numbers and a bad colour, a placement far beyond the screen, and a negative placement
  // with a bad Width and an unknown WindowState. The same bytes go to both files.
  const QByteArray rows[] = {
      QByteArray("\x00\xff[[[=\"\r\n", 10),
      "[NoviUnos.rsPropSaver1]\r\nFormPlacement=\"0,1,-1,-1,-1,-1,10,20,410\"\r\nMemo1.Color=\"abc\"\r\n",
      "[NoviUnos.rsPropSaver1]\r\nFormPlacement=\"0,1,-1,-1,-1,-1,9000,9000,9741,9561\"\r\n",
      "[EditovanjeZapisa.rsPropSaver1]\r\nFormPlacement=\"0,1,-1,-1,-1,-1,-9000,-9000,-8180,-8431\"\r\n"
      "Width=-5\r\nWindowState=\"wsNowhere\"\r\n",
  };
  Choose(Form1->DBLookupComboBox1, QStringLiteral("Posao"));
  for (const QByteArray& file : rows) {
    SCOPED_TRACE(file.toStdString());
    WriteFile(QStringLiteral("NU.ini"), file);
    WriteFile(QStringLiteral("ezop.ini"), file);
    int opened = 0;
    // The frame only has to overlap the work area. The counter proves that both dialogs really
    // opened.
    auto onScreen = [&opened](TCustomForm& d) {
      ++opened;
      const QRect screen = d.Window()->screen()->availableGeometry();
      EXPECT_TRUE(screen.intersects(d.Window()->frameGeometry())) << d.Name().toStdString();
      d.Close();
    };
    Open<TNoviUnos>(&TForm1::Noviunos1Click, onScreen);
    Open<TEditovanjeZapisa>(&TForm1::Editujzapis1Click, onScreen);
    EXPECT_EQ(opened, 2);
  }
}

// Every dialog fits the work area of the screen it opens on, frame and all: as designed (the edit dialog is wider than
// the offscreen platform's 800-pixel screen, as it is on a 1600-pixel one scaled by 2), and restored from a placement
// saved on a larger screen.
TEST_F(Dialogs, EveryDialogFitsTheScreenItOpensOn) {
  // The empty file checks the designed sizes; the second file holds placements saved on a larger
  // screen for both resizable dialogs.
  const QByteArray rows[] = {
      "",
      "[NoviUnos.rsPropSaver1]\r\nFormPlacement=\"0,1,-1,-1,-1,-1,0,0,1900,1400\"\r\n"
      "[EditovanjeZapisa.rsPropSaver1]\r\nFormPlacement=\"0,1,-1,-1,-1,-1,300,200,2300,1600\"\r\n"
      "Width=2000\r\nHeight=1400\r\nWindowState=\"wsNormal\"\r\n",
  };
  Choose(Form1->DBLookupComboBox1, QStringLiteral("Posao"));
  for (const QByteArray& file : rows) {
    SCOPED_TRACE(file.toStdString());
    WriteFile(QStringLiteral("NU.ini"), file);
    WriteFile(QStringLiteral("ezop.ini"), file);
    std::vector<std::string> fitted;
    // The whole frame must lie inside the work area. The form's BoundsRect must also agree with
    // the window's geometry after any clamping.
    const auto fits = [&fitted](TCustomForm& d) {
      const QRect area = d.Window()->screen()->availableGeometry();
      EXPECT_TRUE(area.contains(d.Window()->frameGeometry()))
          << d.Name().toStdString() << ": " << RectText(d.Window()->frameGeometry()) << " on " << RectText(area);
      EXPECT_EQ(d.BoundsRect(), d.Window()->geometry()) << d.Name().toStdString();
      fitted.push_back(d.Name().toStdString());
      d.Close();
    };
    Open<TNoviUnos>(&TForm1::Noviunos1Click, fits);
    Open<TEditovanjeZapisa>(&TForm1::Editujzapis1Click, fits);
    Open<TKategorije>(&TForm1::Novakategorija1Click, fits);
    Open<TJezik>(&TForm1::JezikLanguage1Click, fits);
    // The order and count show that all four dialogs opened and were checked.
    EXPECT_EQ(fitted, (std::vector<std::string>{"NoviUnos", "EditovanjeZapisa", "Kategorije", "Jezik"}));
  }
}

// --- Edit record ----------------------------------------------------------------------

TEST_F(Dialogs, EditRecordSavesThroughTheSearchList) {
  Choose(Form1->DBLookupComboBox1, QStringLiteral("Recepti"));
  Choose(Form1->DBLookupComboBox2, QStringLiteral("Recepti"));
  // The existing comment names Sarma: the last Recepti entry in seed order.
  Form1->naslov->Last();  // Sarma
  Open<TEditovanjeZapisa>(&TForm1::Editujzapis1Click, [this](TEditovanjeZapisa& d) {
    EXPECT_EQ(d.Memo1->Text(), QStringLiteral("Kupus."));
    EXPECT_FALSE(d.Memo1->Modified());
    Type(d.Memo1, QStringLiteral("Kupus i meso."));
    d.Button1Click(nullptr);  // No: stays open, nothing stored
    // With no answer queued the save question was answered No, and mrNone shows the dialog did not
    // close.
    EXPECT_EQ(d.ModalResult(), mrNone);
    EXPECT_EQ(Stored(QStringLiteral("Body"), QStringLiteral("Sarma")).toString(), QStringLiteral("Kupus."));
    host.Answer(mrYes);
    d.Button1Click(nullptr);
  });
  // Each Button1Click asked once, two in all. The close that followed the stored save asked
  // nothing, since nothing was left modified.
  EXPECT_EQ(host.ShownOf(ShownBox::Message).size(), 2u) << "Save asks, and the close after it does not";
  EXPECT_EQ(host.ShownOf(ShownBox::Message)[0].text, QStringLiteral("Sačuvati izmjene?"));
  EXPECT_EQ(Stored(QStringLiteral("Body"), QStringLiteral("Sarma")).toString(), QStringLiteral("Kupus i meso."));
  EXPECT_EQ(Form1->DBEdit3->Text(), QStringLiteral("Sarma")) << "the search list stays on the entry edited";
  EXPECT_EQ(Form1->DBMemo1->Text(), QStringLiteral("Kupus i meso."));
  // Freed once its modal loop returned.
  EXPECT_EQ(EditovanjeZapisa, nullptr);
  EXPECT_TRUE(host.Errors().empty());
}

TEST_F(Dialogs, EditRecordCloseQuestionAndARefusedStore) {
  Choose(Form1->DBLookupComboBox1, QStringLiteral("Posao"));
  // Pairs the close answer with the body then stored: No keeps the seeded body, Yes stores the
  // typed one.
  const std::pair<int, const char*> rows[] = {{mrNo, "U ponedjeljak u devet."}, {mrYes, "Izmijenjeno"}};
  Open<TEditovanjeZapisa>(&TForm1::Editujzapis1Click, [this](TEditovanjeZapisa& d) {
    d.Button2Click(nullptr);  // unchanged: closes at once
    EXPECT_TRUE(d.ModalLoopDone());
    EXPECT_TRUE(host.ShownOf(ShownBox::Message).empty());
  });
  for (const auto& [answer, body] : rows) {
    host.Clear();
    Open<TEditovanjeZapisa>(&TForm1::Editujzapis1Click, [&](TEditovanjeZapisa& d) {
      Type(d.Memo1, QStringLiteral("Izmijenjeno"));
      // Cancel is tried first. The second close uses the row's answer and must end the loop.
      host.Answer(mrCancel);
      d.Button2Click(nullptr);
      EXPECT_FALSE(d.ModalLoopDone()) << "Cancel keeps it open";
      host.Answer(answer);
      d.Button2Click(nullptr);
      EXPECT_TRUE(d.ModalLoopDone());
    });
    EXPECT_EQ(Stored(QStringLiteral("Body"), QStringLiteral("Sastanak")).toString(), QString::fromUtf8(body));
  }

  // The entry went away under the list: the error is shown, the dialog stays
  // open with its text modified.
  host.Clear();
  Open<TEditovanjeZapisa>(&TForm1::Editujzapis1Click, [this](TEditovanjeZapisa& d) {
    {
      TSqlDatabase other(QStringLiteral("db.mdb"), kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
      // Dropping the table through a second connection while the dialog is open makes the next
      // store fail.
      other.Exec(QStringLiteral("DROP TABLE notes"));
    }
    Type(d.Memo1, QStringLiteral("Novo"));
    host.Answer(mrYes);
    AsUser([&d] { d.Button1Click(nullptr); });
    EXPECT_EQ(host.Errors().size(), 1u);
    EXPECT_TRUE(d.Memo1->Modified());
    EXPECT_EQ(d.ModalResult(), mrNone);
    // The failed post leaves the search list in browse state, not half-edited.
    EXPECT_EQ(Form1->naslov->State(), dsBrowse);
    host.Answer(mrNo);
    d.Close();
  });
}

// No category is chosen, so the search list is empty. Not even a notice is shown.
TEST_F(Dialogs, EditRecordOnAnEmptyListOpensNothing) {
  AsUser([] { Form1->Editujzapis1Click(nullptr); });
  EXPECT_TRUE(host.Shown().empty());
}

TEST_F(Dialogs, EditRecordKeepsItsSizeAndState) {
  Choose(Form1->DBLookupComboBox1, QStringLiteral("Posao"));
  Open<TEditovanjeZapisa>(&TForm1::Editujzapis1Click, [](TEditovanjeZapisa& d) {
    // Closing saves the window state into ezop.ini, which the next opening restores.
    d.SetWindowState(wsMaximized);
    d.Close();
  });
  EXPECT_TRUE(ReadFile(QStringLiteral("ezop.ini")).contains("\r\nWindowState=\"wsMaximized\"\r\n"))
      << ReadFile(QStringLiteral("ezop.ini")).toStdString();
  Open<TEditovanjeZapisa>(&TForm1::Editujzapis1Click, [](TEditovanjeZapisa& d) {
    EXPECT_EQ(d.WindowState(), wsMaximized);
    d.Close();
  });
}

// --- Categories -----------------------------------------------------------------------

TEST_F(Dialogs, CategoriesAddDeleteAndRename) {
  Open<TKategorije>(&TForm1::Novakategorija1Click, [this](TKategorije& d) {
    // Add stays disabled until a name is typed.
    EXPECT_FALSE(d.Button1->Enabled());
    // Delete right after opening deletes the first category, with its entries.
    d.Button2Click(nullptr);  // No
    // With no answer queued the delete question was answered No, so both categories remain.
    EXPECT_EQ(Count("SELECT count(*) FROM kategorije"), 2);
    host.Answer(mrYes);
    d.Button2Click(nullptr);
    // left(12) is the warning's first word, its exclamation mark and the newline that follows it.
    EXPECT_EQ(Texts(ShownBox::Message)[0].left(12), QStringLiteral("UPOZORENJE!\n"));
    EXPECT_EQ(Count("SELECT count(*) FROM kategorije WHERE Category = 'Recepti'"), 0);
    EXPECT_EQ(Count("SELECT count(*) FROM notes WHERE Cat_id = 1"), 0) << "its entries went with it";

    // Add takes the text as typed, blanks around it and duplicates included;
    // the new category is current, so Delete right after Add deletes it.
    for (const char* name : {" Bašta ", "Posao"}) {
      d.Edit1->SetText(QString::fromUtf8(name));
      EXPECT_TRUE(d.Button1->Enabled());
      d.Button1Click(nullptr);
      EXPECT_TRUE(d.Edit1->Text().isEmpty());
      EXPECT_FALSE(d.Button1->Enabled());
      // The added row becomes current, holding exactly the text typed, blanks included.
      EXPECT_EQ(d.ADOTable1->FieldByName(QStringLiteral("Category"))->AsString(), QString::fromUtf8(name));
    }
    // The seeded Posao plus the duplicate just added.
    EXPECT_EQ(Count("SELECT count(*) FROM kategorije WHERE Category = 'Posao'"), 2);
    host.Answer(mrYes);
    // The duplicate is current after Add, so this deletes it and leaves the seeded one.
    d.Button2Click(nullptr);
    EXPECT_EQ(Count("SELECT count(*) FROM kategorije WHERE Category = 'Posao'"), 1);

    // Rename names the category and starts with its name; an empty answer
    // changes nothing.
    host.Clear();
    // OK with an empty value: the prompt is shown but the name stays.
    host.AnswerInput(true, QString());
    d.Button4Click(nullptr);
    ASSERT_EQ(host.ShownOf(ShownBox::Input).size(), 1u);
    EXPECT_EQ(host.ShownOf(ShownBox::Input)[0].caption, QStringLiteral("Novo ime"));
    EXPECT_EQ(host.ShownOf(ShownBox::Input)[0].text, QStringLiteral("Kategorija „Posao“\nUnesite novo ime"));
    EXPECT_EQ(host.ShownOf(ShownBox::Input)[0].value, QStringLiteral("Posao"));
    EXPECT_EQ(Count("SELECT count(*) FROM kategorije WHERE Category = 'Posao'"), 1);
    host.AnswerInput(true, QStringLiteral("Poslovi"));
    d.Button4Click(nullptr);
    EXPECT_EQ(Count("SELECT count(*) FROM kategorije WHERE Category = 'Poslovi'"), 1);
    // Button3 closes the dialog.
    d.Button3Click(nullptr);
  });
  EXPECT_EQ(Kategorije, nullptr);
  EXPECT_TRUE(host.Errors().empty()) << (host.Errors().empty() ? "" : host.Errors()[0].toStdString());
}

TEST_F(Dialogs, ClosingCategoriesRereadsTheChoosers) {
  Choose(Form1->DBLookupComboBox1, QStringLiteral("Recepti"));
  Choose(Form1->DBLookupComboBox2, QStringLiteral("Posao"));
  // Taken before the dialog deletes Recepti, to show the page had entries to lose.
  const QStringList listed = Titles(Form1->naslov);
  Open<TKategorije>(&TForm1::Novakategorija1Click, [this](TKategorije& d) {
    host.Answer(mrYes);
    d.Button2Click(nullptr);  // Recepti, the first
    d.Edit1->SetText(QStringLiteral("Nova"));
    d.Button1Click(nullptr);
    d.Close();
  });
  EXPECT_TRUE(Form1->DBLookupComboBox1->Text().isEmpty()) << "its category is gone";
  EXPECT_NE(listed, QStringList()) << "the page listed the category before";
  EXPECT_EQ(Titles(Form1->naslov), QStringList()) << "its page is emptied: its entries are gone";
  EXPECT_FALSE(Form1->DBText2->Visible()) << "the header names no other category";
  EXPECT_FALSE(Form1->SpeedButton2->Enabled()) << "nothing is offered to delete";
  EXPECT_EQ(Form1->DBLookupComboBox2->Text(), QStringLiteral("Posao"));
  // DBEdit2 shows 2, Posao's id, so the favourites page's category row is current again.
  EXPECT_EQ(Form1->DBEdit2->Text(), QStringLiteral("2")) << "its row is current again";
  EXPECT_TRUE(Form1->ADOQuery1->Active()) << "a page whose category is left keeps its list";
  EXPECT_TRUE(Form1->DBText6->Visible());
  // Posao and the added Nova, after Recepti was deleted.
  EXPECT_EQ(Form1->ADOTable1->RecordCount(), 2) << "the new category is listed";
}

TEST_F(Dialogs, CategoriesOnAnEmptyTableDoNothing) {
  {
    // The block closes this connection before the dialog opens on the emptied table.
    TSqlDatabase db(QStringLiteral("db.mdb"), kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
    db.Exec(QStringLiteral("DELETE FROM kategorije"));
  }
  Open<TKategorije>(&TForm1::Novakategorija1Click, [this](TKategorije& d) {
    d.Button2Click(nullptr);
    d.Button4Click(nullptr);
    // With no categories, neither Delete nor Rename asks anything.
    EXPECT_TRUE(host.ShownOf(ShownBox::Message).empty());
    EXPECT_TRUE(host.ShownOf(ShownBox::Input).empty());
    d.Close();
  });
}

// --- Language -------------------------------------------------------------------------

TEST_F(Dialogs, LanguageRoundRelabelsEverythingAtOnce) {
  Open<TJezik>(&TForm1::JezikLanguage1Click, [](TJezik& d) {
    // Language 1 is in force by default, so the first radio button is checked.
    EXPECT_TRUE(d.RadioButton1->Checked());
    d.RadioButton2->SetChecked(true);
    d.Button1Click(nullptr);
  });
  EXPECT_EQ(Form1->lgLang1->ActiveLanguage(), 2);
  EXPECT_EQ(Form1->Edit2->Text(), QStringLiteral("2"));
  // The main window is relabelled by Button1Click itself, not by a later FormActivate.
  EXPECT_EQ(Form1->TabSheet1->Caption(), QStringLiteral("Search")) << "at once, before any activation";
  Form1->FormActivate(Form1);
  EXPECT_EQ(Form1->lgLang1->ActiveLanguage(), 2);

  // Every dialog opened afterwards speaks English.
  Open<TNoviUnos>(&TForm1::Noviunos1Click, [](TNoviUnos& d) {
    EXPECT_EQ(d.Caption(), QStringLiteral("New entry"));
    EXPECT_EQ(d.Button1->Caption(), QStringLiteral("Save"));
    EXPECT_EQ(d.CheckBox1->Caption(), QStringLiteral("Favorite"));
    d.Close();
  });
  Open<TKategorije>(&TForm1::Novakategorija1Click, [](TKategorije& d) {
    EXPECT_EQ(d.Caption(), QStringLiteral("Categories"));
    EXPECT_EQ(d.Button4->Caption(), QStringLiteral("Rename"));
    d.Close();
  });
  Choose(Form1->DBLookupComboBox1, QStringLiteral("Posao"));
  Open<TEditovanjeZapisa>(&TForm1::Editujzapis1Click, [](TEditovanjeZapisa& d) {
    EXPECT_EQ(d.Caption(), QStringLiteral("Edit record"));
    EXPECT_EQ(d.Button2->Caption(), QStringLiteral("Cancel"));
    d.Close();
  });
  Open<TJezik>(&TForm1::JezikLanguage1Click, [](TJezik& d) {
    EXPECT_TRUE(d.RadioButton2->Checked()) << "the dialog shows the language in force";
    // The language dialog's texts are the same in both languages.
    EXPECT_EQ(d.Caption(), QStringLiteral("Jezik / Language")) << "its own texts never change";
    EXPECT_EQ(d.RadioButton2->Caption(), QStringLiteral("England"));
    d.RadioButton1->SetChecked(true);
    d.Button1Click(nullptr);
  });
  EXPECT_EQ(Form1->TabSheet1->Caption(), QStringLiteral("Traži"));
  EXPECT_EQ(Form1->Edit2->Text(), QStringLiteral("1"));
  EXPECT_TRUE(host.Errors().empty());
  // Closing the main window writes Edit2 into opt.ini, which keeps the chosen language.
  CloseWindow();
  EXPECT_TRUE(ReadFile(QStringLiteral("opt.ini")).contains("\r\nEdit2.Text=\"1\"\r\n"));
}

TEST_F(Dialogs, LanguageExitAndEscapeChangeNothing) {
  for (const char* how : {"Exit", "Escape"}) {
    SCOPED_TRACE(how);
    Open<TJezik>(&TForm1::JezikLanguage1Click, [how](TJezik& d) {
      d.RadioButton2->SetChecked(true);
      if (QByteArray(how) == "Exit") {
        d.Button2Click(nullptr);
      } else {
        // Character 27 is Escape. The handler sets the key to 0 so it goes no further.
        QChar key(27);
        d.FormKeyPress(&d, key);
        EXPECT_EQ(key, QChar(0)) << "Escape is swallowed";
      }
      // The dialog closes with some result other than mrNone, and the language is left as it was.
      EXPECT_NE(d.ModalResult(), mrNone);
    });
    EXPECT_EQ(Form1->lgLang1->ActiveLanguage(), 1);
    EXPECT_EQ(Form1->Edit2->Text(), QStringLiteral("1"));
  }
}

// A dialog asks in the main window's language, even before its own table
// has been switched.
TEST_F(Dialogs, MessagesFollowTheMainWindowNotTheDialog) {
  Form1->Edit2->SetText(QStringLiteral("2"));
  Form1->FormActivate(Form1);
  // OnModal runs inside the dialog's modal loop. The dialog is not activated here, so its own
  // labels have not been switched.
  host.OnModal([this](TCustomForm& form) {
    auto& d = dynamic_cast<TNoviUnos&>(form);  // not activated: its own table is still Serbian
    EXPECT_EQ(d.Button1->Caption(), QStringLiteral("Sačuvaj"));
    Choose(d.DBLookupComboBox1, QStringLiteral("Posao"));
    d.Edit1->SetText(QStringLiteral("Plan"));
    // The dialog's labels are still Serbian, yet the question below is asked in the English of the
    // main window.
    d.Button1Click(nullptr);
    d.Close();
  });
  AsUser([] { Form1->Noviunos1Click(nullptr); });
  ASSERT_EQ(host.ShownOf(ShownBox::Message).size(), 1u);
  EXPECT_EQ(host.ShownOf(ShownBox::Message)[0].text, QStringLiteral("Save record?"));
  EXPECT_EQ(host.ShownOf(ShownBox::Message)[0].caption, QStringLiteral("Confirm"));
}

}  // namespace
