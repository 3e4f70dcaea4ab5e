#pragma once

// Uploads run on the render thread before each frame, within a byte budget.
// What the frame is about to draw goes anyway (a frame never draws a hole);
// work queued by prepare() fills the rest of the budget, oldest first, and at
// least one such job runs each frame so prepare always moves on.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>

namespace rivok::scene {

class UploadQueue {
 public:
  enum class Urgency : std::uint8_t { frame, prepare };

  struct Job {
    /// Whose upload this is (a texture, a geometry); one job per key.
    const void* key = nullptr;
    std::size_t bytes = 0;
    Urgency urgency = Urgency::prepare;
    std::function<void()> run;
  };

  /// Queues a job; a job already queued under the key keeps its place and
  /// becomes urgent when this one is.
  void push(Job job);
  /// Runs every urgent job, then prepare jobs while the budget lasts.
  /// Returns the bytes uploaded.
  std::size_t run(std::size_t budgetBytes);
  /// Runs every job (prepare waited on by a caller, or the renderer's end).
  void drain();
  bool contains(const void* key) const;
  std::size_t size() const { return jobs_.size(); }

 private:
  std::deque<Job> jobs_;
};

}  // namespace rivok::scene
