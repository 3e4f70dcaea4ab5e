#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include "GLTestContext.hpp"

namespace rivok::scene {
namespace {

using ContextTest = rivok::testing::GLTest;

TEST_F(ContextTest, OpensACoreContextOfAtLeast33) {
  GLint major = 0, minor = 0, profile = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
  EXPECT_GE(major * 10 + minor, 33);
  EXPECT_NE(profile & GL_CONTEXT_CORE_PROFILE_BIT, 0);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
}  // namespace rivok::scene
