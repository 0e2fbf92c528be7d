/*
 * Implements panels, bevels, images, splitters and speed buttons on Qt widgets. Most of these
 * controls paint through a DrawnWidget, whose paint and mouse closures read the owning control's
 * fields at the time of each event. Setters therefore store a field and then call update(); the
 * setters whose field changes the client area also call Realign. A splitter drag turns mouse
 * movement into MoveBy steps that resize the neighbour FindControl picks, and fires OnMoved once
 * on release. A speed button wraps a QToolButton and rebuilds its icon, style and focus policy
 * whenever its glyph or text changes.
 */
#include "platform/ExtCtrls.h"

#include "platform/Dispatch.h"
#include "platform/StdCtrls.h"

#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <functional>

namespace {

// A widget whose painting and mouse handling belong to its control.
class DrawnWidget : public QWidget {
public:
  // With no paint closure set, paintEvent draws nothing, so the auto-filled background is all that
  // shows.
  std::function<void(QPainter&)> paint;
  // Each hook runs before the QWidget base handler, and the base handler still runs afterwards.
  std::function<void(QMouseEvent*)> press, move, release;

protected:
  void paintEvent(QPaintEvent*) override {
    if (!paint) return;
    QPainter p(this);
    paint(p);
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (press) press(e);
    QWidget::mousePressEvent(e);
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (move) move(e);
    QWidget::mouseMoveEvent(e);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (release) release(e);
    QWidget::mouseReleaseEvent(e);
  }
};

// Draws `width` nested outlines, each one pixel inside the last. Raised puts the light colour on
// the top and left edges and the dark one on the bottom and right; lowered swaps them. For
// example, width 2 on a 100x50 rect outlines columns 0..99 and then 1..98.
void DrawBevel(QPainter& p, QRect r, bool raised, int width) {
  const QColor light = ColorToQColor(SystemColor(20)), dark = ColorToQColor(SystemColor(16));
  for (int i = 0; i < width; ++i) {
    p.setPen(raised ? light : dark);
    p.drawLine(r.left(), r.top(), r.right(), r.top());
    p.drawLine(r.left(), r.top(), r.left(), r.bottom());
    p.setPen(raised ? dark : light);
    p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    p.drawLine(r.right(), r.top(), r.right(), r.bottom());
    r.adjust(1, 1, -1, -1);
  }
}

}  // namespace

// ---------------------------------------------------------------- TPanel

TPanel::TPanel(TComponent* owner) : TWinControl(owner) {
  auto* w = new DrawnWidget();
  w->setAutoFillBackground(true);
  // Peels the rect from the outside in: outer bevel, then border, then inner bevel. The caption is
  // drawn in what remains after the border, so it can overlap the inner bevel.
  w->paint = [this, w](QPainter& p) {
    QRect r = w->rect();
    if (FBevelOuter != bvNone && FBevelOuter != bvSpace) DrawBevel(p, r, FBevelOuter == bvRaised, FBevelWidth);
    // bvSpace is not drawn but still takes up BevelWidth of room.
    if (FBevelOuter != bvNone) r.adjust(FBevelWidth, FBevelWidth, -FBevelWidth, -FBevelWidth);
    r.adjust(FBorderWidth, FBorderWidth, -FBorderWidth, -FBorderWidth);
    if (FBevelInner != bvNone && FBevelInner != bvSpace) DrawBevel(p, r, FBevelInner == bvRaised, FBevelWidth);
    const QString caption = DisplayCaption();
    if (!caption.isEmpty()) {
      p.setFont(FFont->ToQFont());
      p.setPen(ColorToQColor(FFont->Color()));
      // Any alignment other than left or right justify is centred horizontally, and text is always
      // centred vertically.
      const Qt::Alignment h = FAlignment == taLeftJustify    ? Qt::AlignLeft
                              : FAlignment == taRightJustify ? Qt::AlignRight
                                                             : Qt::AlignHCenter;
      p.drawText(r, static_cast<int>(h | Qt::AlignVCenter), caption);
    }
  };
  FColor = clBtnFace;
  SetWidget(w);
  FClickOnMouseRelease = true;
  SetBounds(0, 0, 185, 41);
}

QString TPanel::DisplayCaption() const { return StripAccelChars(FText); }

void TPanel::SetText(const QString& text) {
  FText = text;
  if (FWidget) FWidget->update();
}

void TPanel::SetAlignment(TAlignment v) {
  FAlignment = v;
  FWidget->update();
}
void TPanel::SetBevelInner(TBevelCut v) {
  FBevelInner = v;
  FWidget->update();
  // The bevel insets change AdjustClientRect's result, so aligned children must be laid out again.
  Realign();
}
void TPanel::SetBevelOuter(TBevelCut v) {
  FBevelOuter = v;
  FWidget->update();
  Realign();
}
void TPanel::SetBevelWidth(int v) {
  // A bevel is at least one pixel wide, and a negative border becomes zero.
  FBevelWidth = std::max(1, v);
  FWidget->update();
  Realign();
}
void TPanel::SetBorderWidth(int v) {
  FBorderWidth = std::max(0, v);
  FWidget->update();
  Realign();
}

// Every bevel that is not bvNone takes room here, bvSpace included. For example, outer raised,
// inner lowered, width 2 and border 3 give an inset of 7, which turns a 185x41 panel into 171x27.
QRect TPanel::AdjustClientRect(QRect rect) const {
  int inset = FBorderWidth;
  if (FBevelOuter != bvNone) inset += FBevelWidth;
  if (FBevelInner != bvNone) inset += FBevelWidth;
  return rect.adjusted(inset, inset, -inset, -inset);
}

// ---------------------------------------------------------------- TBevel

TBevel::TBevel(TComponent* owner) : TControl(owner) {
  auto* w = new DrawnWidget();
  // Clicks pass through to whatever lies beneath the bevel.
  w->setAttribute(Qt::WA_TransparentForMouseEvents);
  w->paint = [this, w](QPainter& p) {
    const QRect r = w->rect();
    const QColor light = ColorToQColor(SystemColor(20)), dark = ColorToQColor(SystemColor(16));
    // Lowered draws the dark line first and the light one just below or to the right of it, for an
    // engraved look; raised reverses the order.
    const QColor first = FStyle == bsLowered ? dark : light, second = FStyle == bsLowered ? light : dark;
    // Each line is two pixels thick, at y and y+1, so the bottom and right lines start one pixel
    // in to keep both pixels inside the rect.
    auto hline = [&](int y) {
      p.setPen(first);
      p.drawLine(r.left(), y, r.right(), y);
      p.setPen(second);
      p.drawLine(r.left(), y + 1, r.right(), y + 1);
    };
    auto vline = [&](int x) {
      p.setPen(first);
      p.drawLine(x, r.top(), x, r.bottom());
      p.setPen(second);
      p.drawLine(x + 1, r.top(), x + 1, r.bottom());
    };
    switch (FShape) {
      case bsBox:
      case bsFrame:
        DrawBevel(p, r, FStyle == bsRaised, 1);
        // A frame adds a second outline of the opposite style one pixel inside the first, giving a
        // double edge.
        if (FShape == bsFrame) DrawBevel(p, r.adjusted(1, 1, -1, -1), FStyle != bsRaised, 1);
        break;
      case bsTopLine: hline(r.top()); break;
      case bsBottomLine: hline(r.bottom() - 1); break;
      case bsLeftLine: vline(r.left()); break;
      case bsRightLine: vline(r.right() - 1); break;
      case bsSpacer: break;
    }
  };
  SetWidget(w);
  SetBounds(0, 0, 50, 50);
}

void TBevel::SetShape(TBevelShape v) {
  FShape = v;
  FWidget->update();
}
void TBevel::SetStyle(TBevelStyle v) {
  FStyle = v;
  FWidget->update();
}

// ---------------------------------------------------------------- TImage

TImage::TImage(TComponent* owner) : TControl(owner), FPicture(std::make_unique<TPicture>()) {
  auto* w = new DrawnWidget();
  w->paint = [this](QPainter& p) {
    if (FPicture->Empty()) return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(DestRect(), FPicture->Image());
  };
  // Any change to the picture, including Assign from SetPicture, repaints the control.
  FPicture->OnChange = [this] { Repaint(); };
  SetWidget(w);
  FClickOnMouseRelease = true;
  SetBounds(0, 0, 105, 105);
}

// The picture keeps its natural size unless Stretch is set, or Proportional is set and the picture
// exceeds the control. Proportional uses the smaller of the two ratios: a 200x100 picture in a
// 105x105 control gets scale 0.525 and becomes 105x52, and centring then puts it at y=26. A
// non-proportional stretch, or a picture with a zero dimension, fills the whole control.
QRect TImage::DestRect() const {
  const int pw = FPicture->Width(), ph = FPicture->Height();
  int w = pw, h = ph;
  if (FStretch || (FProportional && (pw > FWidth || ph > FHeight))) {
    if (FProportional && pw > 0 && ph > 0) {
      const double scale = std::min(static_cast<double>(FWidth) / pw, static_cast<double>(FHeight) / ph);
      w = static_cast<int>(pw * scale);
      h = static_cast<int>(ph * scale);
    } else {
      w = FWidth;
      h = FHeight;
    }
  }
  if (FCenter) return QRect((FWidth - w) / 2, (FHeight - h) / 2, w, h);
  return QRect(0, 0, w, h);
}

void TImage::SetCenter(bool v) {
  FCenter = v;
  Repaint();
}
void TImage::SetPicture(TPicture* p) { FPicture->Assign(p); }
void TImage::SetProportional(bool v) {
  FProportional = v;
  Repaint();
}
void TImage::SetStretch(bool v) {
  FStretch = v;
  Repaint();
}
void TImage::Repaint() {
  if (FWidget) FWidget->update();
}

// ---------------------------------------------------------------- TSplitter

TSplitter::TSplitter(TComponent* owner) : TControl(owner) {
  auto* w = new DrawnWidget();
  w->setAutoFillBackground(true);
  w->setCursor(Qt::SplitHCursor);
  // The three mouse closures copy these pointers, so they share one drag flag and one last
  // position.
  auto dragFrom = std::make_shared<int>(0);
  auto dragging = std::make_shared<bool>(false);
  // Global coordinates don't shift when the splitter itself moves under the cursor. Top and bottom
  // splitters read y; every other alignment reads x.
  auto pos = [this](QMouseEvent* e) {
    const QPoint global = e->globalPosition().toPoint();
    return FAlign == alTop || FAlign == alBottom ? global.y() : global.x();
  };
  w->press = [=](QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    *dragging = true;
    *dragFrom = pos(e);
  };
  w->move = [=, this](QMouseEvent* e) {
    if (!*dragging) return;
    const int now = pos(e);
    const int delta = now - *dragFrom;
    // dragFrom advances on each step, so every delta is incremental and zero steps are skipped.
    if (delta == 0) return;
    *dragFrom = now;
    Dispatch([&] { MoveBy(delta); });
  };
  w->release = [=, this](QMouseEvent*) {
    if (!*dragging) return;
    *dragging = false;
    // OnMoved fires once per left-button drag, on release, not on each move.
    Dispatch([this] { Fire(FOnMoved); });
  };
  SetWidget(w);
  FAlign = alLeft;
  SetBounds(0, 0, 3, 100);
}

// Only visible siblings with the same alignment whose edge meets the splitter's edge qualify, and
// the last such one in ControlList wins. For example, a left splitter at Left 120 matches a
// control at Left 0, Width 120. Alignments other than the four sides find nothing.
TControl* TSplitter::FindControl() const {
  if (!FParent) return nullptr;
  TControl* best = nullptr;
  for (TControl* c : FParent->ControlList()) {
    if (c == this || !c->Visible() || c->Align() != FAlign) continue;
    bool touches = false;
    switch (FAlign) {
      case alLeft: touches = c->Left() + c->Width() == FLeft; break;
      case alRight: touches = c->Left() == FLeft + FWidth; break;
      case alTop: touches = c->Top() + c->Height() == FTop; break;
      case alBottom: touches = c->Top() == FTop + FHeight; break;
      default: break;
    }
    if (touches) best = c;
  }
  return best;
}

void TSplitter::MoveBy(int delta) {
  TControl* c = FindControl();
  if (!c) return;
  const bool horizontal = FAlign == alLeft || FAlign == alRight;
  // A splitter that is not aligned to a side never resizes anything.
  if (!horizontal && FAlign != alTop && FAlign != alBottom) return;
  // The control may grow until what is left between the edge-aligned
  // controls (the client control's room) comes down to MinSize.
  const QRect client = FParent->ClientRect();
  // Only the resized control is excluded, so the splitter's own extent is subtracted too. For
  // example, client width 400, splitter 3 and another left panel 100 give rest 297, so with
  // MinSize 30 the size is clamped to 30..267.
  int rest = horizontal ? client.width() : client.height();
  for (TControl* other : FParent->ControlList()) {
    if (other == c || !other->Visible()) continue;
    const TAlign a = other->Align();
    if (horizontal && (a == alLeft || a == alRight)) rest -= other->Width();
    if (!horizontal && (a == alTop || a == alBottom)) rest -= other->Height();
  }
  const int current = horizontal ? c->Width() : c->Height();
  // Dragging right or down grows a left or top control and shrinks a right or bottom one.
  const int wanted = FAlign == alLeft || FAlign == alTop ? current + delta : current - delta;
  // When rest is below twice MinSize, the max wins and the size is MinSize.
  const int size = std::max(FMinSize, std::min(wanted, rest - FMinSize));
  if (horizontal)
    c->SetWidth(size);
  else
    c->SetHeight(size);
}

// ---------------------------------------------------------------- TSpeedButton

namespace {

// Parented to the button, so the filter is deleted with it. FFlat records that the filter itself
// cleared autoRaise, so focus-out only flattens again a button that was flat before it gained
// focus. The filter returns false, so every event still reaches the button.
class TFocusFrame : public QObject {
public:
  explicit TFocusFrame(QToolButton* button) : QObject(button), FButton(button) { button->installEventFilter(this); }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != FButton) return false;
    if (event->type() == QEvent::FocusIn && FButton->autoRaise()) {
      FFlat = true;
      FButton->setAutoRaise(false);
    } else if (event->type() == QEvent::FocusOut && FFlat) {
      FFlat = false;
      FButton->setAutoRaise(true);
    }
    return false;
  }

private:
  QToolButton* FButton;
  bool FFlat = false;
};

}  // namespace

void FrameWhileFocused(QToolButton* button) { new TFocusFrame(button); }

TSpeedButton::TSpeedButton(TComponent* owner) : TControl(owner), FGlyph(std::make_unique<TPicture>()) {
  FButton = new QToolButton();
  FButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
  FrameWhileFocused(FButton);
  FGlyph->OnChange = [this] { UpdateIcon(); };
  SetWidget(FButton);
  SetBounds(0, 0, 23, 22);
  UpdateIcon();
  // The button is the connection's context, so the connection ends when the button is destroyed.
  QObject::connect(FButton, &QToolButton::clicked, FButton, [this] { Dispatch([this] { Click(); }); });
}

void TSpeedButton::SetFlat(bool v) {
  FFlat = v;
  FButton->setAutoRaise(v);
}

void TSpeedButton::SetGlyph(TPicture* p) { FGlyph->Assign(p); }

void TSpeedButton::SetText(const QString& text) {
  FText = text;
  FButton->setText(text);
  UpdateIcon();
}

void TSpeedButton::UpdateIcon() {
  // A button that shows neither text nor picture is nothing the user can
  // see: Tab passes it by.
  FButton->setFocusPolicy(FGlyph->Empty() && FText.isEmpty() ? Qt::NoFocus : Qt::TabFocus);
  // With no glyph the button shows only its text, and any earlier icon is cleared.
  if (FGlyph->Empty()) {
    FButton->setIcon(QIcon());
    FButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return;
  }
  QImage image = FGlyph->Image();
  // A strip of several glyphs holds the normal look first.
  if (FNumGlyphs > 1) image = image.copy(0, 0, image.width() / FNumGlyphs, image.height());
  FButton->setIcon(QIcon(QPixmap::fromImage(image)));
  // A glyph drawn at twice the size for a scaled screen takes the room of
  // its plain twin.
  FButton->setIconSize(image.deviceIndependentSize().toSize());
  // Text, if present, sits beside the icon; otherwise only the icon shows.
  FButton->setToolButtonStyle(FText.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
}
