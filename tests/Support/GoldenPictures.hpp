#pragma once

// Comparing drawn pictures with committed golden ones: ± 3 per channel, at
// most 0.5 % of the pixels off. RIVOK_BLESS=1 rewrites the golden instead; a
// failure writes `golden-failures/<name>-actual.png` and `-diff.png` into the
// working folder. QImage, so only for tests that link Qt Gui.

#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

namespace rivok::testing {

inline void expectMatchesGolden(const std::filesystem::path& goldenFolder, const std::string& name,
                                const QImage& drawn) {
  const QImage actual = drawn.convertToFormat(QImage::Format_RGBA8888);
  const auto path = goldenFolder / (name + ".png");
  const char* bless = std::getenv("RIVOK_BLESS");
  if (bless != nullptr && std::string(bless) == "1") {
    std::filesystem::create_directories(path.parent_path());
    ASSERT_TRUE(actual.save(QString::fromStdString(path.string()), "PNG"));
    std::cout << "blessed " << path << "\n";
    return;
  }
  QImage expected(QString::fromStdString(path.string()));
  ASSERT_FALSE(expected.isNull()) << "no golden picture at " << path << " (RIVOK_BLESS=1 writes it)";
  expected = expected.convertToFormat(QImage::Format_RGBA8888);
  ASSERT_EQ(expected.width(), actual.width());
  ASSERT_EQ(expected.height(), actual.height());
  QImage diff(actual.width(), actual.height(), QImage::Format_RGBA8888);
  int off = 0;
  for (int y = 0; y < actual.height(); ++y) {
    const uchar* e = expected.constScanLine(y);
    const uchar* a = actual.constScanLine(y);
    uchar* d = diff.scanLine(y);
    for (int x = 0; x < actual.width() * 4; x += 4) {
      int worst = 0;
      for (int c = 0; c < 4; ++c) worst = std::max(worst, std::abs(int(e[x + c]) - int(a[x + c])));
      if (worst > 3) ++off;
      const uchar v = static_cast<uchar>(std::min(255, worst * 8));
      d[x] = v;
      d[x + 1] = worst > 3 ? 0 : v;
      d[x + 2] = worst > 3 ? 0 : v;
      d[x + 3] = 255;
    }
  }
  const int allowed = actual.width() * actual.height() / 200;
  if (off > allowed) {
    const auto folder = std::filesystem::current_path() / "golden-failures";
    std::filesystem::create_directories(folder);
    actual.save(QString::fromStdString((folder / (name + "-actual.png")).string()), "PNG");
    diff.save(QString::fromStdString((folder / (name + "-diff.png")).string()), "PNG");
    ADD_FAILURE() << name << ": " << off << " pixels differ by more than 3 (at most " << allowed
                  << " may); see " << folder;
  }
}

}  // namespace rivok::testing
