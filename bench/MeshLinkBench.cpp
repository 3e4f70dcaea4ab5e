#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Ratio.hpp"
#include "RivokNet/Core/Identity.hpp"
#include "RivokNet/Core/LinkKeys.hpp"
#include "RivokNet/Core/NodeRecords.hpp"
#include "RivokNet/Core/Packets.hpp"
#include "RivokPlatform/Crypto/Crypto.hpp"

namespace {

using namespace rivok;

// One greeting as the defences check it: the sender's work, the cookie for
// its endpoint, and the signature.
struct CheckedGreeting {
  Wire::Signed packet;
  std::uint64_t pow = 0;
  Data cookieInput;  // compact endpoint, then the sender key
  Data cookie;
};

std::vector<CheckedGreeting> greetingBatch(const Data& cookieKey) {
  std::vector<CheckedGreeting> batch;
  for (std::uint8_t i = 0; i < 32; ++i) {
    const Identity identity(*crypto::Ed25519PrivateKey::fromRaw(Data(32, static_cast<std::uint8_t>(i + 1))),
                            i);
    const Endpoint from = Endpoint::fromV4(0x2E000000u + i, 4000);
    Data input = from.compact();
    const Data key = identity.publicKey();
    input.insert(input.end(), key.begin(), key.end());
    Data cookie = crypto::hmacSha256(cookieKey, input);
    cookie.resize(Wire::cookieSize);
    Handshake hs;
    hs.card = NodeCard{NodeRole::peer, "bench", "bench", i, {}};
    hs.exchange = Data(32, 3);
    hs.cookie = cookie;
    Data payload = hs.encoded();
    payload.resize(900, 0);
    const Data raw = *Wire::seal(Wire::SignedKind::hello, payload, identity, 1704067200000ULL + i);
    batch.push_back({*Wire::peek(raw), i, std::move(input), std::move(cookie)});
  }
  return batch;
}

// Greetings admitted and verified through the crypto wrapper (work SHA-256,
// cookie HMAC, Ed25519) against raw OpenSSL checking the same packets.
void greetingChecksAgainstRawOpenSSL(benchmark::State& state) {
  const Data cookieKey(32, 0x5A);
  const auto batch = greetingBatch(cookieKey);
  std::int64_t checked = 0;
  double checking = 0;
  rivok::bench::compare(
      state,
      [&] {
        const auto started = std::chrono::steady_clock::now();
        for (const auto& g : batch) {
          bool ok = Identity::checkWork(g.packet.sender, g.pow, 0);
          Data mac = crypto::hmacSha256(cookieKey, g.cookieInput);
          mac.resize(Wire::cookieSize);
          ok = ok && crypto::constantTimeEqual(mac, g.cookie) && Wire::verify(g.packet);
          benchmark::DoNotOptimize(ok);
        }
        checked += static_cast<std::int64_t>(batch.size());
        checking += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
      },
      [&] {
        for (const auto& g : batch) {
          unsigned char digest[32];
          unsigned int length = 0;
          std::uint8_t workInput[40];
          std::memcpy(workInput, g.packet.sender.data(), 32);
          for (int b = 0; b < 8; ++b) workInput[32 + b] = static_cast<std::uint8_t>(g.pow >> (56 - 8 * b));
          EVP_Digest(workInput, sizeof workInput, digest, &length, EVP_sha256(), nullptr);
          unsigned char mac[32];
          HMAC(EVP_sha256(), cookieKey.data(), static_cast<int>(cookieKey.size()), g.cookieInput.data(),
               g.cookieInput.size(), mac, &length);
          EVP_PKEY* key = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, g.packet.sender.data(),
                                                      g.packet.sender.size());
          EVP_MD_CTX* context = EVP_MD_CTX_new();
          EVP_DigestVerifyInit(context, nullptr, nullptr, nullptr, key);
          const std::size_t signedLength = g.packet.raw.size() - Wire::signatureSize;
          const int ok = EVP_DigestVerify(context, g.packet.raw.data() + signedLength, Wire::signatureSize,
                                          g.packet.raw.data(), signedLength);
          EVP_MD_CTX_free(context);
          EVP_PKEY_free(key);
          benchmark::DoNotOptimize(ok);
          benchmark::DoNotOptimize(mac);
          benchmark::DoNotOptimize(digest);
        }
      });
  if (checking > 0) state.counters["greetingsPerSecond"] = static_cast<double>(checked) / checking;
}
BENCHMARK(greetingChecksAgainstRawOpenSSL);

// Link-frame codes checked through `LinkSecret` against raw OpenSSL HMAC over
// the same bytes.
void linkCodesAgainstRawOpenSSL(benchmark::State& state) {
  const LinkSecret sender{Data(32, 0x11), true};
  const LinkSecret receiver{Data(32, 0x11), false};
  std::vector<Wire::LinkFrame> frames;
  for (std::uint32_t i = 0; i < 64; ++i) {
    frames.push_back(*Wire::frame(Wire::seal(Wire::LinkKind::presence, Data(60 + i, 2), 9, i + 1, sender)));
  }
  std::int64_t checked = 0;
  double checking = 0;
  rivok::bench::compare(
      state,
      [&] {
        const auto started = std::chrono::steady_clock::now();
        for (const auto& frame : frames) benchmark::DoNotOptimize(frame.isGenuine(receiver));
        checked += static_cast<std::int64_t>(frames.size());
        checking += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
      },
      [&] {
        for (const auto& frame : frames) {
          Data message;
          message.reserve(frame.covered.size() + 1);
          message.push_back(1);
          message.insert(message.end(), frame.covered.begin(), frame.covered.end());
          unsigned char mac[32];
          unsigned int length = 0;
          HMAC(EVP_sha256(), receiver.key.data(), static_cast<int>(receiver.key.size()), message.data(),
               message.size(), mac, &length);
          benchmark::DoNotOptimize(std::memcmp(mac, frame.code.data(), LinkSecret::codeSize) == 0);
        }
      });
  if (checking > 0) state.counters["framesPerSecond"] = static_cast<double>(checked) / checking;
}
BENCHMARK(linkCodesAgainstRawOpenSSL);

}  // namespace
