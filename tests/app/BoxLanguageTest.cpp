// The boxes of the program speak the interface's language of the moment: the
// standard buttons of questions and input boxes follow a live switch, and an
// error box is captioned as an error in that language and says the plain
// sentence alone, with the engine's words and the file behind its details
// button; a notebook that is damaged, or no notebook at all, is told so.
#include "ModalDriver.h"
#include "RealBoxFixture.h"
#include "app/Messages.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

static void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

std::string Sorted(QStringList texts) {
  texts.sort();
  return texts.join(QStringLiteral(" | ")).toStdString();
}

struct Shown {
  QString caption, text, details;
  std::string buttons;  // the texts of its buttons, sorted
};

// The main window on the desktop's real boxes.
class RealBoxes : public RealBoxFixture {
protected:
  std::vector<SeedEntry> Seed() const override {
    return {{"Recepti", "Ćevapi", "Meso, luk i lepinja.", true}, {"Recepti", "Sarma", "Kupus.", false}};
  }
  // Switches the interface's language as the language dialog leaves it.
  static void SwitchTo(int language) {
    Form1->Edit2->SetText(QString::number(language));
    AsUser([] { Form1->FormActivate(Form1); });
  }

  // What the box that `command` opens shows; it is then closed with Escape.
  static Shown BoxOf(const std::function<void()>& command) {
    Shown shown;
    ModalDriver driver({ModalDriver::Ready([&](QWidget* modal) {
                          shown.caption = modal->windowTitle();
                          if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                            shown.text = box->text();
                            shown.details = box->detailedText();
                          }
                          QStringList buttons;
                          for (QPushButton* b : modal->findChildren<QPushButton*>()) buttons << b->text();
                          shown.buttons = Sorted(buttons);
                        }),
                        ModalDriver::Key(Qt::Key_Escape)});
    AsUser(command);
    Process();
    return shown;
  }
};

// Serbian, English and Serbian again in one run: every box made after a
// switch speaks the new language, its buttons as its text.
TEST_F(RealBoxes, TheStandardButtonsFollowTheLanguageSwitch) {
  const struct {
    const char* name;
    void (TForm1::*command)(TObject*);
    int message;  // the box's text, from the message table
    QStringList serbian, english;
  } boxes[] = {
      {"delete the entry", &TForm1::SpeedButton2Click, msgDeleteEntry, {"&Da", "&Ne"}, {"&Yes", "&No"}},
      {"rename the entry", &TForm1::SpeedButton4Click, msgNewTitleCaption, {"U redu", "Otkaži"}, {"OK", "Cancel"}},
  };
  Choose(Form1->DBLookupComboBox1, QStringLiteral("Recepti"));
  for (const int language : {kSerbian, kEnglish, kSerbian}) {
    SwitchTo(language);
    for (const auto& box : boxes) {
      SCOPED_TRACE(testing::Message() << box.name << " in language " << language);
      const Shown shown = BoxOf([&box] { (Form1->*box.command)(nullptr); });
      EXPECT_TRUE(shown.text == Form1->Message(box.message) || shown.caption == Form1->Message(box.message))
          << shown.caption.toStdString() << " / " << shown.text.toStdString();
      EXPECT_EQ(shown.buttons, Sorted(language == kSerbian ? box.serbian : box.english));
    }
  }
  EXPECT_EQ(Titles(Form1->naslov), (QStringList{QString::fromUtf8("Ćevapi"), QStringLiteral("Sarma")}))
      << "every box was answered No or Cancel";
}

// A value the notebook refuses, in either language: the box says the plain
// sentence under an error caption, and its details button, in the same
// language, opens the engine's words and the notebook's file.
TEST_F(RealBoxes, TheErrorBoxSaysThePlainSentenceAndKeepsTheEnginesWordsBehindDetails) {
  {
    TSqlDatabase db(QStringLiteral("db.mdb"), kNotebookPassword, TSqlDatabase::OpenMode::MustExist);
    db.Exec(
        QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON notes WHEN NEW.Title = 'refused' "
                       "BEGIN SELECT RAISE(ABORT, 'refused by the notebook'); END"));
  }
  Choose(Form1->DBLookupComboBox1, QStringLiteral("Recepti"));
  for (const int language : {kSerbian, kEnglish}) {
    SCOPED_TRACE(language);
    SwitchTo(language);
    Shown shown;
    {
      // The rename box answered with a title the notebook refuses, then the error box that follows.
      ModalDriver driver({ModalDriver::Ready([](QWidget* modal) {
                            auto* field = modal->findChild<QLineEdit*>();
                            ASSERT_NE(field, nullptr);
                            QTest::keyClicks(field, QStringLiteral("refused"));
                            QTest::keyClick(field, Qt::Key_Return);
                          }),
                          [&shown](QWidget* modal) {
                            auto* box = qobject_cast<QMessageBox*>(modal);
                            if (!box || QApplication::activeWindow() != box) return false;
                            shown.caption = box->windowTitle();
                            shown.text = box->text();
                            shown.details = box->detailedText();
                            QStringList buttons;
                            for (QAbstractButton* b : box->buttons()) buttons << b->text();
                            shown.buttons = Sorted(buttons);
                            return true;
                          },
                          ModalDriver::Key(Qt::Key_Escape)});
      AsUser([] { Form1->SpeedButton4Click(nullptr); });
      Process();
    }
    EXPECT_EQ(shown.caption, NoteText(TNote::ErrorCaption, language));
    EXPECT_EQ(shown.text, NoteText(TNote::Refused, language)) << "the sentence alone";
    EXPECT_TRUE(shown.details.contains(QStringLiteral("refused by the notebook"))) << shown.details.toStdString();
    EXPECT_TRUE(shown.details.contains(QDir(folder.path()).filePath(QStringLiteral("db.mdb"))))
        << shown.details.toStdString();
    EXPECT_EQ(shown.buttons, Sorted(language == kSerbian ? QStringList{"U redu", "Prikaži detalje..."}
                                                         : QStringList{"OK", "Show Details..."}));
  }
  EXPECT_EQ(Titles(Form1->naslov), (QStringList{QString::fromUtf8("Ćevapi"), QStringLiteral("Sarma")}));
}

// --- A notebook that does not open ---------------------------------------------------

// Flips one bit of the notebook's first page, past the salt its key is made
// with: the key still opens the later pages, the first no longer reads.
void DamageFirstPage(const QString& file) {
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  ASSERT_TRUE(f.seek(200));
  char byte = 0;
  ASSERT_TRUE(f.getChar(&byte));
  ASSERT_TRUE(f.seek(200));
  ASSERT_TRUE(f.putChar(char(byte ^ 0x10)));
}

enum class Bad { Damaged, NotANotebook };

class NotebookThatDoesNotOpen : public MainWindowFixture, public ::testing::WithParamInterface<std::tuple<Bad, int>> {
protected:
  Bad Kind() const { return std::get<0>(GetParam()); }
  int Language() const { return std::get<1>(GetParam()); }
  void Prepare() override {
    if (Kind() == Bad::Damaged) {
      MakeNotebook({{"Recepti", "Sarma", "Kupus.", false}});
      DamageFirstPage(QStringLiteral("db.mdb"));
    } else {
      WriteFile(QStringLiteral("db.mdb"), "just some text\n");
    }
    WriteFile(QStringLiteral("opt.ini"),
              QByteArray("[Form1.rsPropSaver1]\r\nEdit2.Text=\"") + QByteArray::number(Language()) + "\"\r\n");
  }
  TNote Note() const { return Kind() == Bad::Damaged ? TNote::Damaged : TNote::NotANotebook; }
  QString EngineSays() const {
    return Kind() == Bad::Damaged ? QStringLiteral("is damaged") : QStringLiteral("is not a notebook");
  }
};

// Told once, at the first activation, in the language the settings give,
// and the window stays, without data.
TEST_P(NotebookThatDoesNotOpen, IsToldInTheInterfacesLanguage) {
  SCOPED_TRACE(testing::Message() << EngineSays().toStdString() << ", language " << Language());
  AsUser([] { Form1->FormActivate(Form1); });
  const auto errors = host.ShownOf(ShownBox::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].caption, NoteText(TNote::ErrorCaption, Language()));
  EXPECT_EQ(errors[0].text, NoteText(Note(), Language()));
  EXPECT_TRUE(errors[0].details.contains(EngineSays())) << errors[0].details.toStdString();
  EXPECT_TRUE(errors[0].details.contains(QDir(folder.path()).filePath(QStringLiteral("db.mdb"))))
      << errors[0].details.toStdString();
  EXPECT_FALSE(Form1->ADOConnection1->Connected());
  AsUser([] { Form1->FormActivate(Form1); });
  EXPECT_EQ(host.ShownOf(ShownBox::Error).size(), 1u) << "told once";
}

INSTANTIATE_TEST_SUITE_P(KindsAndLanguages, NotebookThatDoesNotOpen,
                         ::testing::Combine(::testing::Values(Bad::Damaged, Bad::NotANotebook),
                                            ::testing::Values(kSerbian, kEnglish)));

}  // namespace
