// Page controls, the status bar, speed buttons, pictures and context menus.
#include "UiTestSupport.h"

#include <QBuffer>
#include <QContextMenuEvent>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

using namespace uitest;

namespace {

class ExtComControlsTest : public UiTest {};

// Renders a solid red image of the requested size into PNG bytes in memory, so pictures can be
// loaded through LoadFromData without touching files; PngBytes(32, 16) gives a 32 x 16 strip.
QByteArray PngBytes(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// ---------------------------------------------------------------- pages

const char* const kPagesDefinition = R"(object F: TForm
  ClientWidth = 400
  ClientHeight = 300
  object PageControl1: TPageControl
    ActivePage = TabSheet2
    Align = alClient
    OnChange = PagesChange
    object TabSheet1: TTabSheet
      Caption = 'Tra'#382'i'
      object Panel1: TPanel
        Align = alClient
      end
    end
    object TabSheet2: TTabSheet
      Caption = 'Favoriti'
      OnShow = Sheet2Show
      object Panel2: TPanel
        Align = alTop
      end
    end
  end
end)";

// The definition names TabSheet2 as ActivePage, so after loading tab index 1 is current even
// though TabSheet1 comes first, and selecting it while loading must not count as a change.
TEST_F(ExtComControlsTest, PageCaptionsAreTabTextsAndActivePageFromTheDefinitionHolds) {
  int changes = 0, shows = 0;
  // Handlers are bound by the names the definition uses; BuildForm fills the table before the text
  // is read.
  auto form = BuildForm(QString::fromUtf8(kPagesDefinition), [&](THandlerTable& t) {
    handlers.Notify(t, "PagesChange", [&](TObject*) { ++changes; });
    handlers.Notify(t, "Sheet2Show", [&](TObject*) { ++shows; });
  });
  auto* pages = Find<TPageControl>(form.get(), "PageControl1");
  auto* sheet1 = Find<TTabSheet>(form.get(), "TabSheet1");
  auto* sheet2 = Find<TTabSheet>(form.get(), "TabSheet2");
  ASSERT_EQ(pages->PageCount(), 2);
  EXPECT_EQ(pages->Tabs()->tabText(0), QStringLiteral("Tra\u017ei"));
  EXPECT_EQ(pages->Tabs()->tabText(1), QStringLiteral("Favoriti"));
  EXPECT_EQ(sheet1->PageIndex(), 0);
  EXPECT_EQ(sheet2->PageControl(), pages);
  EXPECT_EQ(pages->ActivePage(), sheet2);
  EXPECT_EQ(pages->Tabs()->currentIndex(), 1);
  EXPECT_EQ(changes, 0) << "loading changes no page";

  // Selecting a page by index from code runs OnChange once; TabSheet1 has no OnShow, so shows
  // stays 0.
  pages->SetActivePageIndex(0);
  EXPECT_EQ(pages->ActivePage(), sheet1);
  EXPECT_EQ(changes, 1);
  // Changing the tab bar directly must come back into the page control: ActivePage follows,
  // OnChange runs again and TabSheet2's OnShow runs for the first time.
  pages->Tabs()->setCurrentIndex(1);  // as a click on the tab does
  EXPECT_EQ(pages->ActivePage(), sheet2);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(shows, 1);

  // A sheet's caption and visibility are mirrored on the tab bar at the sheet's index.
  sheet1->SetCaption(QStringLiteral("Pretraga"));
  EXPECT_EQ(pages->Tabs()->tabText(0), QStringLiteral("Pretraga"));
  sheet1->SetTabVisible(false);
  EXPECT_FALSE(pages->Tabs()->isTabVisible(0));
  // With two pages, valid indices are 0 and 1, so index 2 must raise EListError.
  EXPECT_THROW(pages->Pages(2), EListError);
}

// A sheet can be made active before it belongs to the control; the request waits until the sheet
// joins and is honoured then, rather than failing or selecting nothing.
TEST_F(ExtComControlsTest, ActivePageNamedBeforeThePageIsPlacedIsSelectedWhenItArrives) {
  TPageControl pages;
  auto* first = new TTabSheet(&pages);
  first->SetCaption(QStringLiteral("Prva"));
  first->SetPageControl(&pages);
  auto* second = new TTabSheet(&pages);
  second->SetCaption(QStringLiteral("Druga"));
  // Second is not placed yet, so the first placed page stays active.
  pages.SetActivePage(second);
  EXPECT_EQ(pages.ActivePage(), first);
  // Placing the sheet completes the pending request and gives it tab 1 with its caption.
  second->SetPageControl(&pages);
  EXPECT_EQ(pages.ActivePage(), second);
  EXPECT_EQ(pages.Tabs()->tabText(1), QStringLiteral("Druga"));
}

// Sheet contents get their size only when the window is shown and events are processed, not while
// the definition loads.
TEST_F(ExtComControlsTest, ControlsOnAPageFillItOnceTheWindowIsLaidOut) {
  auto form = BuildForm(QString::fromUtf8(kPagesDefinition), [&](THandlerTable& t) {
    handlers.Notify(t, "PagesChange", [](TObject*) {});
    handlers.Notify(t, "Sheet2Show", [](TObject*) {});
  });
  auto* pages = Find<TPageControl>(form.get(), "PageControl1");
  form->Show();
  Process();
  // alClient makes the page control cover the whole 400 x 300 client area.
  EXPECT_EQ(pages->BoundsRect(), QRect(0, 0, 400, 300));
  auto* sheet2 = Find<TTabSheet>(form.get(), "TabSheet2");
  auto* panel2 = Find<TPanel>(form.get(), "Panel2");
  EXPECT_EQ(panel2->Width(), sheet2->Widget()->width());
  // The alTop panel spans its sheet's width, which is the 400-wide control less its frame; more
  // than 300 shows the panel was really laid out.
  EXPECT_GT(panel2->Width(), 300);
  // The first sheet was hidden during the first layout, so switching to it must lay out Panel1,
  // which then fills the sheet exactly.
  pages->SetActivePageIndex(0);
  Process();
  auto* sheet1 = Find<TTabSheet>(form.get(), "TabSheet1");
  auto* panel1 = Find<TPanel>(form.get(), "Panel1");
  EXPECT_EQ(panel1->Widget()->size(), sheet1->Widget()->size());
  EXPECT_EQ(panel1->BoundsRect(), QRect(QPoint(0, 0), sheet1->Widget()->size()));
}

// ---------------------------------------------------------------- status bar

TEST_F(ExtComControlsTest, StatusBarShowsItsSimpleText) {
  auto form = BuildForm(QStringLiteral(R"(object F: TForm
  object StatusBar1: TStatusBar
    SimplePanel = True
    SimpleText = 'Zapisa: 0'
  end
end)"));
  auto* bar = Find<TStatusBar>(form.get(), "StatusBar1");
  // A status bar sits at the bottom without an Align line in the definition.
  EXPECT_EQ(bar->Align(), alBottom);
  // The simple text is shown by a QLabel inside the bar's widget.
  auto* label = bar->Widget()->findChild<QLabel*>();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), QStringLiteral("Zapisa: 0"));
  bar->SetSimpleText(QStringLiteral("Zapisa: 12"));
  EXPECT_EQ(bar->SimpleText(), QStringLiteral("Zapisa: 12"));
  EXPECT_EQ(label->text(), QStringLiteral("Zapisa: 12"));
}

// ---------------------------------------------------------------- speed button

TEST_F(ExtComControlsTest, SpeedButtonHintIsATooltipOnlyWithShowHint) {
  // Each row puts its property lines into the definition; the order of Hint and ShowHint must not
  // change the result, and Hint is kept even when no tooltip is shown.
  struct {
    const char* name;
    const char* properties;
    QString tooltip;
  } const rows[] = {
      {"hint without ShowHint", "Hint = 'Novi unos'", QString()},
      {"hint then ShowHint", "Hint = 'Novi unos'\n    ShowHint = True", QStringLiteral("Novi unos")},
      {"ShowHint then hint", "ShowHint = True\n    Hint = 'Novi unos'", QStringLiteral("Novi unos")},
      {"ShowHint turned off", "Hint = 'Novi unos'\n    ShowHint = False", QString()},
  };
  for (const auto& r : rows) {
    auto form = BuildForm(QStringLiteral("object F: TForm\n  object SpeedButton1: TSpeedButton\n    %1\n  end\nend\n")
                              .arg(QLatin1String(r.properties)));
    auto* button = Find<TSpeedButton>(form.get(), "SpeedButton1");
    EXPECT_EQ(button->Widget()->toolTip(), r.tooltip) << r.name;
    EXPECT_EQ(button->Hint(), QStringLiteral("Novi unos")) << r.name;
  }
  // From code, changing the hint while ShowHint is on updates the tooltip at once, and turning
  // ShowHint off clears the tooltip.
  TSpeedButton button;
  button.SetHint(QStringLiteral("a"));
  button.SetShowHint(true);
  button.SetHint(QStringLiteral("b"));
  EXPECT_EQ(button.Widget()->toolTip(), QStringLiteral("b"));
  button.SetShowHint(false);
  EXPECT_EQ(button.Widget()->toolTip(), QString());
}

// Flat maps to the tool button's autoRaise, a glyph becomes an icon-only picture, and NumGlyphs
// splits a strip into equal glyphs.
TEST_F(ExtComControlsTest, SpeedButtonGlyphFlatAndClick) {
  int clicks = 0;
  TSpeedButton button;
  auto* tool = static_cast<QToolButton*>(button.Widget());
  button.SetOnClick(TNotifyEvent{[&](TObject*) { ++clicks; }, QStringLiteral("SpeedButton1Click")});
  button.SetFlat(true);
  EXPECT_TRUE(tool->autoRaise());
  button.SetFlat(false);
  EXPECT_FALSE(tool->autoRaise());

  TPicture glyph;
  glyph.LoadFromData(PngBytes(16, 16), QStringLiteral("glyph"));
  button.SetGlyph(&glyph);
  EXPECT_FALSE(tool->icon().isNull());
  EXPECT_EQ(tool->iconSize(), QSize(16, 16));
  EXPECT_EQ(tool->toolButtonStyle(), Qt::ToolButtonIconOnly);

  TSpeedButton strip;
  // Two glyphs in a 32 x 16 strip give each glyph 32 / 2 = 16 pixels of width, so the icon is 16 x
  // 16.
  strip.SetNumGlyphs(2);
  TPicture two;
  two.LoadFromData(PngBytes(32, 16), QStringLiteral("strip"));
  strip.SetGlyph(&two);
  EXPECT_EQ(static_cast<QToolButton*>(strip.Widget())->iconSize(), QSize(16, 16)) << "the first of two glyphs";

  // The click is counted only after the flat and glyph changes, so they must leave the OnClick
  // binding in place.
  ClickWidget(tool);
  EXPECT_EQ(clicks, 1);
}

// On a screen scaled by 2 a picture comes from its twin drawn at twice the
// size: a speed button keeps the plain glyph's room and shows the twin's
// pixels, the first of a strip's glyphs included; an image control places
// the twin where the plain picture would stand.
TEST_F(ExtComControlsTest, PicturesTwiceAsLargeTakeThePlainPicturesRoom) {
  // Both files sit in one temporary folder so the loader can find the @2x twin next to the plain
  // file.
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  auto write = [&](const QString& name, const QImage& image) { ASSERT_TRUE(image.save(folder.filePath(name), "PNG")); };
  // A strip of two glyphs, green then blue; the twin is 64 x 32.
  auto strip = [](int scale) {
    QImage image(32 * scale, 16 * scale, QImage::Format_RGB32);
    image.fill(Qt::blue);
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width() / 2; ++x) image.setPixel(x, y, qRgb(0, 255, 0));
    return image;
  };
  write(QStringLiteral("strip.png"), strip(1));
  write(QStringLiteral("strip@2x.png"), strip(2));

  struct {
    qreal scale;
    QSize pixels;  // of the icon the button shows
  } const rows[] = {{1, {16, 16}}, {2, {32, 32}}, {1.5, {32, 32}}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.scale);
    TPicture glyph;
    glyph.LoadFromResource(folder.filePath(QStringLiteral("strip.png")), r.scale);
    // Width and Height report the plain picture's size whichever file supplied the pixels.
    EXPECT_EQ(QSize(glyph.Width(), glyph.Height()), QSize(32, 16));
    TSpeedButton button;
    button.SetNumGlyphs(2);
    button.SetGlyph(&glyph);
    auto* tool = static_cast<QToolButton*>(button.Widget());
    // The icon keeps the plain glyph's 16 x 16 room at every scale.
    EXPECT_EQ(tool->iconSize(), QSize(16, 16));
    // The device pixel ratio asked for is pixels / 16, for example 32 / 16 = 2, so the pixmap
    // holds the icon's real pixels.
    const QImage shown = tool->icon().pixmap(QSize(16, 16), r.pixels.width() / 16.0).toImage();
    EXPECT_EQ(shown.size(), r.pixels);
    // The bottom-right pixel of the first glyph lies in the green half, which shows the twin was
    // cut at its own half (32 of 64), not at 16.
    EXPECT_EQ(shown.pixel(shown.width() - 1, shown.height() - 1), qRgb(0, 255, 0)) << "the first glyph of the strip";

    TImage image;
    image.SetBounds(0, 0, 100, 100);
    image.Picture()->Assign(&glyph);
    image.SetCenter(true);
    // Centring uses the plain 32 x 16 size: (100 - 32) / 2 = 34 and (100 - 16) / 2 = 42.
    EXPECT_EQ(image.DestRect(), QRect(34, 42, 32, 16));
  }
}

// ---------------------------------------------------------------- image

struct ImageCase {
  const char* name;
  QSize picture;
  bool stretch, center, proportional;
  QRect dest;  // in a 100 x 100 image control
};

// Centred 40 x 20 gives (30, 40). In proportion the factor is min(100/40, 100/20) = 2.5, giving
// 100 x 50, centred at y = 25. Proportional alone only shrinks: 200 x 400 takes min(0.5, 0.25) =
// 0.25 to give 50 x 100 at x = 25. Centring an oversized picture gives a negative origin, (100 -
// 200) / 2 = -50.
TEST_F(ExtComControlsTest, ImageDestRectFollowsStretchCenterAndProportional) {
  const ImageCase cases[] = {
      {"as it is", {40, 20}, false, false, false, QRect(0, 0, 40, 20)},
      {"centred", {40, 20}, false, true, false, QRect(30, 40, 40, 20)},
      {"stretched", {40, 20}, true, false, false, QRect(0, 0, 100, 100)},
      {"stretched and centred", {40, 20}, true, true, false, QRect(0, 0, 100, 100)},
      {"stretched in proportion", {40, 20}, true, false, true, QRect(0, 0, 100, 50)},
      {"stretched in proportion, centred", {40, 20}, true, true, true, QRect(0, 25, 100, 50)},
      {"proportional keeps a small picture", {40, 20}, false, false, true, QRect(0, 0, 40, 20)},
      {"proportional shrinks a large picture", {200, 400}, false, true, true, QRect(25, 0, 50, 100)},
      {"larger than the control, centred", {200, 100}, false, true, false, QRect(-50, 0, 200, 100)},
  };
  for (const ImageCase& c : cases) {
    TImage image;
    image.SetBounds(0, 0, 100, 100);
    image.Picture()->LoadFromData(PngBytes(c.picture.width(), c.picture.height()), QStringLiteral("picture"));
    image.SetStretch(c.stretch);
    image.SetCenter(c.center);
    image.SetProportional(c.proportional);
    EXPECT_EQ(image.DestRect(), c.dest) << c.name;
  }
}

// ---------------------------------------------------------------- popup menus

TEST_F(ExtComControlsTest, ContextMenuOfAControlOpensItsPopupMenu) {
  // Each class must route a context menu to its PopupMenu the same way, whatever Qt widget it
  // wraps.
  for (const char* className : {"TEdit", "TMemo", "TPanel", "TLabel"}) {
    int popups = 0;
    auto form =
        BuildForm(QStringLiteral(R"(object F: TForm
  object X: %1
    PopupMenu = PopupMenu1
  end
  object PopupMenu1: TPopupMenu
    OnPopup = PopupMenu1Popup
    object Copy1: TMenuItem
      Caption = 'Kopiraj'
    end
  end
end)")
                      .arg(QLatin1String(className)),
                  [&](THandlerTable& t) { handlers.Notify(t, "PopupMenu1Popup", [&](TObject*) { ++popups; }); });
    auto* x = Find<TControl>(form.get(), "X");
    auto* popup = Find<TPopupMenu>(form.get(), "PopupMenu1");
    // The PopupMenu line names a component declared after the control and is still resolved.
    ASSERT_EQ(x->PopupMenu(), popup) << className;
    form->Show();
    Process();
    // A memo's text area is the widget the mouse reaches.
    QWidget* target = x->Widget();
    if (auto* editor = qobject_cast<QPlainTextEdit*>(target)) target = editor->viewport();
    // The event is placed 2 pixels inside the target, with the matching global position for the
    // menu.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), target->mapToGlobal(QPoint(2, 2)));
    // sendEvent is handled at once, so OnPopup has already run on the next line.
    QCoreApplication::sendEvent(target, &event);
    EXPECT_EQ(popups, 1) << className;
    QMenu* menu = popup->Items()->SubMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible()) << className;
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Kopiraj"));
    // The menu is hidden so it does not stay open when the form is destroyed.
    menu->hide();

    // Deleting the menu must clear the control's reference; the second event must open nothing and
    // must not run OnPopup.
    delete popup;
    EXPECT_EQ(x->PopupMenu(), nullptr) << className << ": a destroyed menu is forgotten";
    QCoreApplication::sendEvent(target, &event);
    EXPECT_EQ(popups, 1) << className;
  }
}

}  // namespace
