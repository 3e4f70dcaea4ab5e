#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string_view>

#include "RivokNet/Core/Endpoint.hpp"
#include "RivokPlatform/Bytes/Bytes.hpp"

namespace rivok::testing {

/// RFC 8032 section 7.1, test 1: an Ed25519 seed and its public key, which
/// is also the node id of the identity made from it.
inline constexpr const char* seedA = "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60";
inline constexpr const char* idA = "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a";

/// An endpoint written as text ("1.2.3.4:80", "[::1]:6881"); a text that does
/// not parse fails the test and gives the empty endpoint.
inline Endpoint at(std::string_view text) {
  auto endpoint = Endpoint::parse(text);
  EXPECT_TRUE(endpoint) << text;
  return endpoint.value_or(Endpoint());
}

/// Bytes from hexadecimal test vectors, which are well formed.
inline Data h(std::string_view hex) {
  return *dataFromHex(hex);
}

/// The first `n` bytes.
inline Data prefix(const Data& bytes, std::size_t n) {
  return Data(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
}

}  // namespace rivok::testing
