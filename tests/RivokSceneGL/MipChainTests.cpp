#include "RivokSceneGL/MipChain.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "RivokSceneGL/UploadQueue.hpp"

namespace rivok::scene {
namespace {

std::vector<std::uint8_t> checker(int size, std::uint8_t a, std::uint8_t b) {
  std::vector<std::uint8_t> px(static_cast<std::size_t>(size) * size * 4);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const std::uint8_t v = ((x + y) % 2 == 0) ? a : b;
      std::uint8_t* p = &px[(static_cast<std::size_t>(y) * size + x) * 4];
      p[0] = p[1] = p[2] = v;
      p[3] = 255;
    }
  }
  return px;
}

TEST(MipChainTest, SrgbLevelsAverageInLinearLight) {
  // Black and white texels average to half the light, which sRGB writes as
  // 188, not the 128 a plain byte average gives (the level would go dark).
  Texture::Description d{.width = 4, .height = 4};
  const MipChain chain = makeMipChain(d, {checker(4, 0, 255)});
  ASSERT_EQ(chain.levels.size(), 3u);
  EXPECT_EQ(chain.levels[1].size(), 2u * 2u * 4u);
  EXPECT_EQ(chain.levels[2].size(), 4u);
  EXPECT_NEAR(chain.levels[1][0], 188, 1);
  EXPECT_NEAR(chain.levels[2][0], 188, 1);
  EXPECT_EQ(chain.levels[2][3], 255);
  EXPECT_FALSE(chain.hasAlpha);

  d.format = Texture::Format::rgba8Linear;
  EXPECT_NEAR(makeMipChain(d, {checker(4, 0, 255)}).levels[1][0], 128, 1);
}

TEST(MipChainTest, GivenLevelsAreKeptAndTheRestMadeFromTheLast) {
  Texture::Description d{.width = 8, .height = 2, .mipmaps = Texture::Mipmaps::given};
  std::vector<std::uint8_t> level0(8 * 2 * 4, 10), level1(4 * 1 * 4, 200);
  const MipChain chain = makeMipChain(d, {level0, level1});
  ASSERT_EQ(chain.levels.size(), 4u);  // 8×2, 4×1, 2×1, 1×1
  EXPECT_EQ(chain.levels[1], level1);
  EXPECT_EQ(chain.levels[3].size(), 4u);
  EXPECT_EQ(chain.levels[3][0], 200);

  d.mipmaps = Texture::Mipmaps::none;
  EXPECT_EQ(makeMipChain(d, {level0}).levels.size(), 1u);
}

TEST(MipChainTest, OddSidesAndArraySlicesKeepEveryTexel) {
  // 3 × 1: the last box takes all three texels; two slices stay apart.
  Texture::Description d{
      .width = 3, .height = 1, .slices = 2, .isArray = true, .format = Texture::Format::rgba8Linear};
  std::vector<std::uint8_t> px = {30, 0, 0, 255, 60, 0, 0, 255, 90, 0, 0, 255,
                                  0,  0, 0, 255, 0,  0, 0, 255, 0,  0, 0, 255};
  const MipChain chain = makeMipChain(d, {px});
  ASSERT_EQ(chain.levels.size(), 2u);
  ASSERT_EQ(chain.levels[1].size(), 8u);
  EXPECT_EQ(chain.levels[1][0], 60);
  EXPECT_EQ(chain.levels[1][4], 0);
}

TEST(MipChainTest, StraightAlphaDoesNotBleedTransparentColour) {
  Texture::Description d{
      .width = 2, .height = 1, .format = Texture::Format::rgba8Linear, .premultiplied = false};
  const MipChain chain = makeMipChain(d, {{255, 0, 0, 255, 0, 255, 0, 0}});
  EXPECT_TRUE(chain.hasAlpha);
  EXPECT_EQ(chain.levels[1][0], 255);
  EXPECT_EQ(chain.levels[1][1], 0);
  EXPECT_NEAR(chain.levels[1][3], 128, 1);
}

TEST(MipChainTest, HalfFloatsRoundTrip) {
  for (float v : {0.0f, 1.0f, -2.5f, 0.333f, 65504.0f, 6.0e-8f}) {
    EXPECT_NEAR(halfToFloat(floatToHalf(v)), v, std::fabs(v) * 1e-3f + 1e-8f) << v;
  }
  EXPECT_TRUE(std::isinf(halfToFloat(floatToHalf(1e6f))));
  Texture::Description d{.width = 2, .height = 1, .format = Texture::Format::rgba16Float};
  std::vector<std::uint8_t> px(16);
  const std::uint16_t one = floatToHalf(1.0f), three = floatToHalf(3.0f);
  std::memcpy(&px[0], &one, 2);
  std::memcpy(&px[8], &three, 2);
  const MipChain chain = makeMipChain(d, {px});
  std::uint16_t mean;
  std::memcpy(&mean, chain.levels[1].data(), 2);
  EXPECT_EQ(halfToFloat(mean), 2.0f);
}

TEST(UploadQueueTest, FrameWorkGoesAnywayAndPrepareWorkFillsTheBudget) {
  UploadQueue queue;
  std::vector<int> ran;
  int keys[5];
  auto job = [&](int i, std::size_t bytes, UploadQueue::Urgency u) {
    return UploadQueue::Job{&keys[i], bytes, u, [&ran, i] { ran.push_back(i); }};
  };
  queue.push(job(0, 600, UploadQueue::Urgency::prepare));
  queue.push(job(1, 600, UploadQueue::Urgency::prepare));
  queue.push(job(2, 5000, UploadQueue::Urgency::frame));
  queue.push(job(3, 100, UploadQueue::Urgency::prepare));
  // Job 1 again, now drawn by the frame: it keeps one entry and goes now.
  queue.push(job(1, 600, UploadQueue::Urgency::frame));
  EXPECT_EQ(queue.run(1000), 5000u + 600u + 600u);
  // Urgent work first, then at least one prepare job though over budget.
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 0}));
  EXPECT_EQ(queue.size(), 1u);
  EXPECT_EQ(queue.run(1000), 100u);
  EXPECT_EQ(queue.size(), 0u);
}

}  // namespace
}  // namespace rivok::scene
