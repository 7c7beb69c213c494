// Marks the driver's mutable statics. Every one of them is constant-initialised
// and carries DRIVER_STATE, which places it in one section named by the build:
// the host build snapshots that section at start and restores it before each
// test, so every test meets the driver as it was loaded (see sim/README.md).
#pragma once

#ifndef DRIVER_STATE_SECTION
#error "the build must name the driver-state section (DRIVER_STATE_SECTION)"
#endif

#define DRIVER_STATE __attribute__((section(DRIVER_STATE_SECTION)))
