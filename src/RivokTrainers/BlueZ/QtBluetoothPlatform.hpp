#pragma once

#include <memory>

#include "RivokPlatform/Time/Scheduler.hpp"
#include "RivokTrainers/BlueZ/BlueZBackend.hpp"
#include "RivokTrainers/Bluetooth/BluetoothCentral.hpp"

namespace rivok {

/// The process's BlueZ platform over Qt Bluetooth: one low-energy discovery
/// agent for every central, the adapter's state, controllers made from an
/// address, and BlueZ's own device list over the system bus. Made on first
/// need on the Qt thread that uses it (which runs an event loop), and gone
/// with the last central that holds it.
std::shared_ptr<BlueZPlatform> sharedQtBluetoothPlatform();

/// Makes BlueZ centrals over the shared platform; their events arrive
/// through `scheduler`, which must belong to the same thread.
BluetoothCentralFactory blueZCentralFactory(Scheduler& scheduler);

}  // namespace rivok
