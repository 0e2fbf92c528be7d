// Fonts (size and height), colours, the JPEG decoder and pictures.
#include "QtPrinters.h"
#include "core/Exceptions.h"
#include "platform/Graphics.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <random>

namespace {

// A 4x3 JPEG, every pixel (0,128,192).
const unsigned char kJpeg[] = {
    0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01,
    0x00, 0x00, 0xFF, 0xDB, 0x00, 0x43, 0x00, 0x02, 0x01, 0x01, 0x01, 0x01, 0x01, 0x02, 0x01, 0x01, 0x01, 0x02,
    0x02, 0x02, 0x02, 0x02, 0x04, 0x03, 0x02, 0x02, 0x02, 0x02, 0x05, 0x04, 0x04, 0x03, 0x04, 0x06, 0x05, 0x06,
    0x06, 0x06, 0x05, 0x06, 0x06, 0x06, 0x07, 0x09, 0x08, 0x06, 0x07, 0x09, 0x07, 0x06, 0x06, 0x08, 0x0B, 0x08,
    0x09, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x06, 0x08, 0x0B, 0x0C, 0x0B, 0x0A, 0x0C, 0x09, 0x0A, 0x0A, 0x0A, 0xFF,
    0xDB, 0x00, 0x43, 0x01, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x05, 0x03, 0x03, 0x05, 0x0A, 0x07, 0x06, 0x07,
    0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A,
    0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A,
    0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0xFF, 0xC0, 0x00, 0x11,
    0x08, 0x00, 0x03, 0x00, 0x04, 0x03, 0x01, 0x11, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01, 0xFF, 0xC4, 0x00,
    0x14, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x07, 0xFF, 0xC4, 0x00, 0x14, 0x10, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xC4, 0x00, 0x15, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x09, 0xFF, 0xC4, 0x00, 0x14, 0x11, 0x01, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xDA, 0x00, 0x0C,
    0x03, 0x01, 0x00, 0x02, 0x11, 0x03, 0x11, 0x00, 0x3F, 0x00, 0x03, 0x36, 0x13, 0xAD, 0xFF, 0xD9,
};

// Copies the byte table into a QByteArray, so each caller gets its own buffer that it may cut or
// damage.
QByteArray Jpeg() { return QByteArray(reinterpret_cast<const char*>(kJpeg), sizeof kJpeg); }

// Encodes a 5x2 image of one colour as PNG in memory. Because PNG is lossless, callers can compare
// its pixels with zero tolerance.
QByteArray Png(const QColor& color) {
  QImage image(5, 2, QImage::Format_RGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(image.save(&buffer, "PNG"));
  return bytes;
}

// Compares each colour channel within a tolerance, since JPEG decoding is lossy.
void ExpectClose(QRgb pixel, int r, int g, int b, int tolerance) {
  EXPECT_NEAR(qRed(pixel), r, tolerance);
  EXPECT_NEAR(qGreen(pixel), g, tolerance);
  EXPECT_NEAR(qBlue(pixel), b, tolerance);
}

}  // namespace

TEST(Font, SizeAndHeightAreTiedThroughPixelsPerInch) {
  struct Row {
    int ppi;
    int size;
    int height;
  };
  // Each row is consistent with height = -(size * ppi / 72), rounded to the nearest integer. For
  // example, 10 * 96 / 72 = 13.3 gives -13, and 10 * 120 / 72 = 16.7 gives -17. Going the other
  // way, 13 * 72 / 96 = 9.75 rounds back to size 10.
  const Row heightToSize[] = {{96, 10, -13}, {96, 8, -11}, {96, 12, -16}, {96, 9, -12}, {120, 10, -17}, {72, 10, -10}};
  for (const Row& row : heightToSize) {
    SCOPED_TRACE(testing::Message() << row.ppi << " ppi, size " << row.size);
    TFont font;
    font.SetPixelsPerInch(row.ppi);
    font.SetHeight(row.height);
    EXPECT_EQ(font.Size(), row.size);
    // Moving the height away first makes the next check prove that SetSize recomputes the height,
    // rather than finding it already equal.
    font.SetHeight(-1);
    font.SetSize(row.size);
    EXPECT_EQ(font.Height(), row.height);
  }
  TFont font;
  font.SetPixelsPerInch(96);
  font.SetHeight(-13);
  EXPECT_EQ(font.Size(), 10);
  font.SetSize(8);
  EXPECT_EQ(font.Height(), -11);
  // -1.5 rounds to -2 and 1.5 to 2, while 10 * 96 / 72 = 13.3 rounds to 13.
  EXPECT_EQ(MulDiv(-3, 1, 2), -2);  // halves away from zero
  EXPECT_EQ(MulDiv(3, 1, 2), 2);
  EXPECT_EQ(MulDiv(10, 96, 72), 13);
}

TEST(Font, ChangeIsToldOncePerChange) {
  TFont font;
  font.SetPixelsPerInch(96);
  int changes = 0;
  font.OnChange = [&] { ++changes; };
  font.SetName(QStringLiteral("Arial"));
  font.SetSize(14);
  // At 96 ppi, size 14 gives 14 * 96 / 72 = 18.7, that is, height -19. Setting -20 is therefore a
  // real change and counts as the eighth.
  font.SetHeight(-20);
  font.SetColor(clInfoBk);
  font.SetStyle(fsBold | fsItalic);
  font.SetCharset(238);
  font.SetPitch(fpFixed);
  font.SetOrientation(900);
  EXPECT_EQ(changes, 8);
  // The same value again is no change.
  font.SetName(QStringLiteral("Arial"));
  font.SetHeight(-20);
  font.SetStyle(fsBold | fsItalic);
  font.SetColor(clInfoBk);
  EXPECT_EQ(changes, 8);
}

TEST(Font, AssignCopiesEveryProperty) {
  TFont source;
  source.SetPixelsPerInch(96);
  source.SetName(QStringLiteral("Courier New"));
  source.SetHeight(-16);
  source.SetColor(0x00C08000);
  source.SetStyle(fsUnderline | fsStrikeOut);
  source.SetCharset(238);
  source.SetPitch(fpVariable);
  source.SetOrientation(450);

  TFont target;
  target.SetPixelsPerInch(96);
  int changes = 0;
  target.OnChange = [&] { ++changes; };
  target.Assign(&source);
  // Copying all eight properties fires OnChange only once.
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(target.Equals(source));
  EXPECT_EQ(target.Name(), QStringLiteral("Courier New"));
  EXPECT_EQ(target.Height(), -16);
  // Height -16 at 96 ppi gives 16 * 72 / 96 = 12.
  EXPECT_EQ(target.Size(), 12);
  EXPECT_EQ(target.Color(), 0x00C08000);
  EXPECT_EQ(target.Style(), TFontStyles(fsUnderline | fsStrikeOut));
  EXPECT_EQ(target.Charset(), 238);
  EXPECT_EQ(target.Pitch(), fpVariable);
  EXPECT_EQ(target.Orientation(), 450);
  target.Assign(&source);  // nothing new
  EXPECT_EQ(changes, 1);

  // From another resolution the size is what stays.
  TFont large;
  large.SetPixelsPerInch(120);
  large.Assign(&source);
  EXPECT_EQ(large.Size(), 12);
  // At 120 ppi, size 12 becomes 12 * 120 / 72 = 20, so the height is -20 instead of the source's
  // -16.
  EXPECT_EQ(large.Height(), -20);

  TPicture picture;
  // A font cannot be assigned from a picture, and the attempt raises EConvertError.
  EXPECT_THROW(target.Assign(&picture), EConvertError);
}

TEST(Colors, ColorsMapToRgb) {
  struct Row {
    TColor color;
    int r, g, b;
  };
  const Row rows[] = {
      {12615680, 0, 128, 192},                                  // 0x00C08000, blue-green-red
      {0x000000FF, 255, 0, 0},                                  // clRed
      {clWhite, 255, 255, 255},  {-2147483624, 255, 255, 225},  // clInfoBk, the info background
      {-2147483640, 0, 0, 0},                                   // clWindowText
      {clWindow, 255, 255, 255}, {clInfoText, 0, 0, 0},
  };
  // For plain colours the lowest byte is red, the next green and the next blue. The negative
  // values are expected to resolve to fixed RGB values.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.color);
    const QColor c = ColorToQColor(row.color);
    EXPECT_EQ(c.red(), row.r);
    EXPECT_EQ(c.green(), row.g);
    EXPECT_EQ(c.blue(), row.b);
  }
  EXPECT_EQ(clInfoBk, -2147483624);
  EXPECT_EQ(clWindowText, -2147483640);
  // The reverse mapping packs (0,128,192) back into the same integer as the first row.
  EXPECT_EQ(QColorToColor(QColor(0, 128, 192)), 12615680);
}

TEST(Colors, IdentifiersGiveTheirValuesIgnoringCase) {
  struct Row {
    const char* ident;
    std::optional<int> value;
  };
  const Row rows[] = {
      {"clInfoBk", -2147483624}, {"CLINFOBK", -2147483624}, {"clinfobk", -2147483624}, {"clWindowText", -2147483640},
      {"clBtnFace", clBtnFace},  {"clRed", 0x0000FF},       {"clBlue", 0xFF0000},      {"clCream", 0xF0FBFF},
      {"clNone", clNone},        {"crHandPoint", -21},      {"clNope", std::nullopt},  {"", std::nullopt},
      {"InfoBk", std::nullopt},
  };
  // Names match regardless of case. Unknown names, the empty string and a name without its prefix
  // all give nullopt, and cursor names such as crHandPoint resolve too.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.ident);
    EXPECT_EQ(IdentToInt(QString::fromLatin1(row.ident)), row.value);
  }
}

TEST(Jpeg, DecodesATinyPicture) {
  const QImage image = DecodeJpeg(Jpeg());
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.width(), 4);
  EXPECT_EQ(image.height(), 3);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
      // The tolerance of 4 allows for lossy decoding of the flat colour.
      ExpectClose(image.pixel(x, y), 0, 128, 192, 4);
    }
}

TEST(Jpeg, TruncatedDataRaisesConvertError) {
  const QByteArray full = Jpeg();
  // Every proper prefix, from zero bytes up to one byte short of the whole, must fail with
  // EConvertError rather than yield a partial image.
  for (qsizetype length = 0; length < full.size(); ++length) {
    SCOPED_TRACE(testing::Message() << "first " << length << " bytes");
    EXPECT_THROW(DecodeJpeg(full.left(length)), EConvertError);
  }
}

TEST(Jpeg, GarbageRaisesConvertError) {
  // A fixed seed makes the noise the same on every run, so a failure can be reproduced.
  std::mt19937 random(7);
  QByteArray noise(600, Qt::Uninitialized);
  for (char& c : noise) c = static_cast<char>(random() & 0xFF);
  // The start-of-image marker in front of the noise gets it past a signature check and into the
  // decoder's marker parsing.
  QByteArray afterMarker = QByteArray("\xFF\xD8", 2) + noise;
  // The frame header at byte 158: marker, length, precision, height, width.
  QByteArray noWidth = Jpeg();
  // Counting from the frame marker at 158 (marker 2 bytes, length 2, precision 1, height 2), byte
  // 162 is the precision and bytes 165–166 are the width.
  noWidth[165] = noWidth[166] = 0;
  QByteArray damagedFrame = Jpeg();
  damagedFrame[162] = 0;  // precision
  // The last row is a start-of-image marker followed at once by end-of-image, a stream with no
  // frame.
  const QByteArray rows[] = {noise,   afterMarker,  QByteArray("not a picture"),
                             noWidth, damagedFrame, QByteArray("\xFF\xD8\xFF\xD9", 4)};
  int index = 0;
  for (const QByteArray& data : rows) {
    SCOPED_TRACE(testing::Message() << "row " << index++);
    EXPECT_THROW(DecodeJpeg(data), EConvertError);
  }
}

TEST(Picture, LoadsJpegAndPngData) {
  TPicture picture;
  int changes = 0;
  picture.OnChange = [&] { ++changes; };
  // The decoder is picked from the data; the name is used for the error message checked below.
  picture.LoadFromData(Jpeg(), QStringLiteral("tiny.jpg"));
  EXPECT_EQ(picture.Width(), 4);
  EXPECT_EQ(picture.Height(), 3);
  ExpectClose(picture.Image().pixel(1, 1), 0, 128, 192, 4);

  picture.LoadFromData(Png(QColor(10, 200, 30)), QStringLiteral("tiny.png"));
  EXPECT_EQ(picture.Width(), 5);
  EXPECT_EQ(picture.Height(), 2);
  ExpectClose(picture.Image().pixel(4, 1), 10, 200, 30, 0);
  // One change per successful load. The failing loads below must also leave the picture as it was.
  EXPECT_EQ(changes, 2);

  try {
    picture.LoadFromData(QByteArray("nothing"), QStringLiteral("junk.bin"));
    FAIL() << "junk must not load";
  } catch (const EConvertError& e) {
    // The error text must name the file so that the user can tell which load failed.
    EXPECT_TRUE(e.Message().contains(QLatin1String("junk.bin"))) << e.Message().toStdString();
  }
  EXPECT_THROW(picture.LoadFromData(Jpeg().left(200), QStringLiteral("cut.jpg")), EConvertError);
  EXPECT_THROW(picture.LoadFromData(QByteArray(), QStringLiteral("empty")), EConvertError);
  EXPECT_EQ(picture.Width(), 5);  // a failed load keeps the picture
  EXPECT_THROW(picture.LoadFromResource(QStringLiteral(":/no/such/picture.png")), EConvertError);

  TPicture copy;
  copy.Assign(&picture);
  EXPECT_EQ(copy.Image(), picture.Image());
  // Assigning from nullptr empties the copy instead of failing.
  copy.Assign(nullptr);
  EXPECT_TRUE(copy.Empty());
}
