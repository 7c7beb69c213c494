// Marks the driver's mutable statics. Every one of them is constant-initialised
// and carries DRIVER_STATE, which places it where the build says:
// - DRIVER_STATE_SECTION names one section for all of them: the host build
//   snapshots that section at start and restores it before each test, so
//   every test meets the driver as it was loaded (see sim/README.md);
// - DRIVER_STATE_COMPILER_SECTIONS leaves them where the compiler puts them,
//   so that in the firmware image zero-initialised state is in .bss and takes
//   no bytes of the file.
#pragma once

#if defined(DRIVER_STATE_SECTION)
#define DRIVER_STATE __attribute__((section(DRIVER_STATE_SECTION)))
#elif defined(DRIVER_STATE_COMPILER_SECTIONS)
#define DRIVER_STATE
#else
#error "the build must place the driver state (DRIVER_STATE_SECTION or DRIVER_STATE_COMPILER_SECTIONS)"
#endif
