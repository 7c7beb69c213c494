// VariantF17M3::BuildMcaSelRecord: the SEL record of one bank, by the first
// of SelRows that matches it.
#include "debug/debug_print.h"
#include "translate/mca_builders.h"
#include "translate/mca_f17m3_sel_rows.h"
#include "translate/mca_lowest_set_bit.h"

namespace VariantF17M3 {

namespace {

UINT8 UmcChannelCode(UINT8 Channel) {
  return Channel < sizeof(UmcChannelCodeTable) ? UmcChannelCodeTable[Channel] : UmcChannelUnknown;
}

// High nibble: the controller instance (0xF when unknown); bit 0: the lowest
// set bit of ErrorAddr bits 35:32 is bit 2 or 3.
UINT8 UmcAddressCode(const McaBankEntry &Bank) {
  const UINT32 AddressBits = static_cast<UINT32>(Bank.ErrorAddr() >> 32) & 0xF;
  const UINT32 LowestBit = AddressBits != 0 ? LowestSetBitIndex32(AddressBits) : 0;
  return static_cast<UINT8>((static_cast<UINT32>(McaInstanceIndex(Bank.McaIpid)) << 4) | (LowestBit >> 1));
}

EFI_STATUS BuildUmcSelRecord(const McaErrorRecord &Record, const McaBankEntry &Bank, SelRecord *Out,
                             const UINT8 *Dimm, const McaLocation *Location) {
  // The channel and socket of a DRAM ECC error, and the debug line of every
  // memory-controller error, come from the McaLocation.
  if (Location == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  InitSelSensorFrame(Out, SelSensorMemory);
  const UINT8 Ext = Bank.ErrorCodeExt();
  DebugMessage(DebugLevelErrorReport, "MCA UMC Error:Type %x Socket %x Channel %x DIMM %x\n",
               static_cast<UINT32>(Ext), static_cast<UINT32>(Location->Socket),
               static_cast<UINT32>(Location->Channel), static_cast<UINT32>(Dimm != nullptr && *Dimm > 1 ? 1 : 0));
  for (const UmcSelRow &Row : UmcSelRows) {
    if (Row.Ext != Ext) {
      continue;
    }
    Out->EventData1 |= McaSeverityCode(McaSeverityRule::UcOrDeferred, Bank);
    if (Row.DramEcc) {
      Out->EventData1 &= 0x0F;
      Out->EventData2 = UmcChannelCode(Location->Channel);
      Out->EventData3 = Location->Socket;
    } else {
      Out->EventData2 = UmcAddressCode(Bank);
      Out->EventData3 = static_cast<UINT8>(Record.Socket | Row.EventData3Or);
    }
    return EFI_SUCCESS;
  }
  return EFI_NOT_FOUND;
}

}  // namespace

EFI_STATUS BuildMcaSelRecord(const McaErrorRecord *Record, SelRecord *Out, const UINT8 *DimmSelector,
                             const McaLocation *Location, UINT8 BankIndex) {
  if (Record == nullptr || Out == nullptr || BankIndex >= Record->BankCount) {
    return EFI_INVALID_PARAMETER;
  }
  const McaBankEntry &Bank = *Record->F17M3Bank(BankIndex);
  for (const McaSelRow &Row : SelRows) {
    if (!McaBankMatches(Row.Match, Bank)) {
      continue;
    }
    if (Row.MemoryController) {
      return BuildUmcSelRecord(*Record, Bank, Out, DimmSelector, Location);
    }
    InitSelSensorFrame(Out, SelSensorOem);
    Out->EventData1 |= McaSeverityCode(Row.Offset, Bank);
    Out->EventData2 = Record->LocationByte();
    const UINT8 InfoBits = Row.EventData3InfoBits && Bank.SyndV() ? McaInfoDetailBits(Bank) : 0;
    Out->EventData3 = static_cast<UINT8>(Row.EventData3 | InfoBits);
    return EFI_SUCCESS;
  }
  return EFI_NOT_FOUND;
}

}  // namespace VariantF17M3
