#include <gtest/gtest.h>

#include <QColor>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <limits>

#include "RivokScene/Texture.hpp"
#include "RivokSceneQt/Pictures.hpp"

namespace rivok::scene {
namespace {

QRgb rgbaAt(const QImage& image, int x, int y) {
  const uchar* p = image.constScanLine(y) + 4 * x;
  return qRgba(p[0], p[1], p[2], p[3]);
}

TEST(RenderPicture, IsScaledPremultipliedAndYDown) {
  const QImage image = renderPicture(10, 5, 2, false, [](QPainter& painter) {
    // Top half only, in points: y runs down.
    painter.fillRect(QRectF(0, 0, 10, 2.5), QColor(255, 0, 0, 128));
  });
  ASSERT_EQ(image.size(), QSize(20, 10));
  EXPECT_EQ(image.format(), QImage::Format_RGBA8888_Premultiplied);
  EXPECT_EQ(rgbaAt(image, 3, 0), qRgba(128, 0, 0, 128));
  EXPECT_EQ(rgbaAt(image, 19, 4), qRgba(128, 0, 0, 128));
  EXPECT_EQ(rgbaAt(image, 3, 9), qRgba(0, 0, 0, 0));

  const QImage opaque = renderPicture(3, 3, 1, true, {});
  EXPECT_EQ(rgbaAt(opaque, 1, 1), qRgba(0, 0, 0, 255));
}

TEST(RenderPicture, RefusesEmptyOversizedOrBadScale) {
  struct Case {
    double width, height, scale;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const Case& c : {Case{0, 10, 1}, Case{10, 0.2, 1}, Case{20000, 10, 1}, Case{10000, 10, 2},
                        Case{10, 10, 0}, Case{10, 10, -1}, Case{10, 10, nan}, Case{nan, 10, 1}}) {
    EXPECT_THROW(renderPicture(c.width, c.height, c.scale, false, {}), PictureError)
        << c.width << " × " << c.height << " at " << c.scale;
  }
}

TEST(PictureFont, IsThePinnedFaceWithStableWidths) {
  const QFont regular = pictureFont(20);
  EXPECT_EQ(QFontInfo(regular).family(), QStringLiteral("DejaVu Sans"));
  EXPECT_EQ(QFontInfo(regular).pixelSize(), 20);
  const QFont bold = pictureFont(20, true);
  EXPECT_TRUE(QFontInfo(bold).bold());
  // Widths of DejaVu Sans 2.37's advances at 20 px, unhinted.
  EXPECT_NEAR(QFontMetricsF(regular).horizontalAdvance(QStringLiteral("Rivok 42")), 86.0, 1.0);
  EXPECT_GT(QFontMetricsF(bold).horizontalAdvance(QStringLiteral("Rivok 42")),
            QFontMetricsF(regular).horizontalAdvance(QStringLiteral("Rivok 42")));
}

TEST(BlurredGlow, SpreadsSymmetricallyAndKeepsTheColour) {
  QImage mask(21, 21, QImage::Format_RGBA8888_Premultiplied);
  mask.fill(Qt::transparent);
  mask.setPixelColor(10, 10, QColor(255, 255, 255, 255));

  const QImage same = blurredGlow(mask, 0, 0x00FF00FFu);
  EXPECT_EQ(rgbaAt(same, 10, 10), qRgba(0, 255, 0, 255));
  EXPECT_EQ(rgbaAt(same, 9, 10), qRgba(0, 0, 0, 0));

  const QImage glow = blurredGlow(mask, 6, 0xFF000080u);  // red at half alpha
  const int centre = qAlpha(rgbaAt(glow, 10, 10));
  EXPECT_GT(centre, 0);
  EXPECT_LT(centre, 128);
  for (int d = 1; d <= 6; ++d) {
    const QRgb right = rgbaAt(glow, 10 + d, 10);
    EXPECT_EQ(right, rgbaAt(glow, 10 - d, 10)) << d;
    EXPECT_EQ(right, rgbaAt(glow, 10, 10 + d)) << d;
    EXPECT_EQ(right, rgbaAt(glow, 10, 10 - d)) << d;
    EXPECT_LE(qAlpha(right), qAlpha(rgbaAt(glow, 10 + d - 1, 10))) << d;
    EXPECT_EQ(qRed(right), qAlpha(right)) << "premultiplied pure red";
    EXPECT_EQ(qGreen(right), 0);
  }
  EXPECT_EQ(qAlpha(rgbaAt(glow, 0, 0)), 0);
}

std::vector<std::uint8_t> pngOf(int width, int height, QColor colour) {
  QImage image(width, height, QImage::Format_RGBA8888);
  image.fill(colour);
  return encodePng(image);
}

TEST(DecodePicture, RefusesPastTheLimitBeforeDecoding) {
  auto bytes = pngOf(4097, 2, Qt::red);
  // Cut inside the pixel data: only the header is intact.
  const std::string text(bytes.begin(), bytes.end());
  const auto data = text.find("IDAT");
  ASSERT_NE(data, std::string::npos);
  bytes.resize(data + 8);
  try {
    decodePicture(bytes, {.maxSide = 4096});
    FAIL() << "an oversized picture was accepted";
  } catch (const PictureError& error) {
    EXPECT_NE(std::string(error.what()).find("past the limit"), std::string::npos) << error.what();
  }
  // With room for it, the same bytes fail only when decoded.
  try {
    decodePicture(bytes, {.maxSide = 8192});
    FAIL() << "a truncated picture was accepted";
  } catch (const PictureError& error) {
    EXPECT_EQ(std::string(error.what()).find("past the limit"), std::string::npos) << error.what();
  }

  const std::vector<std::uint8_t> junk{'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'};
  EXPECT_THROW(decodePicture(junk), PictureError);
}

TEST(DecodePicture, DecodesScaledToFit) {
  const QImage fitted =
      decodePicture(pngOf(400, 200, QColor(0, 0, 255, 255)), {.maxSide = 4096, .fitSide = 100});
  EXPECT_EQ(fitted.size(), QSize(100, 50));
  EXPECT_EQ(fitted.format(), QImage::Format_RGBA8888_Premultiplied);
  EXPECT_EQ(rgbaAt(fitted, 50, 25), qRgba(0, 0, 255, 255));
  // Small pictures are never enlarged.
  EXPECT_EQ(decodePicture(pngOf(40, 20, Qt::blue), {.maxSide = 4096, .fitSide = 100}).size(), QSize(40, 20));
}

TEST(EncodeJpeg, RoundTripsCloseToTheOriginal) {
  const QImage picture = renderPicture(32, 16, 1, true, [](QPainter& painter) {
    painter.fillRect(QRectF(0, 0, 16, 16), QColor(200, 60, 30));
    painter.fillRect(QRectF(16, 0, 16, 16), QColor(20, 120, 220));
  });
  const auto jpeg = encodeJpeg(picture);
  ASSERT_GE(jpeg.size(), 2u);
  EXPECT_EQ(jpeg[0], 0xFF);
  EXPECT_EQ(jpeg[1], 0xD8);
  const QImage back = decodePicture(jpeg);
  ASSERT_EQ(back.size(), picture.size());
  for (const QPoint p : {QPoint(4, 8), QPoint(27, 8)}) {
    const QRgb want = rgbaAt(picture, p.x(), p.y());
    const QRgb got = rgbaAt(back, p.x(), p.y());
    EXPECT_NEAR(qRed(got), qRed(want), 6);
    EXPECT_NEAR(qGreen(got), qGreen(want), 6);
    EXPECT_NEAR(qBlue(got), qBlue(want), 6);
    EXPECT_EQ(qAlpha(got), 255);
  }
}

TEST(TextureFromPicture, KeepsTheTopRowFirst) {
  const QImage picture = renderPicture(3, 2, 1, false, [](QPainter& painter) {
    painter.fillRect(QRectF(0, 0, 3, 1), QColor(255, 0, 0));
    painter.fillRect(QRectF(0, 1, 3, 1), QColor(0, 0, 255, 102));
  });
  const auto texture = textureFromPicture(picture);
  EXPECT_EQ(texture->width(), 3);
  EXPECT_EQ(texture->height(), 2);
  EXPECT_EQ(texture->description().format, Texture::Format::rgba8Srgb);
  EXPECT_TRUE(texture->description().premultiplied);
  const auto level = texture->levels().at(0);
  ASSERT_EQ(level.size(), 24u);
  EXPECT_EQ((std::vector<std::uint8_t>(level.begin(), level.begin() + 4)),
            (std::vector<std::uint8_t>{255, 0, 0, 255}));
  EXPECT_EQ((std::vector<std::uint8_t>(level.begin() + 12, level.begin() + 16)),
            (std::vector<std::uint8_t>{0, 0, 102, 102}));
  EXPECT_THROW(textureFromPicture(QImage()), PictureError);
}

}  // namespace
}  // namespace rivok::scene
