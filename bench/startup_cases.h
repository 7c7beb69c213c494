// The driver's share of boot time: DriverEntry until it returns, on a fresh
// platform as the firmware hands it over (a HOB list without heap buffers, a
// debug-print protocol, no event logger yet), and one discovery pass over 0,
// 1 and 5 installed event loggers (logger n serves log type n, so that five
// loggers take 1 + 2 + 3 + 4 + 5 activation queries). A case is measured the
// way the report cases are: first once with checking peers, then its cost.
#pragma once

#include <string>
#include <vector>

#include "efi_base.h"

namespace bench {

enum class StartupKind { DriverEntry, Discovery };

// The figures of a start-up case.
struct StartupCosts {
  unsigned long long instructions;
  unsigned long long serviceCalls;      // boot-service calls the driver made
  unsigned long long hardwareAccesses;  // port and memory-mapped reads and writes
};

struct StartupCase {
  const char *name;
  StartupKind kind;
  UINT8 variant;
  unsigned loggers;  // Discovery: installed event loggers
  // About 1.5 times what the driver measured when it was set (bench/README.md,
  // "Why these budgets", says why).
  StartupCosts budget;
};

const std::vector<StartupCase> &StartupCases();

// Brings the platform to where the measured call starts: fresh for
// DriverEntry; for a discovery pass, the driver loaded and the loggers
// installed. Empty, or what went wrong.
std::string PrepareStartup(const StartupCase &c);

// The measured call: DriverEntry (its status), or the notification that
// runs one discovery pass (EFI_SUCCESS: a notification returns nothing).
EFI_STATUS RunStartup(const StartupCase &c);

struct StartupEffects {
  StartupCosts costs{};           // all but the instructions, which callgrind counts
  size_t otherAccesses = 0;       // CPUID, MSR, debug and control registers
  std::string problem;            // the call did not take the expected path
};

// Prepares and runs the case once with checking peers and tells what it did.
StartupEffects CheckStartup(const StartupCase &c);

}  // namespace bench
