/*
 * Each access takes two port operations: the address register is written first, then the data port
 * reads or writes the register it selected, so nothing may change the address in between.
 */
#include "firmware/harness/pci_config_port.h"

#include "platform/cpu_primitives.h"

namespace {

constexpr UINT16 AddressPort = 0xCF8;
constexpr UINT16 DataPort = 0xCFC;
constexpr UINT32 EnableBit = 0x80000000;

// Bus 0, device 5, function 0, register 0x18 gives 0x80002818. Registers are dword-aligned: 0x1A
// selects 0x18.
void Select(UINT32 Bus, UINT32 Device, UINT32 Function, UINT32 Register) {
  IoPortWrite32(AddressPort, EnableBit | ((Bus & 0xFF) << 16) | ((Device & 0x1F) << 11) | ((Function & 7) << 8) |
                                 (Register & 0xFC));
}

}  // namespace

UINT32 PciPortRead32(UINT32 Bus, UINT32 Device, UINT32 Function, UINT32 Register) {
  Select(Bus, Device, Function, Register);
  return IoPortRead32(DataPort);
}

void PciPortWrite32(UINT32 Bus, UINT32 Device, UINT32 Function, UINT32 Register, UINT32 Value) {
  Select(Bus, Device, Function, Register);
  IoPortWrite32(DataPort, Value);
}
