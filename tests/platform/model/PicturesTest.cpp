// The pictures compiled into the program: each one loads through TPicture at
// the size its control expects, those drawn twice come at twice the size for
// a scaled screen, and the banner keeps the header's texts readable.
#include "platform/Graphics.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace {

enum class Corners { Transparent, Opaque };

// A picture shown on a control has a twin drawn at twice the size
// ("name@2x.png"); the program's icon comes at many sizes instead.
enum class Twin { Drawn, None };

struct Expected {
  const char* file;
  int width;
  int height;
  Corners corners;
  Twin twin;
};

const Expected kPictures[] = {
    {"banner.jpg", 533, 65, Corners::Opaque, Twin::Drawn},
    {"glyph-mark.png", 25, 25, Corners::Transparent, Twin::Drawn},
    {"glyph-delete.png", 25, 25, Corners::Transparent, Twin::Drawn},
    {"glyph-rename.png", 25, 25, Corners::Transparent, Twin::Drawn},
    {"glyph-unmark.png", 25, 25, Corners::Transparent, Twin::Drawn},
    {"flag-montenegro.png", 29, 12, Corners::Opaque, Twin::Drawn},
    {"flag-united-kingdom.png", 29, 12, Corners::Opaque, Twin::Drawn},
    {"icon-16.png", 16, 16, Corners::Transparent, Twin::None},
    {"icon-24.png", 24, 24, Corners::Transparent, Twin::None},
    {"icon-32.png", 32, 32, Corners::Transparent, Twin::None},
    {"icon-48.png", 48, 48, Corners::Transparent, Twin::None},
    {"icon-64.png", 64, 64, Corners::Transparent, Twin::None},
    {"icon-128.png", 128, 128, Corners::Transparent, Twin::None},
    {"icon-256.png", 256, 256, Corners::Transparent, Twin::None},
};

QString ResourcePath(const char* file) { return QStringLiteral(":/pictures/") + QLatin1String(file); }

QString TwinName(const char* file) {
  const QString name = QLatin1String(file);
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return name.left(dot) + QStringLiteral("@2x") + name.mid(dot);
}

// The mean difference of two pictures of one size, over the four channels
// of every pixel, in steps of 255.
double MeanDifference(const QImage& a, const QImage& b) {
  const QImage x = a.convertToFormat(QImage::Format_ARGB32), y = b.convertToFormat(QImage::Format_ARGB32);
  double sum = 0;
  for (int row = 0; row < x.height(); ++row)
    for (int col = 0; col < x.width(); ++col) {
      const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) +
             std::abs(qAlpha(p) - qAlpha(q));
    }
  return sum / (4.0 * x.width() * x.height());
}

// Relative luminance of an sRGB colour, and the contrast ratio of two.
double Luminance(QRgb c) {
  auto channel = [](int v) {
    const double s = v / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}
double Contrast(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

}  // namespace

TEST(Pictures, EachLoadsAtItsSizeWithItsCorners) {
  for (const Expected& e : kPictures) {
    SCOPED_TRACE(e.file);
    TPicture picture;
    ASSERT_NO_THROW(picture.LoadFromResource(ResourcePath(e.file), 1));
    EXPECT_EQ(picture.Image().devicePixelRatio(), 1.0);
    EXPECT_EQ(picture.Width(), e.width);
    EXPECT_EQ(picture.Height(), e.height);
    const QImage& image = picture.Image();
    const int alpha = e.corners == Corners::Transparent ? 0 : 255;
    for (QPoint corner :
         {QPoint(0, 0), QPoint(e.width - 1, 0), QPoint(0, e.height - 1), QPoint(e.width - 1, e.height - 1)})
      EXPECT_EQ(qAlpha(image.pixel(corner)), alpha) << "corner " << corner.x() << "," << corner.y();
  }
}

// At double scale (and at 1.5, where the larger picture shrunk looks better
// than the plain one enlarged) a picture comes from its twin: twice the
// pixels, the same size for its control, the same corners, and the same
// picture, so that shrunk to the plain size it differs from the plain one
// only by the finer drawing of its edges.
TEST(Pictures, TwinsAtTwiceTheSizeComeOnScaledScreens) {
  for (const Expected& e : kPictures) {
    SCOPED_TRACE(e.file);
    TPicture plain, scaled;
    ASSERT_NO_THROW(plain.LoadFromResource(ResourcePath(e.file), 1));
    for (qreal scale : {1.5, 2.0}) {
      ASSERT_NO_THROW(scaled.LoadFromResource(ResourcePath(e.file), scale));
      EXPECT_EQ(QSize(scaled.Width(), scaled.Height()), QSize(e.width, e.height)) << scale;
    }
    const QImage& image = scaled.Image();
    if (e.twin == Twin::None) {
      EXPECT_EQ(image, plain.Image()) << "no twin: the plain picture";
      continue;
    }
    EXPECT_EQ(image.devicePixelRatio(), 2.0);
    ASSERT_EQ(image.size(), QSize(2 * e.width, 2 * e.height));
    const int alpha = e.corners == Corners::Transparent ? 0 : 255;
    for (QPoint corner : {QPoint(0, 0), QPoint(image.width() - 1, image.height() - 1)})
      EXPECT_EQ(qAlpha(image.pixel(corner)), alpha) << "corner " << corner.x() << "," << corner.y();
    QImage shrunk = image.scaled(e.width, e.height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    EXPECT_LT(MeanDifference(shrunk, plain.Image()), 12.0);
  }
}

TEST(Pictures, ResourceFolderHoldsExactlyTheListedPictures) {
  std::set<QString> expected, found;
  for (const Expected& e : kPictures) {
    expected.insert(QLatin1String(e.file));
    if (e.twin == Twin::Drawn) expected.insert(TwinName(e.file));
  }
  for (const QString& name : QDir(QStringLiteral(":/pictures")).entryList(QDir::Files)) found.insert(name);
  EXPECT_EQ(found, expected);
}

// The banner is a plain baseline JPEG that libjpeg reads by itself, and
// wherever a text can stand it stays dark enough for the yellow texts and
// light enough for the black labels: 3.5:1 at least, near what the plain
// header colour gives (4.0 for yellow, 4.8 for black).
TEST(Pictures, BannerDecodesThroughLibjpegAndKeepsTextReadable) {
  for (int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    QFile file(ResourcePath(scale == 1 ? "banner.jpg" : "banner@2x.jpg"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QImage banner = DecodeJpeg(file.readAll());
    ASSERT_EQ(banner.size(), QSize(533 * scale, 65 * scale));
    const double yellow = Luminance(qRgb(255, 255, 0)), black = 0.0;
    double worstYellow = 100, worstBlack = 100;
    for (int y = 2 * scale; y < banner.height() - 2 * scale; ++y)
      for (int x = 0; x < banner.width(); ++x) {
        const double l = Luminance(banner.pixel(x, y));
        worstYellow = std::min(worstYellow, Contrast(yellow, l));
        worstBlack = std::min(worstBlack, Contrast(black, l));
      }
    EXPECT_GE(worstYellow, 3.5);
    EXPECT_GE(worstBlack, 3.5);
  }
}
