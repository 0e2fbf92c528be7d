// What a person meets in daily use, through the windows' handlers and the
// scripted boxes: no deletion by a lone Enter, every listed entry within
// reach, plain words for failures a user can fix, a start without a
// notebook that leads somewhere, and windows that always close.
#include "MainWindowFixture.h"
#include "app/Messages.h"
#include "dialogs/Kategorije.h"
#include "dialogs/NoviUnos.h"

#include <QApplication>
#include <QComboBox>
#include <QListView>
#include <QTest>

#include <optional>

namespace {

class DailyUse : public MainWindowFixture {
protected:
  std::vector<SeedEntry> Seed() const override {
    return {{"Recepti", "Ćevapi", "Meso, luk i lepinja.", true},
            {"Recepti", "Sarma", "Kupus.", false},
            {"Recepti", nullptr, "Zapis bez naslova.", true},
            {"Posao", "Sastanak", "U ponedjeljak u devet.", false}};
  }
  // Makes the entry without a title the current one of the search list.
  static void GoToUntitled(TDataSet* list) {
    list->First();
    while (!list->Eof() && !list->FieldByName(QStringLiteral("Title"))->AsString().isEmpty()) list->Next();
    ASSERT_FALSE(list->Eof()) << "the untitled entry is listed";
  }
};

// An entry without a title is listed, and each command acts on it.
TEST_F(DailyUse, AnEntryWithoutATitleCanBeActedOn) {
  Choose(Form1->DBLookupComboBox1, QStringLiteral("Recepti"));
  Choose(Form1->DBLookupComboBox2, QStringLiteral("Recepti"));
  GoToUntitled(Form1->naslov);
  for (TSpeedButton* b : {Form1->SpeedButton1, Form1->SpeedButton2, Form1->SpeedButton4})
    EXPECT_TRUE(b->Enabled()) << b->Name().toStdString();

  host.AnswerInput(true, QStringLiteral("Pita"));
  AsUser([] { Form1->SpeedButton4Click(nullptr); });
  EXPECT_EQ(Stored("Body", QStringLiteral("Pita")).toString(), QStringLiteral("Zapis bez naslova."));

  // On the favourites page, the untitled favourite can be taken off.
  AsUser([this] { Restart(); });
  host.Clear();
  Choose(Form1->DBLookupComboBox1, QStringLiteral("Recepti"));
  Choose(Form1->DBLookupComboBox2, QStringLiteral("Recepti"));
  AsUser([] { Form1->SpeedButton4Click(nullptr); });  // nothing answered: no change
  TSqlDatabase db(QStringLiteral("db.mdb"), kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
  db.Exec(QStringLiteral("UPDATE notes SET Title = NULL WHERE Title = 'Pita'"));
  AsUser([] { Form1->Button2Click(nullptr); });
  GoToUntitled(Form1->ADOQuery1);
  EXPECT_TRUE(Form1->SpeedButton5->Enabled());
  host.Answer(mrYes);
  AsUser([] { Form1->SpeedButton5Click(nullptr); });
  EXPECT_EQ(Count(QStringLiteral("SELECT Favorite FROM notes WHERE Title IS NULL")), 0);

  // Delete reaches it too.
  AsUser([] { Form1->DBLookupComboBox1CloseUp(nullptr); });
  GoToUntitled(Form1->naslov);
  host.Answer(mrYes);
  AsUser([] { Form1->SpeedButton2Click(nullptr); });
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM notes WHERE Title IS NULL")), 0);
  EXPECT_TRUE(host.Errors().empty()) << (host.Errors().empty() ? "" : host.Errors()[0].toStdString());
}

// Every question whose Yes destroys something has No as the button Enter
// presses; marking and storing keep Yes.
TEST_F(DailyUse, DestructiveQuestionsDefaultToNo) {
  Choose(Form1->DBLookupComboBox1, QStringLiteral("Recepti"));
  Choose(Form1->DBLookupComboBox2, QStringLiteral("Recepti"));
  AsUser([] { Form1->SpeedButton1Click(nullptr); });
  AsUser([] { Form1->SpeedButton2Click(nullptr); });
  AsUser([] { Form1->SpeedButton5Click(nullptr); });
  Open<TKategorije>(&TForm1::Novakategorija1Click, [](TKategorije& d) {
    d.Button2Click(nullptr);
    d.Close();
  });
  const auto boxes = host.ShownOf(ShownBox::Message);
  ASSERT_EQ(boxes.size(), 4u);
  const struct {
    const char* what;
    int defaultButton;
  } expected[] = {
      {"mark", mrNone}, {"delete entry", mrNo}, {"remove from favourites", mrNo}, {"delete category", mrNo}};
  for (size_t i = 0; i < boxes.size(); ++i)
    EXPECT_EQ(boxes[i].defaultButton, expected[i].defaultButton) << expected[i].what;
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM notes")), 4) << "No was the answer: nothing went";
}

// The warning of a category's deletion keeps its text and names, in the
// interface's language, the category and how many entries go with it; the
// category it names is the highlighted one, also right after opening, after
// Add and after a delete.
TEST_F(DailyUse, DeletingACategoryShowsWhichOneAndWhatGoesWithIt) {
  for (const int language : {kSerbian, kEnglish}) {
    SCOPED_TRACE(language);
    Form1->Edit2->SetText(QString::number(language));
    Form1->FormActivate(Form1);
    host.Clear();
    Open<TKategorije>(&TForm1::Novakategorija1Click, [&](TKategorije& d) {
      EXPECT_EQ(d.DBLookupListBox1->SelectedRow(), 0) << "the first category shows highlighted at once";
      d.Edit1->SetText(QStringLiteral("Putovanja"));
      d.Button1Click(nullptr);
      EXPECT_EQ(d.DBLookupListBox1->SelectedRow(), d.ADOTable1->RecordCount() - 1) << "the new one is highlighted";
      d.ADOTable1->First();
      EXPECT_EQ(d.DBLookupListBox1->SelectedRow(), 0);
      d.Button2Click(nullptr);  // Recepti, answered No
      d.ADOTable1->Last();
      host.Answer(mrYes);
      d.Button2Click(nullptr);  // Putovanja, empty
      EXPECT_EQ(d.DBLookupListBox1->SelectedRow(), 0) << "after a delete the first category is highlighted";
      d.Close();
    });
    const auto boxes = host.ShownOf(ShownBox::Message);
    ASSERT_EQ(boxes.size(), 2u);
    const QString warning = MessageText(4, language);
    EXPECT_TRUE(boxes[0].text.startsWith(warning + QStringLiteral("\n\n"))) << boxes[0].text.toStdString();
    EXPECT_EQ(boxes[0].text.mid(warning.size() + 2), NoteText(TNote::CategoryGoes, language).arg("Recepti", "3"));
    EXPECT_EQ(boxes[1].text.mid(warning.size() + 2), NoteText(TNote::CategoryGoes, language).arg("Putovanja", "0"));
  }
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM kategorije")), 2);
}

// Enter in the name field adds the name as Add does; the focus goes back to
// the field for the next one. Enter in an empty field adds nothing.
TEST_F(DailyUse, EnterInTheNameFieldAddsAndTheFieldStaysReady) {
  Form1->Show();
  Open<TKategorije>(&TForm1::Novakategorija1Click, [&](TKategorije& d) {
    for (int i = 0; i < 10 && QApplication::activeWindow() != d.Window(); ++i) {
      d.Window()->activateWindow();
      QApplication::processEvents();
    }
    d.Edit1->SetFocus();
    QTest::keyClicks(d.Edit1->Widget(), QStringLiteral("Putovanja"));
    QTest::keyClick(d.Edit1->Widget(), Qt::Key_Return);
    EXPECT_EQ(d.ADOTable1->FieldByName(QStringLiteral("Category"))->AsString(), QStringLiteral("Putovanja"));
    EXPECT_TRUE(d.Edit1->Text().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), d.Edit1->Widget()) << "the focus is back in the name field";
    QTest::keyClick(d.Edit1->Widget(), Qt::Key_Return);
    d.Close();
  });
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM kategorije")), 3) << "one added, the empty Enter added nothing";
}

// A title or a name longer than the notebook keeps is refused before it is
// stored, in the interface's language, and the text typed stays where it
// was; 255 characters are taken.
TEST_F(DailyUse, ALongTitleOrNameIsRefusedAtItsField) {
  Choose(Form1->DBLookupComboBox1, QStringLiteral("Recepti"));
  const QString tooLong(10000, QLatin1Char('x')), longest(255, QLatin1Char('y'));
  for (const int language : {kSerbian, kEnglish}) {
    SCOPED_TRACE(language);
    Form1->Edit2->SetText(QString::number(language));
    Form1->FormActivate(Form1);
    host.Clear();
    host.AnswerInput(true, tooLong);
    AsUser([] { Form1->SpeedButton4Click(nullptr); });
    Open<TKategorije>(&TForm1::Novakategorija1Click, [&](TKategorije& d) {
      d.Edit1->SetText(tooLong);
      d.Button1Click(nullptr);
      EXPECT_EQ(d.Edit1->Text(), tooLong) << "the name stays in its field";
      host.AnswerInput(true, tooLong);
      d.Button4Click(nullptr);
      d.Close();
    });
    Open<TNoviUnos>(&TForm1::Noviunos1Click, [&](TNoviUnos& d) {
      Choose(d.DBLookupComboBox1, QStringLiteral("Posao"));
      d.Edit1->SetText(tooLong);
      d.Memo1->SetText(QStringLiteral("Tekst."));
      host.Answer(mrYes);
      d.Button1Click(nullptr);
      EXPECT_EQ(d.Edit1->Text(), tooLong);
      EXPECT_EQ(d.Memo1->Text(), QStringLiteral("Tekst.")) << "nothing typed is lost";
      d.Close();
    });
    const auto notices = host.ShownOf(ShownBox::Notice);
    ASSERT_EQ(notices.size(), 4u);
    for (const ShownBox& n : notices) EXPECT_EQ(n.text, NoteText(TNote::TooLong, language).arg(255).arg(10000));
    EXPECT_TRUE(host.Errors().empty());
  }
  host.AnswerInput(true, longest);
  AsUser([] { Form1->SpeedButton4Click(nullptr); });
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM notes WHERE length(Title) = 255")), 1);
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM notes WHERE length(Title) > 255")), 0);
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM kategorije WHERE length(Category) > 255")), 0);
}

// A notebook another program holds is told in the interface's language with
// what to do, under an error caption in that language; the engine's words and
// the file stand behind the details button. Nothing stored is lost, and the
// window stays usable.
TEST_F(DailyUse, FailuresAUserCanFixAreToldPlainly) {
  Choose(Form1->DBLookupComboBox1, QStringLiteral("Recepti"));
  Form1->Edit2->SetText(QString::number(kEnglish));
  Form1->FormActivate(Form1);

  // Another program holds the notebook while a mark is stored.
  host.Clear();
  {
    TSqlDatabase other(QStringLiteral("db.mdb"), kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
    other.Exec(QStringLiteral("BEGIN EXCLUSIVE"));
    host.Answer(mrYes);
    AsUser([] { Form1->SpeedButton1Click(nullptr); });
    other.Exec(QStringLiteral("ROLLBACK"));
  }
  const auto errors = host.ShownOf(ShownBox::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].text, NoteText(TNote::Locked, kEnglish));
  EXPECT_EQ(errors[0].caption, NoteText(TNote::ErrorCaption, kEnglish));
  EXPECT_TRUE(errors[0].details.contains(QStringLiteral("database is locked"))) << errors[0].details.toStdString();
  EXPECT_TRUE(errors[0].details.contains(QDir(folder.path()).filePath(QStringLiteral("db.mdb"))))
      << errors[0].details.toStdString();
  host.Clear();
  host.Answer(mrYes);
  AsUser([] { Form1->SpeedButton2Click(nullptr); });
  EXPECT_TRUE(host.Errors().empty()) << "the window is usable again once the other program lets go";
}

// The notebook deleted, or replaced by another file, under the running
// window: a change then says which in the interface's language.
TEST_F(DailyUse, ANotebookGoneOrReplacedIsToldPlainly) {
  for (const bool replaced : {false, true}) {
    SCOPED_TRACE(replaced ? "replaced" : "deleted");
    AsUser([this] { Restart(); });
    Choose(Form1->DBLookupComboBox1, QStringLiteral("Recepti"));
    const QString file = QDir(folder.path()).filePath(QStringLiteral("db.mdb"));
    const QString kept = QDir(folder.path()).filePath(QStringLiteral("kept.mdb"));
    ASSERT_TRUE(QFile::rename(file, kept));
    if (replaced) {
      ASSERT_TRUE(QFile::copy(kept, file));
    }
    host.Clear();
    host.Answer(mrYes);
    AsUser([] { Form1->SpeedButton1Click(nullptr); });
    EXPECT_TRUE(host.Errors().empty());
    const auto asked = host.ShownOf(ShownBox::Message);
    ASSERT_EQ(asked.size(), 2u) << "the favourite's question, then what happened";
    const TNote note = replaced ? TNote::GoneReplaced : TNote::GoneDeleted;
    EXPECT_TRUE(asked[1].text.startsWith(NoteText(note, kSerbian).arg(QDir::toNativeSeparators(file))))
        << asked[1].text.toStdString();
    QFile::remove(file);
    ASSERT_TRUE(QFile::rename(kept, file));
  }
}

// Each kind of failure the engine reports is told plainly in either
// language, under an error caption in that language, with the engine's words
// behind the details button; our own errors keep their own text.
TEST(PlainErrors, EachKindHasItsOwnWords) {
  const struct {
    TDbFailure kind;
    int code;  // the engine's result code the failure carries
    std::optional<TNote> note;
  } rows[] = {
      {TDbFailure::Locked, 5, TNote::Locked},
      {TDbFailure::Full, 13, TNote::Full},
      {TDbFailure::ReadOnly, 8, TNote::ReadOnly},
      {TDbFailure::Refused, 19, TNote::Refused},
      {TDbFailure::DiskError, 10, TNote::DiskError},
      {TDbFailure::Gone, 1032, TNote::Gone},
      {TDbFailure::Damaged, 11, TNote::Damaged},
      {TDbFailure::Damaged, 0, TNote::Damaged},  // found by the notebook's own check
      {TDbFailure::NotANotebook, 26, TNote::NotANotebook},
      {TDbFailure::NotANotebook, 0, TNote::NotANotebook},  // a file without the notebook's tables
      {TDbFailure::Other, 1, TNote::NotebookError},
      {TDbFailure::Missing, 14, TNote::NotebookError},
      {TDbFailure::Other, 0, std::nullopt},
  };
  const QString engine = QStringLiteral("database is locked (notebook /tmp/db.mdb)");
  for (const auto& r : rows) {
    const auto error = std::make_exception_ptr(EDatabaseError(engine, r.code, r.kind));
    for (const int language : {kSerbian, kEnglish}) {
      SCOPED_TRACE(testing::Message() << "kind " << int(r.kind) << ", code " << r.code << ", language " << language);
      const TErrorReport report = UserErrorReport(error, language);
      EXPECT_EQ(report.caption, NoteText(TNote::ErrorCaption, language));
      EXPECT_EQ(report.text, r.note ? NoteText(*r.note, language) : engine);
      EXPECT_EQ(report.details, r.note ? engine : QString());
    }
  }
  const TErrorReport own = UserErrorReport(std::make_exception_ptr(Exception(QStringLiteral("x"))), kEnglish);
  EXPECT_EQ(own.text, QStringLiteral("x"));
  EXPECT_TRUE(own.details.isEmpty());
  // The sentences are the program's own in each language.
  for (const TNote note : {TNote::Damaged, TNote::NotANotebook, TNote::NotebookError, TNote::ErrorCaption}) {
    EXPECT_FALSE(NoteText(note, kSerbian).isEmpty()) << int(note);
    EXPECT_NE(NoteText(note, kSerbian), NoteText(note, kEnglish)) << int(note);
  }
  EXPECT_EQ(NoteText(TNote::ErrorCaption, kSerbian), QString::fromUtf8("Greška"));
  // The engine's extended result codes, as sqlite3.h numbers them.
  const std::pair<int, TDbFailure> codes[] = {
      {5, TDbFailure::Locked},   {6, TDbFailure::Locked},    {13, TDbFailure::Full},        {8, TDbFailure::ReadOnly},
      {1032, TDbFailure::Gone},  {275, TDbFailure::Refused}, {3850, TDbFailure::DiskError}, {14, TDbFailure::Gone},
      {11, TDbFailure::Damaged}, {26, TDbFailure::Damaged},  {1, TDbFailure::Other},        {21, TDbFailure::Other},
  };
  for (const auto& [code, kind] : codes) EXPECT_EQ(FailureOfCode(code), kind) << code;
}

// --- Without a notebook ---------------------------------------------------------------

class DailyUseWithoutNotebook : public DailyUse {
protected:
  void Prepare() override {}
};

// Yes to the offer makes the notebook as the notebook tool does and opens
// the window on it; an empty list of categories says how to begin.
TEST_F(DailyUseWithoutNotebook, YesMakesAnEmptyNotebookThatSaysHowToBegin) {
  host.Answer(mrYes);
  Form1->FormActivate(Form1);
  ASSERT_TRUE(Form1->ADOConnection1->Connected());
  EXPECT_NO_THROW(CheckNotebook(QStringLiteral("db.mdb")));
  EXPECT_TRUE(Form1->ADOTable1->Active());
  for (TDBLookupComboBox* chooser : {Form1->DBLookupComboBox1, Form1->DBLookupComboBox2})
    EXPECT_EQ(chooser->ComboBox()->placeholderText(), NoteText(TNote::NoCategories, kSerbian));
  Open<TNoviUnos>(&TForm1::Noviunos1Click, [](TNoviUnos& d) {
    EXPECT_EQ(d.DBLookupComboBox1->ComboBox()->placeholderText(), NoteText(TNote::NoCategories, kSerbian));
    d.Close();
  });

  // Once a category is added, the hint goes.
  Open<TKategorije>(&TForm1::Novakategorija1Click, [](TKategorije& d) {
    d.Edit1->SetText(QStringLiteral("Recepti"));
    d.Button1Click(nullptr);
    d.Close();
  });
  Form1->FormActivate(Form1);
  EXPECT_TRUE(Form1->DBLookupComboBox1->ComboBox()->placeholderText().isEmpty());
  EXPECT_EQ(Form1->DBLookupComboBox1->ComboBox()->currentIndex(), -1) << "nothing is shown as chosen";
  Choose(Form1->DBLookupComboBox1, QStringLiteral("Recepti"));
  EXPECT_TRUE(host.Errors().empty()) << (host.Errors().empty() ? "" : host.Errors()[0].toStdString());
}

// Without a notebook the categories dialog offers only Close, and closes by
// every way a window closes, with no error.
TEST_F(DailyUseWithoutNotebook, TheCategoriesDialogClosesWithoutANotebook) {
  Form1->FormActivate(Form1);  // the offer, answered No
  host.Clear();
  for (int way = 0; way < 3; ++way) {
    Open<TKategorije>(&TForm1::Novakategorija1Click, [way](TKategorije& d) {
      EXPECT_FALSE(d.Edit1->Enabled());
      EXPECT_FALSE(d.Button2->Enabled());
      EXPECT_FALSE(d.Button4->Enabled());
      if (way == 0) d.Button3Click(nullptr);
      if (way == 1) d.Close();
      if (way == 2) d.SetModalResult(mrCancel);
      EXPECT_TRUE(d.ModalLoopDone()) << "way " << way;
    });
    EXPECT_EQ(Kategorije, nullptr);
  }
  EXPECT_TRUE(host.Errors().empty()) << (host.Errors().empty() ? "" : host.Errors()[0].toStdString());
}

}  // namespace
