// Fuzzes what network trainers and shifters send: the Direct Connect framer
// and reply bodies, the service list a trainer announces, the Protocol
// Buffers fields of Zwift reports, both button readings and the cutting of
// OpenBikeControl chunks. Whatever arrives must be cut consistently: the
// frames and what stays pending account for every byte, in either split.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "RivokTrainers/Network/DirectConnect.hpp"
#include "RivokTrainers/Network/ShifterProtocols.hpp"

namespace {

using namespace rivok;

void netRequire(bool condition) {
  if (!condition) std::abort();
}

std::size_t framedSize(const std::vector<DirectConnect::Frame>& frames) {
  std::size_t total = 0;
  for (const auto& frame : frames) total += 6 + frame.body.size();
  return total;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ByteView bytes(data, size);

  DirectConnect::Framer whole;
  const auto frames = whole.append(bytes);
  netRequire(framedSize(frames) + whole.pending.size() == size);
  DirectConnect::Framer split;
  auto pieces = split.append(bytes.first(size / 2));
  const auto rest = split.append(bytes.subspan(size / 2));
  pieces.insert(pieces.end(), rest.begin(), rest.end());
  netRequire(pieces == frames && split.pending == whole.pending);

  netRequire(DirectConnect::uuids(bytes).size() == size / 16);
  if (const auto list = DirectConnect::characteristics(bytes))
    netRequire(list->characteristics.size() == (size - 16) / 17);
  if (const auto read = DirectConnect::value(bytes)) netRequire(read->value.size() == size - 16);
  const std::string text = toString(bytes);
  for (const auto& uuid : DirectConnect::serviceUUIDs(text)) netRequire(!uuid.empty());
  (void)DirectConnect::uuidBytes(text);

  (void)ZwiftShifters::fields(bytes);
  ShiftReader zwift;
  for (int round = 0; round < 2; ++round) {
    const int steps = zwift.readZwift(bytes);
    netRequire(steps >= -4 && steps <= 4);
  }
  ShiftReader obc;
  // A report may press, release and press again; each press is one pair.
  const auto pairs = static_cast<int>(size / 2);
  const int steps = obc.readOpenBikeControl(bytes);
  netRequire(steps >= -pairs && steps <= pairs);
  for (ByteView report : OpenBikeControl::cutReports(bytes)) {
    netRequire(!report.empty() && report[0] == 0x01);
    netRequire(report.data() >= data && report.data() + report.size() <= data + size);
  }
  return 0;
}
