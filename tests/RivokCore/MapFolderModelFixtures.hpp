#pragma once

// Folders for the steps that read a map folder's models, skins and books:
// files given as text, models written as OBJ text with a chosen box and
// triangle count, and the issues without the unsigned warning every such
// folder gets.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "MapFolderFixtures.hpp"
#include "RivokPlatform/Math/Float3.hpp"
#include "RivokPlatform/Text/NumberText.hpp"

namespace rivok::testing {

/// The valid format-2 map.json and the given files.
inline MapWad folderWith(const std::map<std::string, std::string>& files) {
  MapWad::Files more;
  for (const auto& [path, text] : files) more[path] = toData(text);
  return folderOf(folderMap(), std::move(more));
}

/// Every issue as its one-line description, but the author.key warning.
inline std::vector<std::string> folderIssues(const MapReport& report) {
  std::vector<std::string> out;
  for (const MapIssue& issue : report.issues) {
    if (issue.path != "author.key") out.push_back(issue.description());
  }
  return out;
}

/// An OBJ model whose vertices span `lo` to `hi`, made of `triangles` faces.
inline std::string objModel(Float3 lo, Float3 hi, std::int64_t triangles = 1) {
  const auto v = [](float x, float y, float z) {
    return "v " + formatShortest(x) + " " + formatShortest(y) + " " + formatShortest(z) + "\n";
  };
  std::string text = v(lo.x, lo.y, lo.z) + v(hi.x, lo.y, lo.z) + v(hi.x, hi.y, hi.z);
  for (std::int64_t i = 0; i < triangles; ++i) text += "f 1 2 3\n";
  return text;
}

/// A model standing on the ground: 1 m wide and tall, `length` m along z.
inline std::string objStanding(std::int64_t triangles = 1, float length = 1) {
  return objModel({-0.5f, 0, 0}, {0.5f, 1, length}, triangles);
}

/// The header of a PNG of that size, as file text.
inline std::string pngText(std::uint32_t width, std::uint32_t height) {
  return toString(pngOfSize(width, height));
}

}  // namespace rivok::testing
