#include "RivokSceneGL/UploadQueue.hpp"

#include <algorithm>
#include <utility>
#include <vector>

namespace rivok::scene {

void UploadQueue::push(Job job) {
  for (Job& queued : jobs_) {
    if (queued.key == job.key && job.key != nullptr) {
      if (job.urgency == Urgency::frame) queued.urgency = Urgency::frame;
      return;
    }
  }
  jobs_.push_back(std::move(job));
}

std::size_t UploadQueue::run(std::size_t budgetBytes) {
  std::size_t spent = 0;
  std::vector<Job> due;
  // Jobs run after they leave the queue, so a job may queue another.
  for (auto it = jobs_.begin(); it != jobs_.end();) {
    if (it->urgency == Urgency::frame) {
      spent += it->bytes;
      due.push_back(std::move(*it));
      it = jobs_.erase(it);
    } else {
      ++it;
    }
  }
  bool ranPrepare = false;
  while (!jobs_.empty() && (!ranPrepare || spent + jobs_.front().bytes <= budgetBytes)) {
    if (ranPrepare && spent >= budgetBytes) break;
    spent += jobs_.front().bytes;
    due.push_back(std::move(jobs_.front()));
    jobs_.pop_front();
    ranPrepare = true;
  }
  for (Job& job : due) {
    if (job.run) job.run();
  }
  return spent;
}

void UploadQueue::drain() {
  while (!jobs_.empty()) {
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    if (job.run) job.run();
  }
}

bool UploadQueue::contains(const void* key) const {
  return std::any_of(jobs_.begin(), jobs_.end(), [&](const Job& j) { return j.key == key; });
}

}  // namespace rivok::scene
