// Read-modify-write forms, the access-width dispatch and PCI configuration
// through the ECAM window, all built on the processor primitives.
#include "platform/hw_access.h"

#include "platform/error_stop.h"

namespace {

// One row per valid code without bit 7; the code's own bit 7 is ignored.
struct AccessWidthRow {
  AccessWidthCode Code;
  UINT32 Bytes;
};

constexpr AccessWidthRow AccessWidthTable[] = {
    {1, 1},
    {2, 2},
    {3, 4},
};

constexpr AccessWidthCode AccessWidthIgnoredBit = 0x80;

// Width in bytes the code selects; 0 for an invalid code.
constexpr UINT32 AccessWidthBytes(AccessWidthCode Code) {
  const AccessWidthCode Base = Code & ~AccessWidthIgnoredBit;
  for (const AccessWidthRow &Row : AccessWidthTable) {
    if (Row.Code == Base) {
      return Row.Bytes;
    }
  }
  return 0;
}

static_assert(AccessWidthBytes(0x82) == 2 && AccessWidthBytes(0x80) == 0 && AccessWidthBytes(0x84) == 0);

}  // namespace

UINT16 MemIoOr16(UINT64 Address, UINT16 Mask) {
  return MemIoWrite16(Address, static_cast<UINT16>(MemIoRead16(Address) | Mask));
}

UINT16 MemIoAnd16(UINT64 Address, UINT16 Mask) {
  return MemIoWrite16(Address, static_cast<UINT16>(MemIoRead16(Address) & Mask));
}

UINT64 MsrOr64(UINT32 Index, UINT64 Mask) { return MsrWrite64(Index, MsrRead64(Index) | Mask); }

// The dispatch is the same for port and memory-mapped space: one access of
// the selected width through that space's primitives. An invalid code stops
// with the operation's own code; if the stop returns, no access is made and a
// read buffer keeps its contents.
namespace {

template <typename AddressType>
struct AccessSpace {
  UINT8 (*Read8)(AddressType);
  UINT16 (*Read16)(AddressType);
  UINT32 (*Read32)(AddressType);
  UINT8 (*Write8)(AddressType, UINT8);
  UINT16 (*Write16)(AddressType, UINT16);
  UINT32 (*Write32)(AddressType, UINT32);
};

constexpr AccessSpace<UINT16> PortSpace = {IoPortRead8,  IoPortRead16,  IoPortRead32,
                                           IoPortWrite8, IoPortWrite16, IoPortWrite32};
constexpr AccessSpace<UINT64> MemorySpace = {MemIoRead8,  MemIoRead16,  MemIoRead32,
                                             MemIoWrite8, MemIoWrite16, MemIoWrite32};

template <typename AddressType>
void ReadByWidth(const AccessSpace<AddressType> &Space, AccessWidthCode Width, AddressType Address,
                        void *Buffer, UINT32 StopCode) {
  switch (AccessWidthBytes(Width)) {
    case 1:
      *static_cast<UINT8 *>(Buffer) = Space.Read8(Address);
      return;
    case 2:
      *static_cast<UINT16 *>(Buffer) = Space.Read16(Address);
      return;
    case 4:
      *static_cast<UINT32 *>(Buffer) = Space.Read32(Address);
      return;
    default:
      ErrorStop(StopCode);
      return;
  }
}

template <typename AddressType>
void WriteByWidth(const AccessSpace<AddressType> &Space, AccessWidthCode Width, AddressType Address,
                         const void *Buffer, UINT32 StopCode) {
  switch (AccessWidthBytes(Width)) {
    case 1:
      Space.Write8(Address, *static_cast<const UINT8 *>(Buffer));
      return;
    case 2:
      Space.Write16(Address, *static_cast<const UINT16 *>(Buffer));
      return;
    case 4:
      Space.Write32(Address, *static_cast<const UINT32 *>(Buffer));
      return;
    default:
      ErrorStop(StopCode);
      return;
  }
}

}  // namespace

void IoPortReadByWidth(AccessWidthCode Width, UINT16 Port, void *Buffer) {
  ReadByWidth(PortSpace, Width, Port, Buffer, ErrorStopIoPortReadWidth);
}

void IoPortWriteByWidth(AccessWidthCode Width, UINT16 Port, const void *Buffer) {
  WriteByWidth(PortSpace, Width, Port, Buffer, ErrorStopIoPortWriteWidth);
}

void MemIoReadByWidth(AccessWidthCode Width, UINT64 Address, void *Buffer) {
  ReadByWidth(MemorySpace, Width, Address, Buffer, ErrorStopMemIoReadWidth);
}

void MemIoWriteByWidth(AccessWidthCode Width, UINT64 Address, const void *Buffer) {
  WriteByWidth(MemorySpace, Width, Address, Buffer, ErrorStopMemIoWriteWidth);
}

// Configuration space is memory-mapped at EcamBaseAddress + address; the
// address is passed through untested.
UINT8 EcamRead8(PciCfgAddress Address) { return MemIoRead8(EcamBaseAddress + Address); }
UINT16 EcamRead16(PciCfgAddress Address) { return MemIoRead16(EcamBaseAddress + Address); }
UINT32 EcamRead32(PciCfgAddress Address) { return MemIoRead32(EcamBaseAddress + Address); }
UINT32 EcamWrite32(PciCfgAddress Address, UINT32 Value) { return MemIoWrite32(EcamBaseAddress + Address, Value); }
UINT16 EcamOr16(PciCfgAddress Address, UINT16 Mask) { return MemIoOr16(EcamBaseAddress + Address, Mask); }
UINT16 EcamAnd16(PciCfgAddress Address, UINT16 Mask) { return MemIoAnd16(EcamBaseAddress + Address, Mask); }

UINT8 PciCfgRead8(PciCfgAddress Address) { return EcamRead8(Address); }
UINT16 PciCfgRead16(PciCfgAddress Address) { return EcamRead16(Address); }
UINT32 PciCfgRead32(PciCfgAddress Address) { return EcamRead32(Address); }
UINT32 PciCfgWrite32(PciCfgAddress Address, UINT32 Value) { return EcamWrite32(Address, Value); }
UINT16 PciCfgOr16(PciCfgAddress Address, UINT16 Mask) { return EcamOr16(Address, Mask); }
UINT16 PciCfgAnd16(PciCfgAddress Address, UINT16 Mask) { return EcamAnd16(Address, Mask); }
