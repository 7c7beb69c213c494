// Every test starts from the driver's load-time state. All mutable driver
// statics are constant-initialised and placed in the "drvstate" section
// (driver_state.h); the section is copied before main() runs, while it still
// holds the values the image was loaded with, and copied back on each reset.
#include <cstring>
#include <vector>

#include "core/driver_entry.h"
#include "sim/platform.h"

extern "C" {
extern char __start_drvstate[] __attribute__((weak));
extern char __stop_drvstate[] __attribute__((weak));
}

namespace sim {

namespace {
std::vector<char> &Snapshot() {
  static std::vector<char> snapshot;
  return snapshot;
}

__attribute__((constructor)) void TakeDriverStateSnapshot() {
  if (__start_drvstate != nullptr && __stop_drvstate != nullptr) {
    Snapshot().assign(__start_drvstate, __stop_drvstate);
  }
}
}  // namespace

void ResetDriverState() {
  if (__start_drvstate != nullptr && !Snapshot().empty()) {
    std::memcpy(__start_drvstate, Snapshot().data(), Snapshot().size());
  }
}

void ResetPlatform() {
  Machine::Get().Reset();
  Firmware::Get().Reset();
  ResetDriverState();
}

EFI_STATUS LoadDriver() {
  Firmware &fw = Firmware::Get();
  return DriverEntry(fw.ImageHandle(), fw.SystemTable());
}

}  // namespace sim
