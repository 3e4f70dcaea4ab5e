#include "RivokSceneQt/Pictures.hpp"

#include <QBuffer>
#include <QByteArray>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRawFont>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "RivokScene/Texture.hpp"

namespace rivok::scene {

namespace {

int pictureSide(double points, double scale) {
  const double pixels = std::round(points * scale);
  if (!std::isfinite(pixels) || pixels < 1 || pixels > maxPictureSide) {
    throw PictureError("a picture of " + std::to_string(points) + " points at scale " +
                       std::to_string(scale) + " is empty or too large");
  }
  return static_cast<int>(pixels);
}

struct PinnedFaces {
  QString regular;
  QString bold;
  std::string failure;
};

// Debian's fonts-dejavu-core; the path is the package's, not fontconfig's
// choice.
constexpr const char* dejaVuFolder = "/usr/share/fonts/truetype/dejavu/";

QString loadPinnedFace(const char* file, const char* wantedStyle, std::string& failure) {
  const QString path = QString::fromUtf8(dejaVuFolder) + QString::fromUtf8(file);
  const int id = QFontDatabase::addApplicationFont(path);
  if (id < 0) {
    failure = "cannot load the face " + path.toStdString();
    return {};
  }
  const QStringList families = QFontDatabase::applicationFontFamilies(id);
  if (!families.contains(QStringLiteral("DejaVu Sans"))) {
    failure = path.toStdString() + " is not DejaVu Sans";
    return {};
  }
  // The raw font tells whether the file holds the style asked for.
  QRawFont raw(path, 12);
  if (!raw.isValid() || raw.styleName() != QString::fromUtf8(wantedStyle)) {
    failure = path.toStdString() + " is not DejaVu Sans " + wantedStyle;
    return {};
  }
  return families.front();
}

const PinnedFaces& pinnedFaces() {
  static const PinnedFaces faces = [] {
    PinnedFaces made;
    if (QGuiApplication::instance() == nullptr) {
      made.failure = "drawing text needs a QGuiApplication";
      return made;
    }
    made.regular = loadPinnedFace("DejaVuSans.ttf", "Book", made.failure);
    if (made.failure.empty()) {
      made.bold = loadPinnedFace("DejaVuSans-Bold.ttf", "Bold", made.failure);
    }
    return made;
  }();
  return faces;
}

std::vector<float> gaussianKernel(double radius) {
  const double sigma = radius / 3.0;
  const int half = static_cast<int>(std::ceil(radius));
  std::vector<float> kernel(static_cast<std::size_t>(2 * half + 1));
  double sum = 0;
  for (int i = -half; i <= half; ++i) {
    const double w = std::exp(-(i * i) / (2 * sigma * sigma));
    kernel[static_cast<std::size_t>(i + half)] = static_cast<float>(w);
    sum += w;
  }
  for (float& w : kernel) w = static_cast<float>(w / sum);
  return kernel;
}

// One pass along rows (stride 1) or columns (stride width); edges read as
// transparent, so a shape near the border fades out rather than smearing.
void blurPass(const std::vector<float>& in, std::vector<float>& out, int width, int height, bool alongRows,
              const std::vector<float>& kernel) {
  const int half = static_cast<int>(kernel.size() / 2);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      float sum = 0;
      for (int k = -half; k <= half; ++k) {
        const int sx = alongRows ? x + k : x;
        const int sy = alongRows ? y : y + k;
        if (sx < 0 || sy < 0 || sx >= width || sy >= height) continue;
        sum += kernel[static_cast<std::size_t>(k + half)] * in[static_cast<std::size_t>(sy) * width + sx];
      }
      out[static_cast<std::size_t>(y) * width + x] = sum;
    }
  }
}

std::vector<std::uint8_t> encodeWith(const QImage& picture, const char* format, int quality) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  if (quality >= 0) writer.setQuality(quality);
  if (!writer.write(picture)) {
    throw PictureError("cannot encode the picture as " + std::string(format) + ": " +
                       writer.errorString().toStdString());
  }
  return {bytes.begin(), bytes.end()};
}

}  // namespace

QImage renderPicture(double width, double height, double scale, bool opaque,
                     const std::function<void(QPainter&)>& draw) {
  if (!std::isfinite(scale) || scale <= 0) throw PictureError("a picture's scale must be positive");
  QImage image(pictureSide(width, scale), pictureSide(height, scale), QImage::Format_RGBA8888_Premultiplied);
  if (image.isNull()) throw PictureError("out of memory for a picture");
  image.fill(opaque ? Qt::black : Qt::transparent);
  if (draw) {
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
    painter.scale(scale, scale);
    draw(painter);
  }
  return image;
}

QFont pictureFont(double pixelSize, bool bold) {
  const PinnedFaces& faces = pinnedFaces();
  if (!faces.failure.empty()) throw PictureError(faces.failure);
  QFont font(bold ? faces.bold : faces.regular);
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
  font.setBold(bold);
  font.setHintingPreference(QFont::PreferNoHinting);
  font.setStyleStrategy(QFont::NoFontMerging);
  return font;
}

QImage blurredGlow(const QImage& mask, double radius, std::uint32_t rgbaColour) {
  if (!std::isfinite(radius) || radius < 0)
    throw PictureError("a blur radius must be finite and not negative");
  const QImage source = mask.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  const int width = source.width();
  const int height = source.height();
  std::vector<float> alpha(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    const uchar* row = source.constScanLine(y);
    for (int x = 0; x < width; ++x) alpha[static_cast<std::size_t>(y) * width + x] = row[4 * x + 3] / 255.0f;
  }
  if (radius > 0) {
    const auto kernel = gaussianKernel(radius);
    std::vector<float> across(alpha.size());
    blurPass(alpha, across, width, height, true, kernel);
    blurPass(across, alpha, width, height, false, kernel);
  }
  const float r = ((rgbaColour >> 24) & 0xFF) / 255.0f;
  const float g = ((rgbaColour >> 16) & 0xFF) / 255.0f;
  const float b = ((rgbaColour >> 8) & 0xFF) / 255.0f;
  const float a = (rgbaColour & 0xFF) / 255.0f;
  QImage glow(width, height, QImage::Format_RGBA8888_Premultiplied);
  const auto byte = [](float v) { return static_cast<uchar>(std::clamp(std::lround(v * 255.0f), 0L, 255L)); };
  for (int y = 0; y < height; ++y) {
    uchar* row = glow.scanLine(y);
    for (int x = 0; x < width; ++x) {
      const float coverage = alpha[static_cast<std::size_t>(y) * width + x] * a;
      row[4 * x + 0] = byte(r * coverage);
      row[4 * x + 1] = byte(g * coverage);
      row[4 * x + 2] = byte(b * coverage);
      row[4 * x + 3] = byte(coverage);
    }
  }
  return glow;
}

QImage decodePicture(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) {
  QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                            static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  const QByteArray format = reader.format();
  if (format != "png" && format != "jpeg") throw PictureError("the bytes are neither PNG nor JPEG");
  // The header's size decides before a single row is decoded.
  const QSize size = reader.size();
  if (!size.isValid() || size.isEmpty()) throw PictureError("the picture has no readable size");
  if (size.width() > limits.maxSide || size.height() > limits.maxSide) {
    throw PictureError("a picture of " + std::to_string(size.width()) + " × " +
                       std::to_string(size.height()) + " pixels is past the limit of " +
                       std::to_string(limits.maxSide));
  }
  if (limits.fitSide > 0 && (size.width() > limits.fitSide || size.height() > limits.fitSide)) {
    reader.setScaledSize(
        size.scaled(limits.fitSide, limits.fitSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
  }
  QImage image = reader.read();
  if (image.isNull()) throw PictureError("cannot decode the picture: " + reader.errorString().toStdString());
  return image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
}

std::vector<std::uint8_t> encodeJpeg(const QImage& picture) {
  QImage opaque(picture.size(), QImage::Format_RGB888);
  opaque.fill(Qt::black);
  {
    QPainter painter(&opaque);
    painter.drawImage(0, 0, picture);
  }
  return encodeWith(opaque, "jpeg", 85);
}

std::vector<std::uint8_t> encodePng(const QImage& picture) {
  return encodeWith(picture, "png", -1);
}

std::shared_ptr<Texture> textureFromPicture(const QImage& picture) {
  if (picture.isNull()) throw PictureError("an empty picture makes no texture");
  const QImage image = picture.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  const int width = image.width();
  const int height = image.height();
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
  std::vector<std::uint8_t> pixels(rowBytes * static_cast<std::size_t>(height));
  // QImage rows may be padded; copy row by row, top first.
  for (int y = 0; y < height; ++y) {
    std::memcpy(pixels.data() + rowBytes * static_cast<std::size_t>(y), image.constScanLine(y), rowBytes);
  }
  Texture::Description description;
  description.width = width;
  description.height = height;
  description.premultiplied = true;
  std::vector<std::vector<std::uint8_t>> levels;
  levels.push_back(std::move(pixels));
  return Texture::make(description, std::move(levels));
}

}  // namespace rivok::scene
