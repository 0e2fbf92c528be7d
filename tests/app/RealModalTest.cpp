// The main window's commands through the desktop's real boxes and modal
// loops, driven from inside those loops as a person would: what a person
// meets after a box or a dialog goes away (which window is active, where the
// keys go, which button Enter presses).
#include "EditovanjeZapisa.h"
#include "Kategorije.h"
#include "MainWindowFixture.h"
#include "ModalDriver.h"
#include "NoviUnos.h"

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

void Process() {
  QCoreApplication::sendPostedEvents();
  QApplication::processEvents();
}

class RealModal : public MainWindowFixture {
protected:
  std::vector<SeedEntry> Seed() const override {
    return {{"Recepti", "Ćevapi", "Meso, luk i lepinja.", true},
            {"Recepti", "Sarma", "Kupus.", false},
            {"Posao", "Sastanak", "U ponedjeljak u devet.", false}};
  }
  void SetUp() override {
    MainWindowFixture::SetUp();
    Form1->Show();
    for (int i = 0; i < 10 && QApplication::activeWindow() != Form1->Window(); ++i) {
      Form1->Window()->activateWindow();
      Process();
    }
    ASSERT_EQ(QApplication::activeWindow(), Form1->Window());
    scripted = Application->SetModalHost(nullptr);
  }
  void TearDown() override {
    Application->SetModalHost(scripted);
    MainWindowFixture::TearDown();
  }
  // Runs a command of the main window as the toolkit does.
  static void Command(void (TForm1::*command)(TObject*)) {
    AsUser([command] { (Form1->*command)(nullptr); });
    Process();
  }
  // The main window is the active one again and has run its activation.
  static void ExpectMainWindowActive(const char* path) {
    EXPECT_EQ(QApplication::activeWindow(), Form1->Window()) << path;
    EXPECT_TRUE(Form1->Active()) << path;
  }
  static ModalDriver::Step TypeInto(std::function<QWidget*()> widget, const QString& text) {
    return ModalDriver::Ready([widget, text](QWidget*) {
      QWidget* w = widget();
      w->setFocus();
      QTest::keyClicks(w, text);
    });
  }
  static ModalDriver::Step ClickButton(std::function<TButton*()> button) {
    return ModalDriver::Ready([button](QWidget*) { QTest::mouseClick(button()->Widget(), Qt::LeftButton); });
  }

  IModalHost* scripted = nullptr;
};

// After No to the question, however the dialog was closed, the main window is
// active again and has restored its language: F1, F5 and F9 work at once.
TEST_F(RealModal, TheMainWindowIsActiveAgainAfterADialogAndItsQuestion) {
  Choose(Form1->DBLookupComboBox1, QStringLiteral("Recepti"));
  const struct {
    const char* path;
    void (TForm1::*command)(TObject*);
    std::vector<ModalDriver::Step> steps;
  } rows[] = {
      {"new entry: Close, No",
       &TForm1::Noviunos1Click,
       {TypeInto([] { return NoviUnos->Memo1->Widget(); }, QStringLiteral("x")),
        ClickButton([] { return NoviUnos->Button2; }), ModalDriver::Click(QMessageBox::No)}},
      {"new entry: Escape, N",
       &TForm1::Noviunos1Click,
       {TypeInto([] { return NoviUnos->Memo1->Widget(); }, QStringLiteral("x")), ModalDriver::Key(Qt::Key_Escape),
        ModalDriver::Key(Qt::Key_N)}},
      {"new entry: close box, No",
       &TForm1::Noviunos1Click,
       {TypeInto([] { return NoviUnos->Memo1->Widget(); }, QStringLiteral("x")), ModalDriver::CloseBox(),
        ModalDriver::Click(QMessageBox::No)}},
      {"edit: Cancel, No",
       &TForm1::Editujzapis1Click,
       {TypeInto([] { return EditovanjeZapisa->Memo1->Widget(); }, QStringLiteral("x")),
        ClickButton([] { return EditovanjeZapisa->Button2; }), ModalDriver::Click(QMessageBox::No)}},
      {"edit: Escape, N",
       &TForm1::Editujzapis1Click,
       {TypeInto([] { return EditovanjeZapisa->Memo1->Widget(); }, QStringLiteral("x")),
        ModalDriver::Key(Qt::Key_Escape), ModalDriver::Key(Qt::Key_N)}},
  };
  for (const auto& r : rows) {
    // The language chosen while the dialog was open is the one the main
    // window restores when it is active again.
    auto steps = r.steps;
    steps.insert(steps.begin(), ModalDriver::Ready([](QWidget*) { Form1->Edit2->SetText(QStringLiteral("2")); }));
    {
      ModalDriver driver(steps);
      Command(r.command);
    }
    Process();
    ExpectMainWindowActive(r.path);
    EXPECT_EQ(Form1->lgLang1->ActiveLanguage(), 2) << r.path << ": the activation restored the language";
    Form1->Edit2->SetText(QStringLiteral("1"));
    Form1->FormActivate(Form1);
  }
  EXPECT_EQ(Stored("Body", QStringLiteral("Ćevapi")).toString(), QStringLiteral("Meso, luk i lepinja."));
}

}  // namespace
