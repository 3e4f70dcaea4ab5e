#pragma once

// Shared pieces of the map container, folder and archive tests: signing
// identities, small maps, and running the outside tools (python3, zip, unzip)
// that check our files against other implementations.

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "RivokCore/Maps/MapPackage.hpp"
#include "RivokNet/Core/Identity.hpp"
#include "RivokPlatform/Bytes/Bytes.hpp"
#include "RivokPlatform/Crypto/Crypto.hpp"
#include "Support/HexData.hpp"

namespace rivok::testing {

/// The key of RFC 8032 section 7.1, test 1.
inline constexpr std::string_view rfc8032Seed =
    "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60";
inline constexpr std::string_view rfc8032PublicKey =
    "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a";

inline Identity identityFromSeed(std::string_view seedHex) {
  return Identity(crypto::Ed25519PrivateKey::fromRaw(hexData(seedHex)).value(), 0);
}

/// A signer of its own for each small number (the seed is the number, repeated).
inline Identity signer(int number) {
  return Identity(crypto::Ed25519PrivateKey::fromRaw(Data(32, static_cast<std::uint8_t>(number))).value(), 0);
}

/// A map description with every required key, in canonical form; `world`
/// holds the members of "world" after its box.
inline std::string mapText(const std::string& id = "m", const std::string& world = "") {
  return R"({"author":{"name":"A"},"format":1,"id":")" + id +
         R"(","name":"M","routes":[],"version":1,"world":{"box":{"origin":[0,0],"size":1000})" + world + "}}";
}

/// `world` members that list lumps by name, each of kind "city".
inline std::string lumpList(std::initializer_list<std::string_view> names) {
  std::string out = R"(,"lumps":[)";
  bool first = true;
  for (const std::string_view name : names) {
    if (!first) out += ',';
    first = false;
    out += R"({"bytes":0,"kind":"city","name":")" + std::string(name) + R"(","sha256":""})";
  }
  return out + "]";
}

/// Text wrapped in single quotes for the shell.
inline std::string shellQuoted(std::string_view text) {
  std::string out = "'";
  for (const char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

/// What a shell command printed (standard output and error together) and its exit status.
struct CommandResult {
  int status = -1;
  std::string output;
};

inline CommandResult runCommand(const std::string& command) {
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("popen failed: " + command);
  CommandResult result;
  std::array<char, 4096> buffer{};
  std::size_t count = 0;
  while ((count = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
    result.output.append(buffer.data(), count);
  const int status = ::pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace rivok::testing
