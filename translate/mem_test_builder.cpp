#include "translate/mem_test_builder.h"

#include "debug/debug_print.h"

namespace {

// IPMI memory event offset: uncorrectable ECC.
constexpr UINT8 SelOffsetUncorrectableEcc = 4;

}  // namespace

namespace VariantF17M3 {

// 90 A0 00.
EFI_STATUS BuildMemTestDescriptor(const MemTestErrorRecord *Record, SmbiosEventDescriptor *Out) {
  if (Record == nullptr || Out == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  Out->EventType = SmbiosEventOem;
  Out->EventCode = 0xA0;
  Out->EventDetail = 0x00;
  return EFI_SUCCESS;
}

// Memory sensor; Event Data 2 = channel in the high nibble, DIMM in the low
// one; Event Data 3 = socket.
EFI_STATUS BuildMemTestSelRecord(const MemTestErrorRecord *Record, SelRecord *Out) {
  if (Record == nullptr || Out == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  InitSelSensorFrame(Out, SelSensorMemory);

  const UINT16 Socket = Record->Socket;
  const UINT16 Channel = Record->Channel;
  const UINT16 Dimm = Record->Dimm;
  DebugMessage(DebugLevelErrorReport, "Mem Test Error: Socket %x Channel %x DIMM %x\n", static_cast<UINTN>(Socket),
               static_cast<UINTN>(Channel), static_cast<UINTN>(Dimm));

  Out->EventData1 |= SelOffsetUncorrectableEcc;
  Out->EventData2 = static_cast<UINT8>(((static_cast<UINT32>(Channel) << 4) | Dimm) & 0xFF);
  Out->EventData3 = static_cast<UINT8>(Socket & 0xFF);
  return EFI_SUCCESS;
}

}  // namespace VariantF17M3
