#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

namespace rivok::bench {

/// Runs `subject` and `reference` alternately in one benchmark and reports
/// their time ratio (subject / reference) as the counter "ratio", so a result
/// means the same on any machine. Each callable does one batch of work.
template <class Subject, class Reference>
void compare(benchmark::State& state, Subject subject, Reference reference) {
  using Clock = std::chrono::steady_clock;
  Clock::duration subjectTime{}, referenceTime{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    subject();
    auto t1 = Clock::now();
    reference();
    auto t2 = Clock::now();
    subjectTime += t1 - t0;
    referenceTime += t2 - t1;
  }
  if (referenceTime.count() > 0) {
    state.counters["ratio"] =
        static_cast<double>(subjectTime.count()) / static_cast<double>(referenceTime.count());
  }
}

/// As above, with `setup` run untimed before each batch (state that one
/// batch of the subject uses up, such as pending queries).
template <class Setup, class Subject, class Reference>
void compare(benchmark::State& state, Setup setup, Subject subject, Reference reference) {
  using Clock = std::chrono::steady_clock;
  Clock::duration subjectTime{}, referenceTime{};
  for (auto _ : state) {
    setup();
    auto t0 = Clock::now();
    subject();
    auto t1 = Clock::now();
    reference();
    auto t2 = Clock::now();
    subjectTime += t1 - t0;
    referenceTime += t2 - t1;
  }
  if (referenceTime.count() > 0) {
    state.counters["ratio"] =
        static_cast<double>(subjectTime.count()) / static_cast<double>(referenceTime.count());
  }
}

}  // namespace rivok::bench
