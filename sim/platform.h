// One call that gives a test a freshly loaded driver on a fresh simulated
// platform, and the GoogleTest fixture built on it.
#pragma once

#include "sim/firmware.h"
#include "sim/machine.h"

namespace sim {

// Restores every driver static to its load-time value (see driver_state.cpp).
void ResetDriverState();

// A fresh machine, a fresh firmware and the driver as loaded.
void ResetPlatform();

// Calls the driver's image entry as the firmware would, with the simulated
// image handle and system table.
EFI_STATUS LoadDriver();

}  // namespace sim
