#include "RivokCore/Workout/WorkoutImport.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <utility>

#include "RivokCore/Localization/Localizer.hpp"
#include "RivokCore/Localization/PortableLocalizationValue.hpp"
#include "RivokCore/Workout/TrimmedText.hpp"
#include "RivokCore/Workout/WorkoutOutline.hpp"
#include "RivokCore/Workout/ZWOReader.hpp"
#include "RivokPlatform/Locale/IcuLocale.hpp"
#include "RivokPlatform/Numeric/NumericCast.hpp"
#include "RivokPlatform/Text/NumberText.hpp"
#include "RivokPlatform/Text/Utf8.hpp"

namespace rivok {

namespace {

using ImportRole = WorkoutStep::Role;
using ImportCue = WorkoutStep::Cue;

constexpr std::size_t importNameLimit = 60;
constexpr std::size_t importNoteLimit = 400;
constexpr double importLargestNumber = 1'000'000;
constexpr double importLowestTarget = 0.3;
constexpr double importHighestTarget = 2.5;

std::string importFailureText(WorkoutImport::Failure::Kind kind, const std::string& extension) {
  using Kind = WorkoutImport::Failure::Kind;
  switch (kind) {
    case Kind::unknownFormat:
      return "Rivok reads its own .json workout files and .zwo, .erg and .mrc ones, not ." + extension + ".";
    case Kind::unreadable:
      return "That file couldn't be read as a workout.";
    case Kind::empty:
      return "That file has no workout steps in it.";
    case Kind::tooLong:
      return "That workout is over six hours long.";
  }
  return {};
}

bool importIsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string importUppercased(std::string_view text) {
  if (!importIsAscii(text)) return uppercased(text, "");
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string importLowercased(std::string_view text) {
  if (!importIsAscii(text)) return lowercased(text, "");
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool importIsCourseBreak(char32_t c) {
  return c == U'\n' || c == U'\r' || c == U'\v' || c == U'\f' || c == 0x85 || c == 0x2028 || c == 0x2029;
}

std::u32string_view importTrimmedSpaces(std::u32string_view line) {
  const auto isSpace = [](char32_t c) { return c == U' ' || c == U'\t'; };
  while (!line.empty() && isSpace(line.front())) line.remove_prefix(1);
  while (!line.empty() && isSpace(line.back())) line.remove_suffix(1);
  return line;
}

// "Intervals.erg" → "Intervals"; a leading dot starts a name, not an extension.
std::string importWithoutExtension(std::string_view name) {
  const auto slash = name.find_last_of("/\\");
  const std::size_t from = slash == std::string_view::npos ? 0 : slash + 1;
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot <= from) return std::string(name);
  return std::string(name.substr(0, dot));
}

// The kind of step a course-file target makes, by the larger end m.
void importClassify(WorkoutStep& step, double m) {
  if (m >= 0.88) {
    step.role = ImportRole::work;
    step.cue = ImportCue::effort;
    step.label = Workout::zoneLabel(m);
  } else if (m < 0.6) {
    step.role = ImportRole::rest;
    step.cue = ImportCue::steady;
    step.label = "Easy";
  } else {
    step.role = ImportRole::steady;
    step.cue = ImportCue::steady;
    step.label = Workout::zoneLabel(m);
  }
}

std::string importWhole(double value) {
  return formatInteger(saturatingCast<std::int64_t>(value));
}

}  // namespace

// MARK: Failure

WorkoutImport::Failure::Failure(Kind kind, std::string extension)
    : kind_(kind), extension_(std::move(extension)), message_(importFailureText(kind_, extension_)) {}

WorkoutImport::Failure WorkoutImport::Failure::unknownFormat(std::string extension) {
  return Failure(Kind::unknownFormat, std::move(extension));
}

WorkoutImport::Failure WorkoutImport::Failure::unreadable() {
  return Failure(Kind::unreadable, "");
}

WorkoutImport::Failure WorkoutImport::Failure::empty() {
  return Failure(Kind::empty, "");
}

WorkoutImport::Failure WorkoutImport::Failure::tooLong() {
  return Failure(Kind::tooLong, "");
}

std::string WorkoutImport::Failure::errorDescription() const {
  switch (kind_) {
    case Kind::unknownFormat:
      return tr(
          PortableLocalizationValue::formatted(
              "Rivok reads its own .json workout files and .zwo, .erg and .mrc ones, not .%@.", extension_),
          "The error of importing a workout file. %@ is the file's extension; the "
          "extensions stay as they are.");
    case Kind::unreadable:
      return tr("That file couldn't be read as a workout.", "The error of importing a workout file.");
    case Kind::empty:
      return tr("That file has no workout steps in it.", "The error of importing a workout file.");
    case Kind::tooLong:
      return tr("That workout is over six hours long.", "The error of importing a workout file.");
  }
  return {};
}

// MARK: Reading

void WorkoutImport::Reading::keep(WorkoutStep step) {
  if (overLong || !(step.seconds >= 1)) return;
  keptSeconds_ += step.seconds;
  steps.push_back(std::move(step));
  if (keptSeconds_ > longest) overLong = true;
}

// MARK: Numbers and ids

std::optional<double> WorkoutImport::number(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  const std::optional<double> value = parseRealLikeStrtod(text);
  if (!value || !std::isfinite(*value) || std::abs(*value) > importLargestNumber) {
    return std::nullopt;
  }
  return value;
}

std::string WorkoutImport::importID(std::string_view name, const std::vector<WorkoutStep>& steps) {
  // 64-bit FNV-1a: ride records keep the id, so these bytes and this
  // arithmetic never change.
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  const auto add = [&hash](std::string_view bytes) {
    for (const char c : bytes) hash = (hash ^ static_cast<std::uint8_t>(c)) * 0x100000001b3ULL;
  };
  add(name);
  for (const WorkoutStep& step : steps) {
    add(rawValue(step.role));
    add("|");
    add(importWhole(step.seconds));
    add("|");
    add(importWhole(step.from * 1000));
    add("|");
    add(importWhole(step.to * 1000));
  }
  char buffer[16];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, hash, 16);
  return std::string(buffer, result.ptr);
}

// MARK: Tidying

std::vector<WorkoutStep> WorkoutImport::tidy(std::vector<WorkoutStep> steps) {
  std::vector<WorkoutStep> kept;
  kept.reserve(steps.size());
  for (WorkoutStep& step : steps) {
    if (!(step.seconds >= 1)) continue;
    step.from = std::clamp(step.from, importLowestTarget, importHighestTarget);
    step.to = std::clamp(step.to, importLowestTarget, importHighestTarget);
    kept.push_back(std::move(step));
  }
  const auto isEasy = [](const WorkoutStep& step) {
    return (step.role == ImportRole::rest || step.role == ImportRole::steady) &&
           std::max(step.from, step.to) < 0.8;
  };
  if (!kept.empty() && isEasy(kept.front())) {
    kept.front().role = ImportRole::warmup;
    kept.front().label = "Warm up";
  }
  if (kept.size() >= 2 && isEasy(kept.back())) {
    kept.back().role = ImportRole::cooldown;
    kept.back().label = "Cool down";
  }
  return kept;
}

// MARK: Course files

WorkoutImport::Reading WorkoutImport::readCourse(ByteView bytes, double ftp) {
  std::u32string text;
  if (auto utf8 = decodeUtf8(bytes)) {
    text = std::move(*utf8);
  } else {
    // ISO Latin-1: every byte is the scalar of its value.
    text.assign(bytes.begin(), bytes.end());
  }

  bool inData = false;
  std::optional<std::string> name;
  std::optional<double> fileFtp;
  bool percent = false;
  std::vector<std::pair<double, double>> points;

  const std::u32string_view all(text);
  std::size_t begin = 0;
  while (begin <= all.size()) {
    std::size_t end = begin;
    while (end < all.size() && !importIsCourseBreak(all[end])) ++end;
    const std::u32string_view raw = importTrimmedSpaces(all.substr(begin, end - begin));
    begin = end + 1;
    if (raw.empty()) continue;
    const std::string line = encodeUtf8(raw);
    const std::string upper = importUppercased(line);
    if (upper.starts_with("[COURSE DATA]")) {
      inData = true;
    } else if (upper.starts_with("[END COURSE DATA]")) {
      inData = false;
    } else if (upper.starts_with("[")) {
      continue;
    } else if (inData) {
      std::vector<double> numbers;
      std::size_t at = 0;
      while (at < line.size() && numbers.size() < 2) {
        const std::size_t stop = line.find_first_of(" \t,", at);
        const std::size_t pieceEnd = stop == std::string::npos ? line.size() : stop;
        if (pieceEnd > at) {
          if (auto value = number(std::string_view(line).substr(at, pieceEnd - at))) {
            numbers.push_back(*value);
          }
        }
        at = pieceEnd + 1;
      }
      if (numbers.size() >= 2) points.emplace_back(numbers[0] * 60, numbers[1]);
    } else if (const auto equals = line.find('='); equals != std::string::npos) {
      const std::string key = importUppercased(trimmedWhitespace(line.substr(0, equals)));
      const std::string value = trimmedWhitespace(line.substr(equals + 1));
      if (key == "DESCRIPTION") {
        name = value;
      } else if (key == "FILE NAME") {
        if (!name) name = importWithoutExtension(value);
      } else if (key == "FTP") {
        fileFtp = number(value);
      }
    } else if (upper.starts_with("MINUTES")) {
      percent = upper.find("PERCENT") != std::string::npos;
    }
  }

  if (points.size() < 2) throw Failure::empty();
  // The import id depends on these bits: multiply by the scale, never divide.
  double scale = 0.01;
  if (!percent) {
    const double given = fileFtp.value_or(ftp);
    scale = 1.0 / (given >= 50 ? given : 50.0);
  }

  Reading reading;
  reading.name = std::move(name);
  int set = 0;
  // The last work step's seconds and starting target.
  std::optional<std::pair<double, double>> lastWork;
  for (std::size_t i = 0; i + 1 < points.size() && !reading.overLong; ++i) {
    const auto [startTime, startValue] = points[i];
    const auto [endTime, endValue] = points[i + 1];
    if (!(endTime - startTime >= 1)) continue;
    WorkoutStep step;
    step.seconds = endTime - startTime;
    step.from = startValue * scale;
    step.to = endValue * scale;
    importClassify(step, std::max(step.from, step.to));
    if (step.role == ImportRole::work) {
      // Repeated efforts of the same length and target form one set.
      if (!lastWork || std::abs(step.seconds - lastWork->first) >= 1 ||
          std::abs(step.from - lastWork->second) >= 0.011) {
        ++set;
      }
      step.set = set;
      lastWork = std::pair(step.seconds, step.from);
    }
    reading.keep(std::move(step));
  }
  return reading;
}

// MARK: Import

Workout WorkoutImport::read(ByteView bytes, std::string_view filename, double ftp) {
  const auto dot = filename.rfind('.');
  const std::string extension =
      dot == std::string_view::npos ? std::string() : importLowercased(filename.substr(dot + 1));
  const std::string_view base = dot == std::string_view::npos ? filename : filename.substr(0, dot);
  const bool isZwo = extension == "zwo" || extension == "xml";
  const bool isCourse = extension == "erg" || extension == "mrc" || extension == "txt";
  if (!isZwo && !isCourse) throw Failure::unknownFormat(extension);
  if (bytes.size() > maxFileBytes) throw Failure::unreadable();

  Reading reading;
  if (isZwo) {
    std::optional<Reading> read = ZWOReader::read(bytes);
    if (!read) throw Failure::unreadable();
    reading = std::move(*read);
  } else {
    reading = readCourse(bytes, ftp);
  }

  std::vector<WorkoutStep> steps = tidy(std::move(reading.steps));
  if (steps.empty()) throw Failure::empty();
  double total = 0;
  for (const WorkoutStep& step : steps) total += step.seconds;
  if (reading.overLong || total > longest) throw Failure::tooLong();

  std::string name = reading.name ? trimmedWhitespace(*reading.name) : std::string();
  if (name.empty()) name = std::string(base);
  std::string id = "import-" + importID(name, steps);
  std::optional<std::string> note;
  if (reading.note) note = graphemePrefix(trimmedWhitespace(*reading.note), importNoteLimit);
  const Workout workout(std::move(id), graphemePrefix(name, importNameLimit), Workout::Focus::mixed, "",
                        Workout::numbered(std::move(steps)), Workout::Origin::imported, std::move(note),
                        std::nullopt);
  return described(workout);
}

}  // namespace rivok
