#pragma once

// The jersey designs a rider can wear, how each one is unlocked, and the
// catalogue of designs read from the application's "jerseys.json".

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "RivokCore/Vocabulary/JerseyPattern.hpp"
#include "RivokPlatform/Bytes/Bytes.hpp"
#include "RivokPlatform/Text/EnumTable.hpp"

namespace rivok {

/// Feats that unlock a design for good.
enum class JerseyFeat { rides100, everest, firstWin, seriesWin };

template <>
struct EnumTraits<JerseyFeat> {
  static constexpr auto table = std::to_array<EnumEntry<JerseyFeat>>({
      {JerseyFeat::rides100, "rides-100"},
      {JerseyFeat::everest, "everest"},
      {JerseyFeat::firstWin, "first-win"},
      {JerseyFeat::seriesWin, "series-win"},
  });
};
static_assert(enumTableIsValid<JerseyFeat>());

/// Jerseys worn by whoever holds a title, never unlocked for good.
enum class JerseyWorn { worlds, kom, sprint };

template <>
struct EnumTraits<JerseyWorn> {
  static constexpr auto table = std::to_array<EnumEntry<JerseyWorn>>({
      {JerseyWorn::worlds, "worlds"},
      {JerseyWorn::kom, "kom"},
      {JerseyWorn::sprint, "sprint"},
  });
};
static_assert(enumTableIsValid<JerseyWorn>());

/// The rider's standing as far as unlocks care.
struct JerseyFacts {
  int level = 0;
  std::int64_t rides = 0;
  /// Metres climbed over all rides.
  double climbed = 0;
  std::int64_t raceWins = 0;
  std::int64_t seriesWins = 0;

  bool operator==(const JerseyFacts&) const = default;
};

/// Metres of climbing that meet `JerseyFeat::everest`.
inline constexpr double everestMetres = 8848.0;

/// Shown texts, in the current language.
std::string title(JerseyFeat feat);
std::string blurb(JerseyFeat feat);
bool met(JerseyFeat feat, const JerseyFacts& facts);
std::string title(JerseyWorn worn);
std::string blurb(JerseyWorn worn);

/// How a design becomes available: at a level, by a feat, or worn with a title.
struct JerseyUnlock {
  struct Level {
    int number;
    bool operator==(const Level&) const = default;
  };
  using Case = std::variant<Level, JerseyFeat, JerseyWorn>;
  Case value = Level{1};

  static JerseyUnlock level(int number) { return {Level{number}}; }
  static JerseyUnlock feat(JerseyFeat feat) { return {feat}; }
  static JerseyUnlock worn(JerseyWorn worn) { return {worn}; }

  /// The number of a level unlock.
  std::optional<int> level() const;
  std::optional<JerseyFeat> feat() const;
  std::optional<JerseyWorn> worn() const;

  /// "Level n", the feat's title or the worn kind's title.
  std::string label() const;
  /// "Reach level n", the feat's blurb or the worn kind's blurb.
  std::string blurb() const;

  bool operator==(const JerseyUnlock&) const = default;
};

struct JerseyDesign {
  JerseyPattern id{};
  /// 1 to 24 characters, shown as it stands.
  std::string name{};
  /// PNG file names beside the catalogue file.
  std::optional<std::string> art{};
  std::optional<std::string> tint{};
  JerseyUnlock unlock = JerseyUnlock::level(1);

  bool isPlain() const { return !art && !tint; }
  bool isChoosable() const { return !unlock.worn(); }

  bool operator==(const JerseyDesign&) const = default;
};

class JerseyCatalogue {
 public:
  static constexpr std::string_view format = "rivok-jerseys";
  static constexpr int version = 1;
  static constexpr std::size_t maxDesigns = 128;
  static constexpr std::size_t nameLimit = 24;
  static constexpr int maxLevel = 99;
  /// Files above this are refused before parsing.
  static constexpr std::size_t maxFileBytes = 262'144;

  /// A fault of a catalogue file, in a sentence for whoever edits it.
  class Problem : public std::runtime_error {
   public:
    explicit Problem(std::string message);
    std::string message{};
    const std::string& description() const { return message; }
    bool operator==(const Problem& other) const { return message == other.message; }
  };

  /// The empty catalogue.
  JerseyCatalogue() = default;
  JerseyCatalogue(std::vector<JerseyDesign> designs, std::optional<std::filesystem::path> folder);

  const std::vector<JerseyDesign>& designs() const { return designs_; }
  const std::optional<std::filesystem::path>& folder() const { return folder_; }
  /// Position in `designs` by id; the first design wins a repeated id.
  const std::unordered_map<JerseyPattern, std::size_t>& byID() const { return byID_; }
  bool isEmpty() const { return designs_.empty(); }

  std::optional<JerseyDesign> design(const JerseyPattern& id) const;
  bool contains(const JerseyPattern& id) const { return byID_.contains(id); }
  /// The designs a rider may pick, in kit-page order: level designs by level,
  /// then feat designs in feat order, file order among equals.
  std::vector<JerseyDesign> choosable() const;
  /// The designs worn with a title, in file order.
  std::vector<JerseyDesign> worn() const;
  /// The first design worn as `kind`, else neon, polka or green.
  JerseyPattern worn(JerseyWorn kind) const;
  static bool isUnlocked(const JerseyDesign& design, const JerseyFacts& facts);
  std::vector<JerseyDesign> unlocked(const JerseyFacts& facts) const;
  bool mayWear(const JerseyPattern& id, const JerseyFacts& facts) const;
  /// Choosable designs unlocked by `after` and not by `before`.
  std::vector<JerseyDesign> newlyUnlocked(const JerseyFacts& before, const JerseyFacts& after) const;
  /// The pattern a rider wearing `id` is drawn in.
  JerseyPattern drawn(const JerseyPattern& id) const;

  /// Checks a whole catalogue file; the first fault throws Problem. `files`
  /// lists the folder's entries (nothing skips the pictures' presence test);
  /// `folder` is kept in the result.
  static JerseyCatalogue read(ByteView data, const std::optional<std::set<std::string>>& files,
                              std::optional<std::filesystem::path> folder);

  /// The first candidate file that reads. A file that can't be opened is
  /// passed over silently; a faulty one writes "[jerseys] <file name>: <message>"
  /// to `log`. None gives the empty catalogue.
  static JerseyCatalogue load(const std::vector<std::filesystem::path>& candidates, std::ostream& log);
  /// Each root of the standard resource locator + "jerseys/jerseys.json".
  static std::vector<std::filesystem::path> standardCandidates();

  /// The application's catalogue, loaded once on first use (logging to
  /// standard output), or a TestCatalogue's while one lives.
  static const JerseyCatalogue& shared();

  /// For tests only: while one lives, `shared` is the given catalogue. Make
  /// and drop it on the test's own thread; they nest.
  class TestCatalogue {
   public:
    explicit TestCatalogue(JerseyCatalogue catalogue);
    ~TestCatalogue();
    TestCatalogue(const TestCatalogue&) = delete;
    TestCatalogue& operator=(const TestCatalogue&) = delete;

   private:
    std::unique_ptr<const JerseyCatalogue> catalogue_;
    const JerseyCatalogue* previous_;
  };

 private:
  std::vector<JerseyDesign> designs_{};
  std::optional<std::filesystem::path> folder_{};
  std::unordered_map<JerseyPattern, std::size_t> byID_{};
};

}  // namespace rivok

template <>
struct std::hash<rivok::JerseyUnlock> {
  std::size_t operator()(const rivok::JerseyUnlock& unlock) const noexcept;
};

template <>
struct std::hash<rivok::JerseyFacts> {
  std::size_t operator()(const rivok::JerseyFacts& facts) const noexcept;
};

template <>
struct std::hash<rivok::JerseyDesign> {
  std::size_t operator()(const rivok::JerseyDesign& design) const noexcept;
};
