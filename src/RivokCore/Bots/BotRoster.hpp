#pragma once

// The lasting identities of a fleet's bots, kept in "bots.json" in the bot
// engine's folder: each bot's signing key with its proof of work, name, flag
// and style, so that riders meet the same bots every time the fleet runs.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "RivokCore/Bots/BotCast.hpp"
#include "RivokCore/Bots/BotStyle.hpp"
#include "RivokCore/Events/AgeBand.hpp"
#include "RivokNet/Core/Identity.hpp"
#include "RivokPlatform/Storage/JsonRecordFwd.hpp"

namespace rivok {

struct BotRecord {
  /// Base64 of the identity's 40 exported bytes. A private key: never log it.
  std::string key;
  std::string name;
  std::string flag;
  BotStyle style = BotStyle::allRounder;
  /// Strength seed in 0 … 1.
  double seed = 0;
  std::optional<std::string> profile;
  std::optional<RiderGender> gender;
  std::optional<std::string> cast;

  bool operator==(const BotRecord&) const = default;

  /// Nothing when the key is not Base64 of a valid identity.
  std::optional<Identity> identity() const;
  /// `gender`; else the persona's; else the name's; else the parity of the
  /// key's stable hash (even: a woman).
  std::optional<RiderGender> resolvedGender() const;
  /// The member named by `cast`; else the member with this name and style.
  std::optional<CastMember> castMember() const;

  Json toJson() const;
  /// Throws RecordError for a missing key, a wrong type, an unknown style
  /// or gender.
  static BotRecord fromJson(const Json& value);
};

struct BotRoster {
  static constexpr std::string_view fileName = "bots.json";
  /// The most records kept beyond those in use.
  static constexpr std::size_t keepSpare = 300;
  /// Larger files are not read.
  static constexpr std::uint64_t maxFileBytes = 4 * 1024 * 1024;

  /// Where new identities and strength seeds come from; tests replace them.
  struct Sources {
    std::function<Identity(int bits)> generate;
    std::function<double()> seed;
    /// Identity::generate and the system's secure random source.
    static Sources system();
  };

  std::vector<BotRecord> bots;

  bool operator==(const BotRoster&) const = default;

  /// The roster in the folder's "bots.json"; empty when missing or unreadable.
  /// A file that exists but cannot be read or decoded is set aside as
  /// "bots.json.corrupt-<UTC time>" first, so no later save overwrites the
  /// keys it holds.
  static BotRoster load(const std::filesystem::path& directory);
  /// Writes "bots.json" (mode 0600) atomically; failures are silent.
  void save(const std::filesystem::path& directory) const;

  /// Brings every decodable identity up to `bits` of work, searching in
  /// parallel; true when any record changed.
  bool meetWork(int bits);

  /// One record per style, in order: records in place are kept, others
  /// reused where style and gender fit, the rest made from `spare` and then
  /// from new identities. The roster becomes the result followed by at most
  /// `keepSpare` unused records.
  std::vector<BotRecord> assign(const std::vector<BotStyle>& styles,
                                const std::optional<std::vector<bool>>& women, int bits,
                                const std::vector<Identity>& spare,
                                const std::function<void(int, int)>& progress,
                                const Sources& sources = Sources::system());

  /// The file's text: sorted keys, indented.
  std::string encoded() const;
  /// Throws RecordError when the text is not a valid roster.
  static BotRoster decode(std::string_view text);
  Json toJson() const;
  static BotRoster fromJson(const Json& value);
};

}  // namespace rivok
