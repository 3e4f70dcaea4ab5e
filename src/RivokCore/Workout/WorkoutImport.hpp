#pragma once

// Workouts from other training applications: ZWO files (".zwo", ".xml") and
// ERG and MRC course files (".erg", ".mrc", or the same text as ".txt").
// Whatever the format, the steps pass through one tidying, one set of checks
// and one naming rule, and the workout's id is a digest of its content, so
// that the same file always gives the same id (ride records keep it).

#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "RivokCore/Workout/Workout.hpp"
#include "RivokPlatform/Bytes/Bytes.hpp"

namespace rivok {

class WorkoutImport {
 public:
  WorkoutImport() = delete;

  /// Why an import failed. what() is the English text; errorDescription()
  /// the text in the application's language.
  class Failure : public std::exception {
   public:
    enum class Kind { unknownFormat, unreadable, empty, tooLong };

    /// The file's extension (lower case) is none of the readable ones.
    static Failure unknownFormat(std::string extension);
    static Failure unreadable();
    static Failure empty();
    static Failure tooLong();

    Kind kind() const { return kind_; }
    /// The extension of an unknownFormat failure; empty for the others.
    const std::string& extension() const { return extension_; }
    std::string errorDescription() const;
    const char* what() const noexcept override { return message_.c_str(); }

    /// The same case, and for unknownFormat the same extension.
    bool operator==(const Failure& other) const {
      return kind_ == other.kind_ && extension_ == other.extension_;
    }

   private:
    Failure(Kind kind, std::string extension);

    Kind kind_;
    std::string extension_;
    std::string message_;
  };

  /// What a format's reader gives: an optional name, an optional note (course
  /// files have none) and the steps. Memory stays bounded however the file
  /// is made: steps shorter than 1 s are dropped as they are read, and once
  /// the kept steps pass the longest workout no more are kept (the import
  /// then fails as too long, as it would after tidying all of them).
  struct Reading {
    std::optional<std::string> name;
    std::optional<std::string> note;
    std::vector<WorkoutStep> steps;
    /// Steps were left out because the kept ones were already too long.
    bool overLong = false;

    /// Appends `step` unless it is shorter than 1 s or the steps are already
    /// over the longest workout.
    void keep(WorkoutStep step);

    bool operator==(const Reading&) const = default;

   private:
    double keptSeconds_ = 0;
  };

  /// Files larger than this are refused as unreadable before they are read;
  /// a six-hour workout in any of the formats is far smaller.
  static constexpr std::size_t maxFileBytes = std::size_t{4} << 20;
  /// The longest workout an import gives: six hours.
  static constexpr double longest = 21'600;

  /// The imported workout: by the extension of `filename` (its last path
  /// component) the ZWO or the course-file reader, then tidy(), the checks,
  /// the name (the file's own, else the file name without its extension;
  /// at most 60 characters), the id "import-" + importID, the note (at most
  /// 400 characters), origin imported, and described(). `ftp` is the rider's
  /// threshold power in watts, for course files in watts. Throws Failure.
  static Workout read(ByteView bytes, std::string_view filename, double ftp);

  /// Drops steps shorter than 1 s, holds every target to 0.3 … 2.5, and makes
  /// an easy first step a warm-up and an easy last step (of two or more) a
  /// cool-down. Nothing else changes.
  static std::vector<WorkoutStep> tidy(std::vector<WorkoutStep> steps);

  /// An ERG or MRC course file: header lines (DESCRIPTION, FILE NAME, FTP,
  /// MINUTES WATTS or MINUTES PERCENT) and a data section of (minutes, value)
  /// points; each two points at least 1 s apart make a step. Text is UTF-8,
  /// else ISO Latin-1. Throws Failure empty with fewer than two points.
  static Reading readCourse(ByteView bytes, double ftp);

  /// The lower-case hexadecimal 64-bit FNV-1a digest of the name and, per
  /// step, "role|seconds|from×1000|to×1000" with each number cut toward zero.
  static std::string importID(std::string_view name, const std::vector<WorkoutStep>& steps);

  /// The number rule of both formats: spaces and tabs at either end removed,
  /// the rest one whole number as C's strtod reads it in the C locale, finite
  /// and at most 1,000,000 in magnitude. Anything else is no number.
  static std::optional<double> number(std::string_view text);
};

}  // namespace rivok
