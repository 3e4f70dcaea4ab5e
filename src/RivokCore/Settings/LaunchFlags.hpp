#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rivok {

/// The reader of the launch switches: arguments that begin "-rivok-", some
/// alone, some followed by a value in the next argument.
///
/// An instance reads one fixed argument list, so tests hand in their own;
/// `process()` is the one built from this process's command line, captured
/// once on first use and never refreshed. Only the switches read so far have
/// typed members; other readers use `has` and `value`.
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

  /// "-rivok-timescale": how much faster than real time the simulated ride
  /// runs; 1 when absent, without a value or malformed. Not range-checked,
  /// so it may be zero, negative, infinite or NaN.
  double timeScale() const;
  /// "-rivok-demo-idle": the demonstration bike stays idle.
  bool demoIdle() const { return demoIdle_; }

 private:
  std::vector<std::string> arguments_;
  bool demoIdle_ = false;
};

}  // namespace rivok
