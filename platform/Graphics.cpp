/*
 * Turns the program's colour, font and picture values into Qt's and back. Colours are integers
 * holding either a plain colour, with red in the low byte, or, with the top bit set, an index into
 * a fixed system scheme. Fonts keep their height in pixels and convert to points through the
 * screen's pixels per inch and MulDiv. Pictures are decoded from bytes or resources, and prefer a
 * double-size twin on scaled screens.
 */
#include "platform/Graphics.h"

#include "core/Exceptions.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>
#include <map>

namespace {

// The classic desktop scheme, by system colour index.
constexpr unsigned kSystemRgb[] = {
    0xC8C8C8, 0x000000, 0x99B4D1, 0xBFCDDB, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000, 0x000000, 0x000000, 0xB4B4B4,
    0xF4F7FC, 0xABABAB, 0x3399FF, 0xFFFFFF, 0xF0F0F0, 0xA0A0A0, 0x6D6D6D, 0x000000, 0x434E54, 0xFFFFFF, 0x696969,
    0xE3E3E3, 0x000000, 0xFFFFE1, 0x000000, 0x0066CC, 0xB9D1EA, 0xD7E4F2, 0x3399FF, 0xF0F0F0,
};

// Built once, on first use. Keys are lower-cased, so IdentToInt matches names regardless of case.
const std::map<QString, int>& NamedInts() {
  static const std::map<QString, int> table = [] {
    std::map<QString, int> t;
    const char* systemNames[] = {"clScrollBar",
                                 "clBackground",
                                 "clActiveCaption",
                                 "clInactiveCaption",
                                 "clMenu",
                                 "clWindow",
                                 "clWindowFrame",
                                 "clMenuText",
                                 "clWindowText",
                                 "clCaptionText",
                                 "clActiveBorder",
                                 "clInactiveBorder",
                                 "clAppWorkSpace",
                                 "clHighlight",
                                 "clHighlightText",
                                 "clBtnFace",
                                 "clBtnShadow",
                                 "clGrayText",
                                 "clBtnText",
                                 "clInactiveCaptionText",
                                 "clBtnHighlight",
                                 "cl3DDkShadow",
                                 "cl3DLight",
                                 "clInfoText",
                                 "clInfoBk",
                                 nullptr,
                                 "clHotLight",
                                 "clGradientActiveCaption",
                                 "clGradientInactiveCaption",
                                 "clMenuHighlight",
                                 "clMenuBar"};
    // Each system name's position in the list is its system colour index, so the null entry keeps
    // the later names on their indices and is skipped here.
    for (int i = 0; i < static_cast<int>(std::size(systemNames)); ++i)
      if (systemNames[i]) t[QString::fromLatin1(systemNames[i]).toLower()] = SystemColor(i);
    const std::pair<const char*, int> colors[] = {
        {"clBlack", 0x000000},    {"clMaroon", 0x000080},  {"clGreen", 0x008000},
        {"clOlive", 0x008080},    {"clNavy", 0x800000},    {"clPurple", 0x800080},
        {"clTeal", 0x808000},     {"clGray", 0x808080},    {"clSilver", 0xC0C0C0},
        {"clRed", 0x0000FF},      {"clLime", 0x00FF00},    {"clYellow", 0x00FFFF},
        {"clBlue", 0xFF0000},     {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00},
        {"clWhite", 0xFFFFFF},    {"clCream", 0xF0FBFF},   {"clMoneyGreen", 0xC0DCC0},
        {"clSkyBlue", 0xF0CAA6},  {"clMedGray", 0xA4A0A0}, {"clNone", clNone},
        {"clDefault", clDefault}, {"crDefault", 0},        {"crArrow", -2},
        {"crCross", -3},          {"crIBeam", -4},         {"crHourGlass", -11},
        {"crHandPoint", -21},
    };
    // These names go in after the system names; a name present in both lists would take its value
    // from this one.
    for (const auto& [name, value] : colors) t[QString::fromLatin1(name).toLower()] = value;
    return t;
  }();
  return table;
}

}  // namespace

QColor ColorToQColor(TColor color) {
  const auto bits = static_cast<unsigned>(color);
  // The top bit marks a system colour; only the low byte of such a value is read.
  if (bits & 0x80000000u) {
    const unsigned index = bits & 0xFFu;
    // An index past the scheme yields black. The scheme stores red in its high byte, the opposite
    // of plain colours.
    const unsigned rgb = index < std::size(kSystemRgb) ? kSystemRgb[index] : 0;
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
  }
  // A plain colour keeps red in the low byte: 0x123456 gives red 0x56, green 0x34 and blue 0x12.
  return QColor(bits & 0xFF, (bits >> 8) & 0xFF, (bits >> 16) & 0xFF);
}

// This is the inverse of the plain-colour branch. Alpha is dropped, and the result never has the
// system bit set.
TColor QColorToColor(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

std::optional<int> IdentToInt(const QString& ident) {
  const auto& t = NamedInts();
  auto it = t.find(ident.toLower());
  if (it == t.end()) return std::nullopt;
  return it->second;
}

// Falls back to 96 when no GUI application or primary screen exists yet.
int ScreenPixelsPerInch() {
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    if (QScreen* s = app->primaryScreen()) return qRound(s->logicalDotsPerInchY());
  return 96;
}

// Computes in double so that a*b cannot overflow int. It rounds halves away from zero, so
// MulDiv(5,1,2) is 3 and MulDiv(-5,1,2) is -3. A zero divisor gives -1.
int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  const double r = static_cast<double>(a) * b / c;
  return static_cast<int>(r < 0 ? -std::floor(-r + 0.5) : std::floor(r + 0.5));
}

// The resolution is fixed when the font is built; Assign never copies it.
TFont::TFont() : FPixelsPerInch(ScreenPixelsPerInch()) {}

// Every setter returns early on an unchanged value, so OnChange fires only on a real change.
void TFont::Changed() {
  if (OnChange) OnChange();
}

void TFont::SetCharset(int value) {
  if (value == FCharset) return;
  FCharset = value;
  Changed();
}
void TFont::SetColor(TColor value) {
  if (value == FColor) return;
  FColor = value;
  Changed();
}
void TFont::SetHeight(int value) {
  if (value == FHeight) return;
  FHeight = value;
  Changed();
}
void TFont::SetName(const QString& value) {
  // An empty name is ignored, which leaves the current family in place.
  if (value == FName || value.isEmpty()) return;
  FName = value;
  Changed();
}
void TFont::SetOrientation(int value) {
  if (value == FOrientation) return;
  FOrientation = value;
  Changed();
}
void TFont::SetPitch(TFontPitch value) {
  if (value == FPitch) return;
  FPitch = value;
  Changed();
}
// At 96 pixels per inch, a height of -16 gives -MulDiv(-16,72,96) = 12 points. A positive height
// gives a negative size.
int TFont::Size() const { return -MulDiv(FHeight, 72, FPixelsPerInch); }
// SetSize(12) at 96 pixels per inch stores -16. Because it goes through SetHeight, OnChange fires
// only if the pixel height differs.
void TFont::SetSize(int value) { SetHeight(-MulDiv(value, FPixelsPerInch, 72)); }
void TFont::SetStyle(TFontStyles value) {
  if (value == FStyle) return;
  FStyle = value;
  Changed();
}

void TFont::Assign(const TPersistent* source) {
  if (auto f = qobject_cast<const TFont*>(source)) {
    // An equal font changes nothing and does not notify.
    if (Equals(*f)) return;
    FCharset = f->FCharset;
    FColor = f->FColor;
    // The height is kept in pixels; a font from another resolution keeps its size.
    FHeight = f->FPixelsPerInch == FPixelsPerInch ? f->FHeight : -MulDiv(f->Size(), FPixelsPerInch, 72);
    FName = f->FName;
    FOrientation = f->FOrientation;
    FPitch = f->FPitch;
    FStyle = f->FStyle;
    Changed();
    return;
  }
  TPersistent::Assign(source);
}

bool TFont::Equals(const TFont& o) const {
  return FCharset == o.FCharset && FColor == o.FColor && FHeight == o.FHeight && FName == o.FName &&
         FOrientation == o.FOrientation && FPitch == o.FPitch && FStyle == o.FStyle;
}

QFont TFont::ToQFont() const {
  QFont f(FName);
  // A positive height counts the internal leading too; the em is about 4/5 of it.
  f.setPixelSize(std::max(1, FHeight < 0 ? -FHeight : (FHeight * 4 + 2) / 5));
  f.setBold(FStyle.testFlag(fsBold));
  f.setItalic(FStyle.testFlag(fsItalic));
  f.setUnderline(FStyle.testFlag(fsUnderline));
  f.setStrikeOut(FStyle.testFlag(fsStrikeOut));
  // Only fpFixed sets fixed pitch; any other pitch leaves Qt's default.
  if (FPitch == fpFixed) f.setFixedPitch(true);
  return f;
}

void TFont::FromQFont(const QFont& f) {
  FName = f.family();
  // A font set in points is converted at this font's resolution, rounding the point size first.
  // Colour, charset, orientation and pitch are kept, and OnChange always fires.
  if (f.pixelSize() > 0)
    FHeight = -f.pixelSize();
  else
    FHeight = -MulDiv(qRound(f.pointSizeF()), FPixelsPerInch, 72);
  TFontStyles s;
  if (f.bold()) s |= fsBold;
  if (f.italic()) s |= fsItalic;
  if (f.underline()) s |= fsUnderline;
  if (f.strikeOut()) s |= fsStrikeOut;
  FStyle = s;
  Changed();
}

namespace {

QImage DecodePicture(const QByteArray& data, const QString& origin) {
  QImage image;
  // Data opening with these two bytes goes to DecodeJpeg; everything else goes to Qt's format
  // detection.
  if (data.size() >= 2 && static_cast<unsigned char>(data[0]) == 0xFF && static_cast<unsigned char>(data[1]) == 0xD8)
    image = DecodeJpeg(data);
  else
    image = QImage::fromData(data);
  // Empty or undecodable data throws, naming where it came from.
  if (image.isNull()) throw EConvertError(QStringLiteral("%1 is not a picture").arg(origin));
  return image;
}

// "name@2x.png" for "folder/name.png".
QString TwinAtTwiceTheSize(const QString& path) {
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
  // A dot that comes before the last slash belongs to a folder name, so "dir.d/name" becomes
  // "dir.d/name@2x".
  const qsizetype end = dot > slash ? dot : path.size();
  return path.left(end) + QStringLiteral("@2x") + path.mid(end);
}

std::optional<QByteArray> ReadResource(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.readAll();
}

// The scale of the screens the program shows on: 1 on a plain screen, 2 at
// double scale (the largest where screens differ).
qreal ScreenScale() { return qGuiApp ? qGuiApp->devicePixelRatio() : 1.0; }

}  // namespace

// Measured in device-independent pixels, so a 64-pixel twin with ratio 2 reports 32.
int TPicture::Width() const { return qRound(FImage.deviceIndependentSize().width()); }
int TPicture::Height() const { return qRound(FImage.deviceIndependentSize().height()); }

// OnChange fires on every call, even when the image is the same.
void TPicture::SetImage(const QImage& image) {
  FImage = image;
  if (OnChange) OnChange();
}

void TPicture::LoadFromData(const QByteArray& data, const QString& origin) { SetImage(DecodePicture(data, origin)); }

void TPicture::LoadFromResource(const QString& path) { LoadFromResource(path, ScreenScale()); }

void TPicture::LoadFromResource(const QString& path, qreal scale) {
  // At 1.5 the larger twin shrunk looks better than the plain one enlarged.
  if (scale > 1) {
    const QString twin = TwinAtTwiceTheSize(path);
    // A twin that exists but does not decode throws, rather than falling back to the plain
    // picture.
    if (const std::optional<QByteArray> data = ReadResource(twin)) {
      QImage image = DecodePicture(*data, twin);
      // Ratio 2 makes the twin report the plain picture's size, whatever the actual screen scale.
      image.setDevicePixelRatio(2);
      SetImage(image);
      return;
    }
  }
  const std::optional<QByteArray> data = ReadResource(path);
  if (!data) throw EConvertError(QStringLiteral("Picture %1 not found").arg(path));
  SetImage(DecodePicture(*data, path));
}

void TPicture::Clear() { SetImage(QImage()); }

void TPicture::Assign(const TPersistent* source) {
  if (auto p = qobject_cast<const TPicture*>(source)) {
    SetImage(p->FImage);
    return;
  }
  // A null source clears the picture. Sources that are neither a picture nor null go to the base
  // class.
  if (!source) {
    Clear();
    return;
  }
  TPersistent::Assign(source);
}
