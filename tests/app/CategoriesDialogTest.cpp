// The categories dialog as the keys and the mouse drive it: Delete and
// Rename act on the category the list highlights, however the highlight got
// there, and say which one it is; a name that would not show is refused.
#include "MainWindowFixture.h"
#include "app/Messages.h"
#include "dialogs/Kategorije.h"

#include <QApplication>
#include <QListView>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <functional>

namespace {

class CategoriesDialog : public MainWindowFixture {
protected:
  // More categories than the list shows at once, so that a page is less
  // than the whole list.
  void Prepare() override {
    QStringList more;
    for (int i = 1; i <= 20; ++i) more << QStringLiteral("Zadatak %1").arg(i, 2, 10, QLatin1Char('0'));
    more << QStringLiteral("Hobi") << QStringLiteral("Kuća");
    MakeNotebook({{"Recepti", "Ćevapi", "Meso.", true},
                  {"Recepti", "Sarma", "Kupus.", false},
                  {"Posao", "Sastanak", "U devet.", false}},
                 more);
  }
  void SetLanguage(int language) {
    Form1->Edit2->SetText(QString::number(language));
    Form1->FormActivate(Form1);
  }
  // Opens the dialog shown and active, as F9 does, and runs `script` in it.
  void InDialog(const std::function<void(TKategorije&)>& script) {
    Form1->Show();
    Open<TKategorije>(&TForm1::Novakategorija1Click, [&script](TKategorije& d) {
      for (int i = 0; i < 10 && QApplication::activeWindow() != d.Window(); ++i) {
        d.Window()->activateWindow();
        QApplication::processEvents();
      }
      script(d);
      d.Close();
    });
  }
  static QString Highlighted(TKategorije& d) {
    const int row = d.DBLookupListBox1->SelectedRow();
    return row < 0 ? QString() : d.DBLookupListBox1->ListView()->model()->index(row, 0).data().toString();
  }
};

// Each way the highlight moves, then Delete (answered No) and Rename
// (cancelled): the warning names the highlighted category, and the rename
// prompt names it and offers its name, in the interface's language.
TEST_F(CategoriesDialog, DeleteAndRenameActOnTheHighlightedCategory) {
  for (const int language : {kSerbian, kEnglish}) {
    SCOPED_TRACE(language);
    SetLanguage(language);
    host.Clear();
    InDialog([&](TKategorije& d) {
      QListView* view = d.DBLookupListBox1->ListView();
      const int last = view->model()->rowCount() - 1;
      auto key = [view](Qt::Key k) { return [view, k] { QTest::keyClick(view, k); }; };
      auto click = [view](int row) {
        return [view, row] {
          QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                            view->visualRect(view->model()->index(row, 0)).center());
        };
      };
      const auto wheel = [view] {
        const QPoint at = view->viewport()->rect().center();
        QWheelEvent event(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -240), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->viewport(), &event);
      };
      const struct {
        const char* way;
        std::function<void()> move;
        const char* name;  // nullptr: whichever the list highlights, not the one before
      } steps[] = {
          {"as opened", [] {}, "Recepti"},
          {"a click", click(1), "Posao"},
          {"End", key(Qt::Key_End), "Kuća"},
          {"Home", key(Qt::Key_Home), "Recepti"},
          {"Page Down", key(Qt::Key_PageDown), nullptr},
          {"Page Up", key(Qt::Key_PageUp), "Recepti"},
          {"Down", key(Qt::Key_Down), "Posao"},
          {"the wheel", wheel, "Posao"},
          {"letters typed", [view] { QTest::keyClicks(view, QStringLiteral("Hob")); }, "Hobi"},
      };
      ASSERT_EQ(view->model()->index(last, 0).data().toString(), QStringLiteral("Kuća"));
      QString before;
      for (const auto& step : steps) {
        SCOPED_TRACE(step.way);
        step.move();
        QApplication::processEvents();
        const QString name = Highlighted(d);
        if (step.name)
          EXPECT_EQ(name, QString::fromUtf8(step.name));
        else
          EXPECT_NE(name, before);
        EXPECT_EQ(d.ADOTable1->FieldByName(QStringLiteral("Category"))->AsString(), name) << "the current category";
        host.Clear();
        d.Button2Click(nullptr);  // No
        host.AnswerInput(false, QString());
        d.Button4Click(nullptr);
        const auto warnings = host.ShownOf(ShownBox::Message);
        ASSERT_EQ(warnings.size(), 1u);
        const QString entries = name == QLatin1String("Recepti") ? QStringLiteral("2")
                                : name == QLatin1String("Posao") ? QStringLiteral("1")
                                                                 : QStringLiteral("0");
        EXPECT_TRUE(warnings[0].text.endsWith(NoteText(TNote::CategoryGoes, language).arg(name, entries)))
            << warnings[0].text.toStdString();
        const auto prompts = host.ShownOf(ShownBox::Input);
        ASSERT_EQ(prompts.size(), 1u);
        EXPECT_EQ(prompts[0].caption, MessageText(msgNewNameCaption, language));
        EXPECT_EQ(prompts[0].text, NoteText(TNote::CategoryRenamed, language).arg(name) + QLatin1Char('\n') +
                                       MessageText(msgNewNamePrompt, language));
        EXPECT_EQ(prompts[0].value, name) << "the field starts with the name";
        before = name;
      }
    });
  }
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM kategorije")), 24) << "No and Cancel changed nothing";
  EXPECT_TRUE(host.Errors().empty()) << (host.Errors().empty() ? "" : host.Errors()[0].toStdString());
}

// Rename stores the new name on the highlighted category; an empty answer
// changes nothing.
TEST_F(CategoriesDialog, RenameRenamesTheHighlightedCategory) {
  InDialog([this](TKategorije& d) {
    QTest::keyClick(d.DBLookupListBox1->ListView(), Qt::Key_End);
    host.AnswerInput(true, QString());
    d.Button4Click(nullptr);
    host.AnswerInput(true, QStringLiteral("Kuća i vrt"));
    d.Button4Click(nullptr);
  });
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM kategorije WHERE Category = 'Kuća i vrt'")), 1);
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM kategorije WHERE Category = 'Kuća'")), 0);
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM kategorije WHERE Category = 'Recepti'")), 1);
}

// A name that would not show in the choosers is refused, by Add and by
// Rename, with a notice in the interface's language; what was typed stays in
// the field. A name that is there already is taken.
TEST_F(CategoriesDialog, ANameOfBlanksOnlyIsRefused) {
  const QString blanks[] = {QStringLiteral(" "), QStringLiteral("   "), QStringLiteral("\t "),
                            QStringLiteral(" \u00A0 "), QStringLiteral("\u200B")};
  for (const int language : {kSerbian, kEnglish}) {
    SCOPED_TRACE(language);
    SetLanguage(language);
    InDialog([&](TKategorije& d) {
      for (const QString& name : blanks) {
        SCOPED_TRACE(name.toStdString());
        host.Clear();
        d.Edit1->SetText(name);
        d.Button1Click(nullptr);
        EXPECT_EQ(d.Edit1->Text(), name) << "the name stays in its field";
        host.AnswerInput(true, name);
        d.Button4Click(nullptr);
        const auto notices = host.ShownOf(ShownBox::Notice);
        ASSERT_EQ(notices.size(), 2u);
        for (const ShownBox& n : notices) EXPECT_EQ(n.text, NoteText(TNote::BlankName, language));
      }
      // Enter in the field refuses it the same way.
      host.Clear();
      d.Edit1->SetText(QStringLiteral("  "));
      QTest::keyClick(d.Edit1->Widget(), Qt::Key_Return);
      EXPECT_EQ(host.ShownOf(ShownBox::Notice).size(), 1u);
      d.Edit1->Clear();
    });
  }
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM kategorije")), 24) << "nothing added";
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM kategorije WHERE Category = 'Recepti'")), 1) << "nor renamed";

  InDialog([](TKategorije& d) {
    d.Edit1->SetText(QStringLiteral("Posao"));
    d.Button1Click(nullptr);
    d.Edit1->SetText(QStringLiteral(" Bašta "));
    d.Button1Click(nullptr);
  });
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM kategorije WHERE Category = 'Posao'")), 2);
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM kategorije WHERE Category = ' Bašta '")), 1) << "as typed";
  EXPECT_TRUE(host.Errors().empty()) << (host.Errors().empty() ? "" : host.Errors()[0].toStdString());
}

}  // namespace
