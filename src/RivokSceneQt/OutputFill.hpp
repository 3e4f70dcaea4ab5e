#pragma once

// Copies the renderer's output into a plain RGBA8 framebuffer (Qt Quick's):
// a full-screen pass that encodes sRGB itself, since drivers differ on what a
// blit from an sRGB texture to a linear target does. Qt Quick samples the
// framebuffer's texture top row first while the output is GL's bottom row
// first, so the pass flips it.
//
// Render thread only, with the context current; the GL objects are deleted
// there too (the owner is destroyed on the render thread).

namespace rivok::scene {

class OutputFill {
 public:
  OutputFill() = default;
  ~OutputFill();
  OutputFill(const OutputFill&) = delete;
  OutputFill& operator=(const OutputFill&) = delete;

  /// Draws `texture` over the whole viewport of `framebuffer` (width × height).
  /// Returns false when the program cannot be built.
  bool draw(unsigned texture, unsigned framebuffer, int width, int height);

 private:
  unsigned program_ = 0;
  unsigned vertexArray_ = 0;
  bool failed_ = false;
};

}  // namespace rivok::scene
