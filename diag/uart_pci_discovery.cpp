#include "diag/uart_pci_discovery.h"

#include "diag/debug_output_settings.h"
#include "diag/uart_send.h"
#include "diag/uart_settings.h"

namespace {

constexpr UINTN PathSlots = sizeof(UartPciPath) / sizeof(UartPciPath[0]);
static_assert(UartPciPath[PathSlots - 1].Device == UartPciPathEnd, "the UART PCI path needs its end entry");

// Configuration registers.
constexpr UINT32 CommandRegister = 0x04;
constexpr UINT32 FirstBar = 0x10;
constexpr UINT32 BarCount = 6;
constexpr UINT32 SecondaryBusRegister = 0x19;
constexpr UINT32 SubordinateBusRegister = 0x1A;
constexpr UINT32 IoBaseRegister = 0x1C;
constexpr UINT32 IoLimitRegister = 0x1D;
constexpr UINT32 MemoryBaseRegister = 0x20;
constexpr UINT32 MemoryLimitRegister = 0x22;
constexpr UINT32 IoBaseUpperRegister = 0x30;
constexpr UINT32 IoLimitUpperRegister = 0x32;

constexpr UINT16 IoSpaceDecoding = 0x1;
constexpr UINT16 MemorySpaceDecoding = 0x2;
constexpr UINT16 PowerStateBits = 0x3;
// Keeps bits 15:2 and clears the two power state bits, which selects D0.
constexpr UINT16 PowerStateD0Mask = 0xFFFC;
constexpr UINT8 IoDecoding32 = 0x1;
constexpr UINT32 BarIsIo = 0x1;
constexpr UINT32 IoBarMask = 0xFFFFFFF8;
constexpr UINT32 MemoryBarMask = 0xFFFFFFF0;
constexpr UINT16 MemoryWindowMask = 0xFFF0;
// Keeps only the FIFO-in-use bit 0 and the large-FIFO bit 5 of the setting: 0x27 would become
// 0x21.
constexpr UINT8 FifoControlAfterPowerUp = 0x21;

// I/O windows in 4 KiB units, memory windows as address bits 31:20 in bits 15:4.
struct Window {
  UINT32 Low;
  UINT32 High;
};
// The starting windows span 64 KiB of ports and 4 GiB of memory: unit 0xF covers ports 0xF000 to
// 0xFFFF, and 0xFFF0 is the last megabyte below 4 GiB.
constexpr Window WholeIoSpace = {0, 0xF};
constexpr Window WholeMemorySpace = {0, 0xFFF0};

constexpr UINT16 DecodingBit = UartMemoryMapped ? MemorySpaceDecoding : IoSpaceDecoding;

// The end entry asserted above keeps this scan inside the array.
UINTN PathEntries(void) {
  UINTN Entries = 0;
  while (UartPciPath[Entries].Device != UartPciPathEnd) {
    ++Entries;
  }
  return Entries;
}

PciCfgAddress FunctionAddress(UINT32 Bus, const UartPciPathEntry &Entry) {
  return PciCfgAddressOf(Bus, Entry.Device & 0x1F, Entry.Function & 0x7, 0);
}

BOOLEAN Within(const Window &Bounds, UINT32 Value) { return Value >= Bounds.Low && Value <= Bounds.High; }

// Narrows Current to [Low, High] when that lies inside it.
BOOLEAN NarrowWindow(Window &Current, UINT32 Low, UINT32 High) {
  // A bridge that forwards nothing has its base above its limit, hence the first test. With
  // Current at 2 to 5, a range of 3 to 4 is taken, while 4 to 6 is refused and leaves Current
  // unchanged.
  if (High < Low || !Within(Current, Low) || High > Current.High) {
    return FALSE;
  }
  Current = {Low, High};
  return TRUE;
}

UINT32 ReadIoBound(PciCfgAddress Bridge, UINT32 ByteRegister, UINT32 UpperRegister) {
  const UINT8 Byte = PciCfgRead8(Bridge + ByteRegister);
  const UINT16 Upper = (Byte & IoDecoding32) != 0 ? PciCfgRead16(Bridge + UpperRegister) : 0;
  return BridgeIoWindowBound(Byte, Upper);
}

// Brings a function with a power management register to D0; TRUE when it was not there.
BOOLEAN BringToD0(PciCfgAddress Function, UINT16 PowerControlOffset) {
  // Offset 0 must be ruled out before the read, because a function's vendor ID lies there.
  if (PowerControlOffset == 0 || (PciCfgRead16(Function + PowerControlOffset) & PowerStateBits) == 0) {
    return FALSE;
  }
  PciCfgAnd16(Function + PowerControlOffset, PowerStateD0Mask);
  return TRUE;
}

// What the validation leaves: the bus of the UART function and the windows
// every bridge on the way forwards.
struct ValidatedPath {
  UINT32 Bus;
  Window IoWindow;
  Window MemoryWindow;
};

// Validation: every bridge forwards a bus range and a window inside the one
// above it. FALSE when one does not.
BOOLEAN ValidateBridges(UINTN Bridges, ValidatedPath &Path) {
  Path = {0, WholeIoSpace, WholeMemorySpace};
  for (UINTN Index = 0; Index < Bridges; ++Index) {
    const PciCfgAddress Bridge = FunctionAddress(Path.Bus, UartPciPath[Index]);
    const UINT8 Secondary = PciCfgRead8(Bridge + SecondaryBusRegister);
    const UINT8 Subordinate = PciCfgRead8(Bridge + SubordinateBusRegister);
    if (Secondary == 0 || Secondary > Subordinate) {
      return FALSE;
    }
    if (UartMemoryMapped) {
      const UINT32 Low = PciCfgRead16(Bridge + MemoryBaseRegister) & MemoryWindowMask;
      const UINT32 High = PciCfgRead16(Bridge + MemoryLimitRegister) & MemoryWindowMask;
      if (!NarrowWindow(Path.MemoryWindow, Low, High)) {
        return FALSE;
      }
    } else {
      const UINT32 Low = ReadIoBound(Bridge, IoBaseRegister, IoBaseUpperRegister);
      const UINT32 High = ReadIoBound(Bridge, IoLimitRegister, IoLimitUpperRegister);
      if (!NarrowWindow(Path.IoWindow, Low, High)) {
        return FALSE;
      }
    }
    Path.Bus = Secondary;
  }
  return TRUE;
}

// The UART function's registers: the first BAR of the kind in use,
// programmed with SerialPortBase when empty, and reachable through the
// path's windows. 0 when there is none.
UINT32 AssignUartBase(PciCfgAddress Function, const ValidatedPath &Path) {
  const UINT32 Mask = UartMemoryMapped ? MemoryBarMask : IoBarMask;
  PciCfgAddress Bar = 0;
  for (UINT32 Index = 0; Index < BarCount && Bar == 0; ++Index) {
    const PciCfgAddress Candidate = Function + FirstBar + 4 * static_cast<PciCfgAddress>(Index);
    const BOOLEAN IsIo = (PciCfgRead32(Candidate) & BarIsIo) != 0;
    if (IsIo != UartMemoryMapped) {
      Bar = Candidate;
    }
  }
  if (Bar == 0) {
    return 0;
  }
  const UINT32 Base = ProgramBarIfEmpty(Bar, static_cast<UINT32>(SerialPortBase), Mask);
  // A BAR that still reads 0 decodes nothing: there are no registers to reach.
  const BOOLEAN Reachable = UartMemoryMapped ? Within(Path.MemoryWindow, (Base >> 16) & MemoryWindowMask)
                                             : Within(Path.IoWindow, Base >> 12);
  return Base != 0 && Reachable ? Base : 0;
}

// Enabling: the UART function first, then the bridges from bus 0 down.
void EnablePath(UINTN Bridges, PciCfgAddress Function, UINT16 PowerControlOffset, UINT32 Base) {
  PciCfgOr16(Function + CommandRegister, DecodingBit);
  if (BringToD0(Function, PowerControlOffset)) {
    UartSetRegister(Base, UartFifoControl, UartFifoSetting & FifoControlAfterPowerUp);
  }
  UINT32 Bus = 0;
  for (UINTN Index = 0; Index < Bridges; ++Index) {
    const PciCfgAddress Bridge = FunctionAddress(Bus, UartPciPath[Index]);
    PciCfgOr16(Bridge + CommandRegister, DecodingBit);
    BringToD0(Bridge, UartPciPath[Index].PowerControlOffset);
    Bus = PciCfgRead8(Bridge + SecondaryBusRegister);
  }
}

}  // namespace

UINT32 BridgeIoWindowBound(UINT8 Byte, UINT16 Upper) {
  if ((Byte & IoDecoding32) == 0) {
    return static_cast<UINT32>(Byte >> 4);
  }
  // Byte 0xD1 with Upper 1 gives 0x1D, port 0x1D000; with Upper 0 it gives 0xD.
  return (static_cast<UINT32>(Upper) << 4) | static_cast<UINT32>(Byte >> 4);
}

UINT32 ProgramBarIfEmpty(PciCfgAddress BarAddress, UINT32 DefaultBase, UINT32 Mask) {
  // The mask removes the type bits, so an empty I/O BAR that reads 0x1 still counts as empty.
  const UINT32 Current = PciCfgRead32(BarAddress) & Mask;
  if (Current != 0) {
    return Current;
  }
  PciCfgWrite32(BarAddress, DefaultBase & Mask);
  return PciCfgRead32(BarAddress) & Mask;
}

UINTN FindUartBase(void) {
  const UINTN Entries = PathEntries();
  if (Entries == 0) {
    return SerialPortBase;
  }
  const UINTN Bridges = Entries - 1;
  ValidatedPath Path;
  if (!ValidateBridges(Bridges, Path)) {
    return 0;
  }
  const UartPciPathEntry &Uart = UartPciPath[Bridges];
  const PciCfgAddress Function = FunctionAddress(Path.Bus, Uart);
  const UINT32 Base = AssignUartBase(Function, Path);
  if (Base == 0) {
    return 0;
  }
  EnablePath(Bridges, Function, Uart.PowerControlOffset, Base);
  return Base;
}
