// The window placement record: the restored rectangle, the show command, and
// rectangles kept on a screen. Screen sizes come from the running platform.
#include "UiTestSupport.h"
#include "platform/Placement.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

using namespace uitest;

namespace {

class PlacementTest : public UiTest {
protected:
  void SetUp() override {
    screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    form = std::make_unique<TForm>();
    // 50 + 300 and 60 + 200 give the exclusive right 350 and bottom 260 that the next test
    // expects.
    form->SetBounds(50, 60, 300, 200);
  }
  // Right and bottom are x + width and y + height, one past the last pixel, unlike QRect::right(),
  // which is x + width - 1.
  static TWindowPlacement Record(QRect r, int showCmd) {
    TWindowPlacement p;
    p.showCmd = showCmd;
    p.left = r.x();
    p.top = r.y();
    p.right = r.x() + r.width();
    p.bottom = r.y() + r.height();
    return p;
  }
  QScreen* screen = nullptr;
  std::unique_ptr<TForm> form;
};

TEST_F(PlacementTest, NormalRectangleRoundTripsWithExclusiveRightAndBottom) {
  form->Show();
  Process();
  TWindowPlacement p = GetWindowPlacement(*form);
  EXPECT_EQ(p.showCmd, SW_SHOWNORMAL);
  EXPECT_EQ(p.left, 50);
  EXPECT_EQ(p.top, 60);
  EXPECT_EQ(p.right, 350);
  EXPECT_EQ(p.bottom, 260);

  // 70 + 320 = 390 and 80 + 250 = 330 must come back as right and bottom.
  p = Record(QRect(70, 80, 320, 250), SW_SHOWNORMAL);
  // The flags and both positions must come back as they were set, including the negative maximised
  // position.
  p.flags = WPF_SETMINPOSITION;
  p.minPosition = QPoint(3, 4);
  p.maxPosition = QPoint(-8, -8);
  SetWindowPlacement(*form, p);
  Process();
  EXPECT_EQ(form->Window()->geometry(), QRect(70, 80, 320, 250));
  EXPECT_EQ(form->BoundsRect(), QRect(70, 80, 320, 250));
  const TWindowPlacement back = GetWindowPlacement(*form);
  EXPECT_EQ(back.left, 70);
  EXPECT_EQ(back.top, 80);
  EXPECT_EQ(back.right, 390);
  EXPECT_EQ(back.bottom, 330);
  EXPECT_EQ(back.flags, WPF_SETMINPOSITION);
  EXPECT_EQ(back.minPosition, QPoint(3, 4));
  EXPECT_EQ(back.maxPosition, QPoint(-8, -8));
}

TEST_F(PlacementTest, ShowCommandsOfAShownWindow) {
  form->Show();
  Process();
  const QRect normal(60, 70, 310, 210);
  const struct {
    int showCmd;
    TWindowState state;
    bool iconic;
  } rows[] = {
      {SW_SHOWMAXIMIZED, wsMaximized, false}, {SW_SHOWNORMAL, wsNormal, false},
      {SW_SHOWMINIMIZED, wsMinimized, true},  {SW_SHOWNORMAL, wsNormal, false},
      {SW_SHOWMINIMIZED, wsMinimized, true},  {SW_SHOWMAXIMIZED, wsMaximized, false},
      {SW_SHOWNORMAL, wsNormal, false},
  };
  for (const auto& r : rows) {
    SetWindowPlacement(*form, Record(normal, r.showCmd));
    Process();
    EXPECT_EQ(form->WindowState(), r.state) << "show command " << r.showCmd;
    EXPECT_EQ(IsIconic(*form), r.iconic) << "show command " << r.showCmd;
    // A minimised window still counts as visible.
    EXPECT_TRUE(IsWindowVisible(*form)) << "show command " << r.showCmd;
    const TWindowPlacement p = GetWindowPlacement(*form);
    EXPECT_EQ(p.showCmd, r.showCmd);
    // The restored rectangle stays the same in every state, but the live geometry matches it only
    // when the window is normal.
    EXPECT_EQ(QRect(p.left, p.top, p.right - p.left, p.bottom - p.top), normal)
        << "show command " << r.showCmd << ": the restored rectangle is kept";
    if (r.state == wsNormal) {
      EXPECT_EQ(form->Window()->geometry(), normal);
    }
  }
}

TEST_F(PlacementTest, HideCommandLeavesAHiddenWindowHiddenWithItsNewBounds) {
  // The form has never been shown, so SW_HIDE keeps it hidden and not iconic while still applying
  // the new bounds.
  SetWindowPlacement(*form, Record(QRect(20, 30, 280, 190), SW_HIDE));
  Process();
  EXPECT_FALSE(IsWindowVisible(*form));
  EXPECT_FALSE(IsIconic(*form));
  EXPECT_EQ(form->BoundsRect(), QRect(20, 30, 280, 190));
  form->Show();
  Process();
  EXPECT_EQ(form->Window()->geometry(), QRect(20, 30, 280, 190));
}

TEST_F(PlacementTest, MaximisedWindowKeepsItsRestoredRectangle) {
  form->Show();
  Process();
  form->SetWindowState(wsMaximized);
  Process();
  ASSERT_TRUE(form->Window()->isMaximized());
  TWindowPlacement p = GetWindowPlacement(*form);
  EXPECT_EQ(p.showCmd, SW_SHOWMAXIMIZED);
  // The restored rectangle is still the one set in SetUp.
  EXPECT_EQ(QRect(p.left, p.top, p.right - p.left, p.bottom - p.top), QRect(50, 60, 300, 200));

  // A new restored rectangle for a maximised window waits for the restore.
  SetWindowPlacement(*form, Record(QRect(90, 100, 250, 150), SW_SHOWMAXIMIZED));
  Process();
  EXPECT_TRUE(form->Window()->isMaximized());
  p = GetWindowPlacement(*form);
  EXPECT_EQ(QRect(p.left, p.top, p.right - p.left, p.bottom - p.top), QRect(90, 100, 250, 150));
  form->SetWindowState(wsNormal);
  Process();
  EXPECT_EQ(form->Window()->geometry(), QRect(90, 100, 250, 150));
}

TEST_F(PlacementTest, ARectangleWhoseTitleBarNoScreenShowsIsBroughtOntoTheScreen) {
  const QRect area = screen->availableGeometry();
  QRect everything;
  for (QScreen* s : QGuiApplication::screens()) everything |= s->geometry();
  const struct {
    const char* name;
    QRect rect;
    bool moves;
  } rows[] = {
      {"inside", QRect(area.x() + 10, area.y() + 10, 200, 100), false},
      {"partly off the right edge, a grip of the title bar left",
       QRect(everything.right() - TitleBarGrip + 1, area.y() + 10, 400, 100), false},
      {"half the title bar above the top", QRect(area.x() + 10, area.y() - TitleBarHeight / 2, 200, 100), false},
      {"only a sliver of the title bar at the right edge",
       QRect(everything.right() - TitleBarGrip + 2, area.y() + 10, 400, 100), true},
      {"title bar above the top, the body on the screen", QRect(area.x() + 10, everything.top() - 50, 200, 100), true},
      {"off to the right", QRect(everything.right() + 100, area.y() + 10, 200, 100), true},
      {"off to the left and above", QRect(everything.left() - 3000, everything.top() - 3000, 200, 100), true},
      {"off and larger than the screen", QRect(everything.right() + 10, 0, area.width() + 500, area.height() + 500),
       true},
  };
  for (const auto& r : rows) {
    const QRect kept = KeepOnScreen(r.rect);
    if (!r.moves) {
      EXPECT_EQ(kept, r.rect) << r.name;
      continue;
    }
    // A moved rectangle lands inside the work area, shrunk only where it is larger than the area.
    EXPECT_TRUE(area.contains(kept)) << r.name << ": " << kept;
    EXPECT_EQ(kept.width(), std::min(r.rect.width(), area.width())) << r.name;
    EXPECT_EQ(kept.height(), std::min(r.rect.height(), area.height())) << r.name;
  }

  // SetWindowPlacement keeps the bounds on the screen at once, without a Process call or a
  // showing, and keeps the size.
  const QRect lost(everything.right() + 500, everything.bottom() + 500, 300, 200);
  SetWindowPlacement(*form, Record(lost, SW_SHOWNORMAL));
  EXPECT_TRUE(area.contains(form->BoundsRect())) << form->BoundsRect();
  EXPECT_EQ(form->BoundsRect().size(), QSize(300, 200));
}

// A window fits a work area with its frame: shrunk where it is larger, moved just far enough in, and left alone where
// it fits, on the first screen or on one beside it.
TEST(FitInto, ShrinksAndMovesAWindowUntilItsFrameFits) {
  // Frame margins of left 2, top 20, right 2 and bottom 2.
  const QMargins frame(2, 20, 2, 2);
  const struct {
    const char* name;
    QRect area, rect, expected;
  } rows[] = {
      {"fits", QRect(0, 0, 800, 600), QRect(100, 100, 300, 200), QRect(100, 100, 300, 200)},
      {"wider, as the edit dialog at twice the scale", QRect(0, 0, 800, 600), QRect(-10, 15, 820, 569),
       QRect(2, 20, 796, 569)},
      {"taller", QRect(0, 0, 800, 600), QRect(50, 0, 300, 900), QRect(50, 20, 300, 578)},
      {"larger both ways, placed on a larger screen", QRect(0, 0, 800, 600), QRect(300, 200, 1900, 1400),
       QRect(2, 20, 796, 578)},
      {"over the right edge", QRect(0, 0, 800, 600), QRect(700, 100, 300, 200), QRect(498, 100, 300, 200)},
      {"its frame above the top", QRect(0, 0, 800, 600), QRect(100, 5, 300, 200), QRect(100, 20, 300, 200)},
      {"over the bottom", QRect(0, 0, 800, 600), QRect(100, 500, 300, 200), QRect(100, 398, 300, 200)},
      {"a screen to the right", QRect(1600, 30, 800, 570), QRect(1500, 0, 900, 300), QRect(1602, 50, 796, 300)},
      {"as large as the room", QRect(0, 0, 800, 600), QRect(2, 20, 796, 578), QRect(2, 20, 796, 578)},
  };
  for (const auto& r : rows) EXPECT_EQ(FitInto(r.rect, r.area, frame), r.expected) << r.name;
}

}  // namespace
