#include "RivokPlatform/Compression/Deflate.hpp"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstddef>

namespace rivok {

namespace {

constexpr int kRawWindowBits = -15;
constexpr int kMemoryLevel = 8;  // zlib's default

// zlib counts in uInt; larger buffers are handed over in pieces.
uInt chunk(std::size_t left) { return static_cast<uInt>(std::min<std::size_t>(left, UINT_MAX)); }

}  // namespace

std::optional<Data> rawDeflate(ByteView input) {
  if (input.empty()) return std::nullopt;
  z_stream stream{};
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kRawWindowBits, kMemoryLevel,
                   Z_DEFAULT_STRATEGY) != Z_OK) {
    return std::nullopt;
  }
  Data out(static_cast<std::size_t>(deflateBound(&stream, static_cast<uLong>(input.size()))));
  std::size_t inPos = 0;
  std::size_t outPos = 0;
  int result = Z_OK;
  while (result != Z_STREAM_END) {
    if (outPos == out.size()) out.resize(out.size() * 2);
    uInt inChunk = chunk(input.size() - inPos);
    uInt outChunk = chunk(out.size() - outPos);
    stream.next_in = input.data() + inPos;
    stream.avail_in = inChunk;
    stream.next_out = out.data() + outPos;
    stream.avail_out = outChunk;
    bool last = inPos + inChunk == input.size();
    result = deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
    inPos += inChunk - stream.avail_in;
    outPos += outChunk - stream.avail_out;
    if (result != Z_OK && result != Z_STREAM_END) {
      deflateEnd(&stream);
      return std::nullopt;
    }
  }
  deflateEnd(&stream);
  out.resize(outPos);
  return out;
}

std::optional<Data> rawInflate(ByteView input, std::int64_t expectedLength) {
  if (input.empty() || expectedLength <= 0 || expectedLength > kRawInflateMaxLength) {
    return std::nullopt;
  }
  z_stream stream{};
  if (inflateInit2(&stream, kRawWindowBits) != Z_OK) return std::nullopt;

  // One spare byte: a stream that would produce more than expected fills it
  // and is refused, rather than being cut off at the expected length.
  Data out(static_cast<std::size_t>(expectedLength) + 1);
  std::size_t inPos = 0;
  std::size_t outPos = 0;
  int result = Z_OK;
  while (result == Z_OK) {
    uInt inChunk = chunk(input.size() - inPos);
    uInt outChunk = chunk(out.size() - outPos);
    stream.next_in = input.data() + inPos;
    stream.avail_in = inChunk;
    stream.next_out = out.data() + outPos;
    stream.avail_out = outChunk;
    result = inflate(&stream, Z_NO_FLUSH);
    inPos += inChunk - stream.avail_in;
    outPos += outChunk - stream.avail_out;
    // Z_OK always means progress, so the loop ends: with Z_STREAM_END, or
    // Z_BUF_ERROR once input or room runs out, or a data error.
  }
  inflateEnd(&stream);
  // Only a stream that reached its final block counts: a truncated stream is
  // refused even when it happened to produce the expected count.
  if (result != Z_STREAM_END || outPos != static_cast<std::size_t>(expectedLength)) {
    return std::nullopt;
  }
  out.resize(outPos);
  return out;
}

}  // namespace rivok
