// A window owned by another one: tied to its owner's window on the desktop,
// centred on the owner's screen, and never opened out of the user's reach.
#include "UiTestSupport.h"
#include "platform/Placement.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWindow>

using namespace uitest;

namespace {

class OwnedWindowTest : public UiTest {
protected:
  // The owner sits 100, 80 inside the primary screen's work area and stays hidden until a test
  // shows it.
  void SetUp() override {
    screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    area = screen->availableGeometry();
    owner = std::make_unique<TForm>();
    owner->SetCaption(QStringLiteral("Notarium"));
    owner->SetBounds(area.x() + 100, area.y() + 80, 500, 400);
  }
  // For a top-level window the parent widget is the window it is tied to, or nullptr when it is
  // tied to none.
  static QWidget* TransientParentOf(const TCustomForm& form) { return form.Window()->parentWidget(); }
  QScreen* screen = nullptr;
  QRect area;
  std::unique_ptr<TForm> owner;
};

TEST_F(OwnedWindowTest, AnOwnedWindowIsADialogOfItsOwnersWindowAndKeepsItsOwnLook) {
  // The owner's colour and font are changed so the dialog can be shown to keep the defaults of an
  // unowned form.
  owner->SetColor(0x0000FF);  // red
  owner->Font()->SetName(QStringLiteral("Courier"));
  owner->Show();
  Process();
  // Allocated with new because the owner form frees it when the owner goes.
  auto* dialog = new TForm(owner.get());
  TForm unowned;
  dialog->SetBounds(area.x() + 30, area.y() + 40, 200, 150);
  dialog->Show();
  Process();

  // The tie is checked both on the widget and on its platform window, whose transientParent must
  // be the owner's window handle.
  EXPECT_EQ(TransientParentOf(*dialog), owner->Window());
  EXPECT_TRUE(dialog->Window()->isWindow());
  EXPECT_EQ(dialog->Window()->windowType(), Qt::Dialog);
  ASSERT_NE(dialog->Window()->windowHandle(), nullptr);
  EXPECT_EQ(dialog->Window()->windowHandle()->transientParent(), owner->Window()->windowHandle());
  // Dialog and owner both use work-area coordinates: 30, 40 from the work area's corner, not from
  // the owner's 100, 80.
  EXPECT_EQ(dialog->Window()->geometry(), QRect(area.x() + 30, area.y() + 40, 200, 150))
      << "the bounds are the screen's, not the owner's";
  EXPECT_EQ(dialog->BoundsRect(), QRect(area.x() + 30, area.y() + 40, 200, 150));
  EXPECT_EQ(dialog->Window()->palette().color(QPalette::Window), unowned.Window()->palette().color(QPalette::Window));
  EXPECT_EQ(dialog->Window()->font().family(), unowned.Window()->font().family());

  // The component owner frees it, once.
  QPointer<QWidget> window = dialog->Window();
  // QPointer becomes null once the widget is destroyed, which shows that resetting the owner also
  // destroyed the dialog's window.
  owner.reset();
  EXPECT_TRUE(window.isNull());
}

TEST_F(OwnedWindowTest, WithoutAVisibleOwnerTheMainWindowHoldsItOrNone) {
  TForm* main = nullptr;
  // CreateForm sets main, and the ASSERT confirms it became the application's main form.
  Application->CreateForm(main);
  ASSERT_EQ(Application->MainForm(), main);
  auto owned = std::make_unique<TForm>(owner.get());  // the owner stays hidden

  // The tie is chosen at each showing, so the form is hidden between steps: with nothing shown it
  // is untied, once main is shown it goes to main, and once its owner is shown it goes to the
  // owner.
  owned->Show();
  Process();
  EXPECT_EQ(TransientParentOf(*owned), nullptr) << "neither its owner nor the main window is shown";
  EXPECT_EQ(owned->Window()->windowType(), Qt::Window);
  owned->Hide();

  main->Show();
  Process();
  owned->Show();
  Process();
  EXPECT_EQ(TransientParentOf(*owned), main->Window()) << "the main window, shown, holds it";
  EXPECT_EQ(main->Window()->parentWidget(), nullptr) << "the main window is held by none";
  owned->Hide();

  owner->Show();
  Process();
  owned->Show();
  Process();
  EXPECT_EQ(TransientParentOf(*owned), owner->Window()) << "its own owner, once shown, comes first";
  // owned is a local, so it is destroyed before the fixture's owner; main has no other holder and
  // is deleted by hand.
  delete main;
}

TEST_F(OwnedWindowTest, AnOwnerWindowThatGoesFirstLetsItsDialogsGo) {
  TForm* main = nullptr;
  Application->CreateForm(main);
  main->Show();
  Process();
  // Owned by nobody, tied to the main window: the main window goes first.
  auto dialog = std::make_unique<TForm>();
  dialog->SetBounds(area.x() + 20, area.y() + 20, 200, 150);
  dialog->Show();
  Process();
  ASSERT_EQ(TransientParentOf(*dialog), main->Window());

  // Deleting the main window first leaves the dialog untied, still a visible Qt::Window at its old
  // bounds; showing it again finds no main window to tie it to.
  delete main;
  Process();
  ASSERT_NE(dialog->Window(), nullptr) << "the widget lives as long as its form";
  EXPECT_EQ(TransientParentOf(*dialog), nullptr);
  EXPECT_EQ(dialog->Window()->windowType(), Qt::Window);
  EXPECT_TRUE(dialog->Window()->isVisible()) << "a shown dialog stays shown";
  EXPECT_EQ(dialog->Window()->geometry(), QRect(area.x() + 20, area.y() + 20, 200, 150));
  dialog->Hide();
  dialog->Show();
  Process();
  EXPECT_EQ(TransientParentOf(*dialog), nullptr);
  dialog.reset();
}

TEST_F(OwnedWindowTest, CentredOnTheOwnersScreen) {
  owner->Show();
  Process();
  ASSERT_EQ(owner->HomeScreen(), screen);
  // Both positions centre on the work area of the owner's screen and ignore Left = 3 and Top = 4.
  // The odd sizes check integer halving: in a 1280-wide area, a width of 301 gives x = (1280 -
  // 301) / 2 = 489.
  const struct {
    const char* position;
    QSize size;
  } rows[] = {
      {"poScreenCenter", QSize(300, 200)},
      {"poDesktopCenter", QSize(301, 199)},
  };
  for (const auto& r : rows) {
    auto* dialog = new TForm(owner.get());
    // %1, %2 and %3 receive width, height and position name in that order.
    LoadWindowDefinitionText(dialog,
                             QStringLiteral("object D: TForm\n  Left = 3\n  Top = 4\n  Width = %1\n  Height = %2\n"
                                            "  Position = %3\nend\n")
                                 .arg(r.size.width())
                                 .arg(r.size.height())
                                 .arg(QLatin1String(r.position)),
                             QStringLiteral("Test.def"));
    // The home screen comes from the owner before the dialog is shown.
    EXPECT_EQ(dialog->HomeScreen(), screen);
    dialog->Show();
    Process();
    const QPoint expected(area.x() + (area.width() - r.size.width()) / 2,
                          area.y() + (area.height() - r.size.height()) / 2);
    EXPECT_EQ(dialog->Window()->geometry(), QRect(expected, r.size)) << r.position << " " << r.size.width();
    delete dialog;
  }
}

TEST_F(OwnedWindowTest, AWindowPlacedOutOfReachOpensOnItsOwnersScreen) {
  owner->Show();
  Process();
  QRect everything;
  // The union of all screens, so far and huge lie outside every screen, not just the primary one.
  for (QScreen* s : QGuiApplication::screens()) everything |= s->geometry();
  const QRect far(everything.right() + 5000, everything.bottom() + 4000, 300, 220);
  const QRect huge(everything.left() - 9000, everything.top() - 9000, area.width() + 300, area.height() + 200);
  const auto centred = [&](QSize size) {
    // The size is first clamped to the work area, so a rectangle larger than the screen comes out
    // exactly as large as the area.
    size = size.boundedTo(area.size());
    return QRect(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2,
                 size.width(), size.height());
  };
  // Only the huge row reaches the area's size, and the branch below depends on that.
  ASSERT_EQ(centred(huge.size()).size(), area.size());
  const auto record = [](QRect r) {
    // SW_HIDE only sets the bounds, so the dialog is first placed by the Show below; right and
    // bottom are exclusive, x plus width.
    TWindowPlacement p;
    p.showCmd = SW_HIDE;
    p.left = r.x();
    p.top = r.y();
    p.right = r.x() + r.width();
    p.bottom = r.y() + r.height();
    return p;
  };
  const struct {
    const char* name;
    std::function<void(TForm&)> place;
    QRect expected;
  } rows[] = {
      {"a saved placement far off every screen", [&](TForm& f) { SetWindowPlacement(f, record(far)); },
       centred(far.size())},
      {"a saved placement larger than the screen and off it", [&](TForm& f) { SetWindowPlacement(f, record(huge)); },
       centred(huge.size())},
      {"designed off the screen", [&](TForm& f) { f.SetBounds(far.x(), far.y(), far.width(), far.height()); },
       centred(far.size())},
      {"title bar above the screen", [&](TForm& f) { f.SetBounds(area.x() + 40, area.y() - 100, 300, 220); },
       centred(QSize(300, 220))},
      {"on the screen, left alone",
       [&](TForm& f) { SetWindowPlacement(f, record(QRect(area.x() + 7, area.y() + 9, 300, 220))); },
       QRect(area.x() + 7, area.y() + 9, 300, 220)},
  };
  for (const auto& r : rows) {
    auto* dialog = new TForm(owner.get());
    r.place(*dialog);
    dialog->Show();
    Process();
    const QRect shown = dialog->Window()->geometry();
    // For the huge row the exact size depends on the frame, so it is checked against the area less
    // the frame and must already satisfy KeepOnScreen.
    if (r.expected.size() == area.size()) {
      // Larger than the work area: it is shrunk until its frame fits too.
      EXPECT_EQ(shown.size(), area.marginsRemoved(dialog->ExpectedFrame()).size()) << r.name;
      EXPECT_TRUE(area.contains(dialog->Window()->frameGeometry())) << r.name << ": " << shown;
      EXPECT_EQ(KeepOnScreen(shown), shown) << r.name << ": " << shown;
    } else {
      EXPECT_EQ(shown, r.expected) << r.name;
      EXPECT_EQ(dialog->BoundsRect(), r.expected) << r.name;
    }

    // Moved away while hidden, it is brought back at the next showing.
    dialog->Hide();
    // Each dialog is shown a second time, so a row that was left alone is still checked for being
    // brought back after a move.
    dialog->SetBounds(far.x(), far.y(), 250, 180);
    dialog->Show();
    Process();
    EXPECT_EQ(dialog->Window()->geometry(), centred(QSize(250, 180))) << r.name << ", shown again";
    delete dialog;
  }
}

}  // namespace
