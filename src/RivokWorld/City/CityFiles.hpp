#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "RivokPlatform/Bytes/Bytes.hpp"
#include "RivokPlatform/Math/Double2.hpp"

namespace rivok {

class JSONValue;

/// What the city and street-detail loaders share: where a built-in city's
/// files lie and how their bytes are read.
namespace cityfiles {

/// A city file is a map maker's: larger files are refused before parsing,
/// as a package lump is.
inline constexpr std::uint64_t maxFileBytes = 16ull * 1024 * 1024;

/// `text` with each word (delimited by spaces, tabs and line breaks) written
/// with its first letter upper case and the rest lower case.
std::string capitalizedWords(std::string_view text);

/// The application's resource "<base>.json", else "<Capitalised folder>/<base>.json".
std::optional<std::filesystem::path> findResource(std::string_view base, std::string_view folder);

/// The document of a city file's bytes under the city check's parse limits;
/// throws on a refusal (too large, not JSON, a byte order mark, a repeated key).
JSONValue parse(ByteView bytes);

/// A list of numbers (any length); throws MapDecodeError at the first element that is not one.
std::vector<double> numbers(const JSONValue& value, std::string_view path);
/// A point: a list of at least two numbers, x and y first; the rest are ignored.
Double2 point(const JSONValue& value, std::string_view path);
/// A ring or line: a list of points.
std::vector<Double2> points(const JSONValue& value, std::string_view path);

}  // namespace cityfiles

}  // namespace rivok
