#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "RivokCore/Course/SoloPlan.hpp"
#include "RivokCore/Settings/GraphicsQuality.hpp"
#include "RivokCore/Vocabulary/CourseKinds.hpp"
#include "RivokCore/Vocabulary/WorldChoices.hpp"

namespace rivok {

/// The reader of the launch switches: arguments that begin "-rivok-", some
/// alone, some followed by a value in the next argument.
///
/// An instance reads one fixed argument list, so tests hand in their own;
/// `process()` is the one built from this process's command line, captured
/// once on first use and never refreshed. Every member reads the same fixed
/// list, so a value never changes during a run. A missing or malformed value
/// gives no result (or the stated default): no switch ever fails.
class LaunchFlags {
 public:
  /// `arguments` as the process would see them, the program's path first.
  explicit LaunchFlags(std::vector<std::string> arguments);

  /// The process's own switches (from /proc/self/cmdline), read once.
  /// Safe to call from any thread.
  static const LaunchFlags& process();

  const std::vector<std::string>& arguments() const { return arguments_; }

  /// Some argument is exactly `flag` (whole argument, case-sensitive).
  bool has(std::string_view flag) const;
  /// The argument right after the first occurrence of `flag`, taken as it
  /// stands (even when it begins with "-"); none when `flag` is absent or its
  /// first occurrence is the last argument.
  std::optional<std::string> value(std::string_view flag) const;

  /// A real read the way strtod reads it in the POSIX locale (sign, decimal
  /// or hexadecimal digits, exponent, "inf", "nan"), the whole text and
  /// nothing else; empty text or leading white space gives none. No range
  /// check: zero, negative and infinite values come back as read.
  static std::optional<double> readReal(std::string_view text);

  /// An optional sign and decimal digits, nothing else, within int64.
  static std::optional<std::int64_t> readInteger(std::string_view text);
  /// An optional "+" and decimal digits within uint64; "-" only for zero
  /// ("-0" reads 0, "-5" nothing).
  static std::optional<std::uint64_t> readUnsigned(std::string_view text);

  // ---- presence switches ----
  bool demoBike() const { return has("-rivok-demo"); }
  bool multiplayer() const { return has("-rivok-mp"); }
  bool solo() const { return has("-rivok-solo"); }
  bool mpAutoFree() const { return has("-rivok-mp-free"); }
  bool mpAutoEvent() const { return has("-rivok-mp-event"); }
  bool mpTestNetwork() const { return has("-rivok-mp-testnet"); }
  bool mpQuickRace() const { return has("-rivok-mp-quickrace"); }
  bool mpPractice() const { return has("-rivok-mp-practice"); }
  bool mpAutopilot() const { return has("-rivok-mp-autopilot"); }
  bool mute() const { return has("-rivok-mute"); }
  bool autoRide() const { return has("-rivok-autoride"); }
  bool landscape() const { return has("-rivok-landscape"); }
  bool autoResults() const { return has("-rivok-autoresults"); }
  bool rateDemo() const { return has("-rivok-rate-demo"); }
  /// "-rivok-demo-idle": the demonstration bike stays idle.
  bool demoIdle() const { return demoIdle_; }
  bool clean() const { return has("-rivok-clean"); }
  bool noFPS() const { return has("-rivok-no-fps"); }
  /// Write the performance diagnostic lines ("[perf]").
  bool perf() const { return has("-rivok-perf"); }
  bool climbLog() const { return has("-rivok-climblog"); }
  bool stats() const { return has("-rivok-stats"); }
  bool statusReset() const { return has("-rivok-status-reset"); }
  bool forkAlt() const { return has("-rivok-fork-alt"); }

  // ---- text switches: the value as it stands ----
  std::optional<std::string> mpMap() const { return value("-rivok-mp-map"); }
  std::optional<std::string> mpName() const { return value("-rivok-mp-name"); }
  std::optional<std::string> mpRanking() const { return value("-rivok-mp-ranking"); }
  std::optional<std::string> workoutID() const { return value("-rivok-workout"); }
  std::optional<std::string> map() const { return value("-rivok-map"); }
  std::optional<std::string> sheet() const { return value("-rivok-sheet"); }
  std::optional<std::string> scrollTo() const { return value("-rivok-scroll"); }
  std::optional<std::string> rocket() const { return value("-rivok-rocket"); }
  std::optional<std::string> camera() const { return value("-rivok-cam"); }
  std::optional<std::string> statusSource() const { return value("-rivok-status"); }
  std::optional<std::string> appVersion() const { return value("-rivok-app-version"); }
  std::optional<std::string> appBuild() const { return value("-rivok-app-build"); }

  // ---- number switches ----
  // Reals are not range-checked: each reader takes only values it can use.
  std::optional<double> mpSkip() const { return real("-rivok-mp-skip"); }
  std::optional<double> practiceKm() const { return real("-rivok-practice-km"); }
  std::optional<double> mpBotSheet() const { return real("-rivok-mp-botsheet"); }
  std::optional<double> shotsEvery() const { return real("-rivok-shots"); }
  std::optional<double> skipTo() const { return real("-rivok-skip"); }
  std::optional<double> skipTime() const { return real("-rivok-skiptime"); }
  std::optional<double> skipFraction() const { return real("-rivok-skipfrac"); }
  std::optional<double> skipToFork() const { return real("-rivok-skipfork"); }
  std::optional<double> skipToGate() const { return real("-rivok-skipgate"); }
  std::optional<double> skipToSegment() const { return real("-rivok-skipseg"); }
  std::optional<double> skipToBridge() const { return real("-rivok-skipbridge"); }
  std::optional<double> dayClock() const { return real("-rivok-dayclock"); }
  std::optional<double> windowWidth() const { return real("-rivok-window"); }
  std::optional<std::int64_t> heartCap() const { return integer("-rivok-hrcap"); }
  std::optional<std::int64_t> raceLaps() const { return integer("-rivok-laps"); }
  std::optional<std::int64_t> rideMinutes() const { return integer("-rivok-ride-minutes"); }
  std::optional<std::uint64_t> seed() const;
  /// "-rivok-timescale": how much faster than real time the simulated ride
  /// runs; 1 when absent, without a value or malformed. Not range-checked,
  /// so it may be zero, negative, infinite or NaN.
  double timeScale() const;

  // ---- choice switches: a raw value, exactly ----
  std::optional<SoloMode> soloMode() const { return choice<SoloMode>("-rivok-mode"); }
  std::optional<RaceFormat> raceFormat() const { return choice<RaceFormat>("-rivok-race-format"); }
  std::optional<WorldChoice> world() const { return choice<WorldChoice>("-rivok-world"); }
  std::optional<TimeChoice> time() const { return choice<TimeChoice>("-rivok-time"); }
  std::optional<WeatherChoice> weather() const { return choice<WeatherChoice>("-rivok-weather"); }
  std::optional<CourseType> courseType() const { return choice<CourseType>("-rivok-course"); }
  /// Also takes "balanced" for the level stored as "batterySaver".
  std::optional<GraphicsQuality> graphics() const;
  /// "on" true, "off" false, anything else nothing.
  std::optional<bool> metalFX() const;
  /// Lower-cased: "on", "kokoro", "yes" or "true" true, any other text false;
  /// no value nothing.
  std::optional<bool> voices() const;

  // ---- lists ----
  /// "-rivok-mac-window": the value cut at every "x" and "+", the pieces that
  /// read as reals kept; exactly 2 (width, height) or 4 (then x, y) numbers,
  /// else nothing.
  std::optional<std::vector<double>> macWindow() const;
  struct Snapshot {
    std::string path;
    double delay = 0;
    bool operator==(const Snapshot&) const = default;
  };
  /// Every "-rivok-snapshot" with a path and a delay that reads as a real
  /// after it, in order.
  std::vector<Snapshot> snapshots() const;

  // ---- derived ----
  /// Some argument begins with "-rivok-": the run is driven by switches.
  bool scripted() const;
  /// "-rivok-startup": its value when there is one that does not begin with
  /// "-", otherwise "show"; nothing when absent.
  std::optional<std::string> startup() const;

 private:
  std::optional<double> real(std::string_view flag) const;
  std::optional<std::int64_t> integer(std::string_view flag) const;
  template <TabledEnum E>
  std::optional<E> choice(std::string_view flag) const {
    const auto text = value(flag);
    if (!text) return std::nullopt;
    return enumFromRaw<E>(std::string_view(*text));
  }

  std::vector<std::string> arguments_;
  bool demoIdle_ = false;
};

}  // namespace rivok
