#pragma once

#include "RivokPlatform/Math/Float2.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

namespace rivok {

/// Where the ground is wooded: a grid of 8 m cells of wood cover built once
/// from planted trees, with 64 m blocks for quick "any wood near here"
/// answers and the trunks of trees near wood bucketed by cell. Ground points
/// are (x, z) in metres, carried in a Float2 as (x, y).
struct WoodMask {
  static constexpr float cell = 8;
  static constexpr float open = 0.3f;
  static constexpr float closed = 0.55f;
  static constexpr std::int64_t maxCells = 40'000'000;

  struct Tree {
    Float2 at;
    float radius = 0;

    bool operator==(const Tree&) const = default;
  };

  /// An absolute 8 m cell: floor(p / 8) per axis.
  struct CellKey {
    std::int32_t x = 0;
    std::int32_t z = 0;

    bool operator==(const CellKey&) const = default;
  };

  struct CellKeyHash {
    std::size_t operator()(const CellKey& key) const noexcept;
  };

  Float2 origin;
  std::int64_t nx = 0;
  std::int64_t nz = 0;
  std::vector<std::uint8_t> wood;
  std::vector<bool> blocks;
  std::int64_t bx = 0;
  std::int64_t bz = 0;
  std::unordered_map<CellKey, std::vector<Float2>, CellKeyHash> trunks;

  using Keep = std::function<bool(Float2)>;

  /// The mask, or none when it would be empty or larger than `maxCells`
  /// (non-finite tree points count as too large). `keep`, when set, may
  /// refuse a cell centre that would be wooded.
  static std::optional<WoodMask> make(const std::vector<Tree>& trees, const Keep& keep = {});

  /// Wood cover at p, 0 to 1, bilinear between cell centres; 0 for a
  /// non-finite point.
  float at(Float2 p) const;
  /// Whether a wooded block lies in the rectangle grown by one block.
  bool any(Float2 from, Float2 to) const;
  /// Whether a recorded trunk lies closer than r to p (only the nine cells
  /// around p are searched).
  bool nearTrunk(Float2 p, float r) const;

  /// Saturates at the 32-bit range; a NaN coordinate gives 0.
  static CellKey cellKey(Float2 p);

  bool operator==(const WoodMask&) const = default;
};

}  // namespace rivok
