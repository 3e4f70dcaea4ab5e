#include "RivokTrainers/Hub/PairingHints.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RivokTrainers/HubBench.hpp"

namespace rivok {
namespace {

using State = BluetoothCentral::State;
using HintKind = PairingHint::Kind;
using Situation = PairingHint::Situation;

Situation connectedTrainer(TrainerControlState control, std::optional<double> quietFor = std::nullopt) {
  Situation s;
  s.bluetooth = State::poweredOn;
  s.trainerConnected = true;
  s.control = std::move(control);
  s.quietFor = quietFor;
  return s;
}

Situation lookedAround(State bluetooth, int found) {
  Situation s;
  s.bluetooth = bluetooth;
  s.lookedAWhile = true;
  s.trainersFound = found;
  return s;
}

TEST(PairingHints, Table) {
  Situation demoUnsupported;
  demoUnsupported.bluetooth = State::unsupported;
  demoUnsupported.demo = true;
  demoUnsupported.silentShifters = {"Left"};
  demoUnsupported.trainerConnected = true;
  demoUnsupported.control = TrainerControlState::denied("x");
  Situation demoOffDenied = demoUnsupported;
  demoOffDenied.bluetooth = State::poweredOff;
  demoOffDenied.localNetworkDenied = true;
  Situation shifters = lookedAround(State::poweredOn, 1);
  shifters.silentShifters = {"", "Left", "Right"};

  const struct {
    const char* what;
    Situation situation;
    std::vector<PairingHint> hints;
  } cases[] = {
      {"demo, unsupported", demoUnsupported, {}},
      {"demo, off, network denied",
       demoOffDenied,
       {PairingHint::of(HintKind::bluetoothOff), PairingHint::of(HintKind::localNetworkDenied)}},
      {"unauthorized", lookedAround(State::unauthorized, 0), {PairingHint::of(HintKind::bluetoothDenied)}},
      {"unsupported", lookedAround(State::unsupported, 0), {PairingHint::of(HintKind::noBluetooth)}},
      {"off: never nothing found",
       lookedAround(State::poweredOff, 0),
       {PairingHint::of(HintKind::bluetoothOff)}},
      {"unknown", lookedAround(State::unknown, 0), {}},
      {"resetting", lookedAround(State::resetting, 0), {}},
      {"on, nothing found", lookedAround(State::poweredOn, 0), {PairingHint::of(HintKind::nothingFound)}},
      {"on, one found", lookedAround(State::poweredOn, 1), {}},
      {"denied and quiet",
       connectedTrainer(TrainerControlState::denied("other app"), 12.9),
       {PairingHint::of(HintKind::controlElsewhere), PairingHint::quiet(12)}},
      {"unsupported control",
       connectedTrainer(TrainerControlState::unsupported()),
       {PairingHint::of(HintKind::powerOnly)}},
      {"none", connectedTrainer(TrainerControlState::none()), {}},
      {"requesting", connectedTrainer(TrainerControlState::requesting()), {}},
      {"granted, quiet", connectedTrainer(TrainerControlState::granted(), 60), {PairingHint::quiet(60)}},
      {"shifters in the given order",
       shifters,
       {PairingHint::shifterSilent(""), PairingHint::shifterSilent("Left"),
        PairingHint::shifterSilent("Right")}},
  };
  for (const auto& c : cases) EXPECT_EQ(PairingHint::hints(c.situation), c.hints) << c.what;

  // Connected with a look around done: the quiet hint, never nothing found.
  Situation both = connectedTrainer(TrainerControlState::granted(), 10);
  both.lookedAWhile = true;
  EXPECT_EQ(PairingHint::hints(both), (std::vector<PairingHint>{PairingHint::quiet(10)}));
}

TEST(PairingHints, TheHubCountsTrainersSortsShiftersAndSignalsChanges) {
  testing::HubBench setup;
  TrainerHub& hub = *setup.hub;
  int changes = 0;
  QObject::connect(&hub, &TrainerHub::pairingHintsChanged, [&] { ++changes; });

  // A device named like a trainer but also as never to connect does not
  // count (held by the computer, it is listed all the same); a network
  // trainer does.
  auto shifter = SimulatedRadio::heartRateStrap(testing::deviceId(1), "Wattbike ATOMSHIFTER");
  shifter.advertising = false;
  shifter.connectedToSystem = true;
  setup.bench.radio.add(shifter);
  hub.ble().startScan();
  setup.bench.settle();
  ASSERT_EQ(hub.ble().devices().size(), 1u);
  EXPECT_TRUE(hub.pairingHints().empty());
  setup.bench.advance(15);
  EXPECT_EQ(hub.pairingHints(), (std::vector<PairingHint>{PairingHint::of(HintKind::nothingFound)}));
  const int afterLook = changes;
  EXPECT_GE(afterLook, 1);

  setup.network->setDevices({{"Net", {}, ServiceEndpoint::hostPort("127.0.0.1", 36866)}});
  EXPECT_TRUE(hub.pairingHints().empty());
  EXPECT_EQ(changes, afterLook + 1);

  setup.shifters->setConnected({{"b", ShifterLink::quiet},
                                {"a", ShifterLink::quiet},
                                {"c", ShifterLink::ready},
                                {"d", ShifterLink::quiet}});
  setup.shifters->setNames({{"a", "Zed"}, {"b", "Alpha"}, {"c", "Ready"}});
  EXPECT_EQ(hub.pairingHints(),
            (std::vector<PairingHint>{PairingHint::shifterSilent(""), PairingHint::shifterSilent("Alpha"),
                                      PairingHint::shifterSilent("Zed")}));

  const int before = changes;
  setup.bench.radio.setState(State::poweredOff);
  setup.bench.settle();
  EXPECT_EQ(hub.pairingHints().front(), PairingHint::of(HintKind::bluetoothOff));
  EXPECT_EQ(changes, before + 1);
  setup.network->setDenied(true);
  EXPECT_EQ(changes, before + 2);
  setup.network->setDevices({{"Net", {}, ServiceEndpoint::hostPort("127.0.0.1", 36866)}});
  EXPECT_EQ(changes, before + 2) << "the same list: no signal";
}

}  // namespace
}  // namespace rivok
