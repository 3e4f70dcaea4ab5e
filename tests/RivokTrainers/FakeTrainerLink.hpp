#pragma once

#include <functional>
#include <string>
#include <vector>

#include "RivokPlatform/Time/VirtualTime.hpp"
#include "RivokTrainers/TrainerTypes.hpp"

namespace rivok::testing {

// Constructed before the link so the link's references are to live objects.
struct VirtualTimeBase {
  VirtualClock clock;
  VirtualScheduler scheduler{clock};
};

/// A trainer link that records what is written, reported and noted, and runs
/// its sleeps in virtual time: `advance(seconds)` moves the clock and runs
/// whatever fell due.
class FakeTrainerLink : public VirtualTimeBase, public TrainerLink {
 public:
  struct Write {
    Data value;
    BluetoothUUID characteristic;
    bool withResponse = false;
    WriteTag tag = kUntaggedWrite;
  };

  FakeTrainerLink() : TrainerLink(VirtualTimeBase::clock, VirtualTimeBase::scheduler) {}

  using TrainerLink::write;
  void write(const Data& value, const BluetoothUUID& characteristic, bool withResponse, WriteTag tag) override {
    writes.push_back({value, characteristic, withResponse, tag});
    if (onWrite) onWrite(writes.back());
  }
  void report(const TrainerEvent& event) override { events.push_back(event); }
  void note(const std::function<std::string()>& message) override { notes.push_back(message()); }
  double replyBudget() const override { return budget; }

  void advance(double seconds) { VirtualTimeBase::scheduler.advance(seconds); }

  /// The values written to one characteristic, in order.
  std::vector<Data> valuesTo(const BluetoothUUID& characteristic) const {
    std::vector<Data> values;
    for (const Write& w : writes) {
      if (w.characteristic == characteristic) values.push_back(w.value);
    }
    return values;
  }

  std::vector<Write> writes;
  std::vector<TrainerEvent> events;
  std::vector<std::string> notes;
  double budget = 0;
  /// Called after each write is recorded (to fail or answer it at once).
  std::function<void(const Write&)> onWrite;
};

}  // namespace rivok::testing
