// The VariantF17M3 machine-check builders: one bank, BankIndex, of the
// record, by the first row of its table that matches it.
#include "base/arith.h"
#include "debug/debug_print.h"
#include "translate/mca_builders.h"
#include "translate/mca_f17m3_rows.h"
#include "translate/record_dispatch.h"

namespace VariantF17M3 {

namespace {

UINT8 UmcChannelCode(UINT8 Channel) {
  return Channel < sizeof(UmcChannelCodeTable) ? UmcChannelCodeTable[Channel] : UmcChannelUnknown;
}

// High nibble: the controller instance (0xF when unknown); bit 0: the lowest
// set bit of ErrorAddr bits 35:32 is bit 2 or 3.
UINT8 UmcAddressCode(const McaBankEntry &Bank) {
  const UINT32 AddressBits = static_cast<UINT32>(Bank.ErrorAddr() >> 32) & 0xF;
  const UINT32 LowestBit = AddressBits != 0 ? static_cast<UINT32>(LowestSetBitIndex32(AddressBits)) : 0;
  return static_cast<UINT8>((static_cast<UINT32>(McaInstanceIndex(Bank.McaIpid)) << 4) | (LowestBit >> 1));
}

// The IPMI memory offsets 0 and 1 are correctable and uncorrectable ECC.
// The DRAM ECC record clears the preset's bits 7:4 on purpose: Event Data 2
// and 3 (channel code and socket) are then "unspecified" to an IPMI reader
// rather than OEM codes, and Event Data 1 is the bare offset 0x00 or 0x01
// that a BMC shows as a standard correctable or uncorrectable ECC event. The
// address/command records keep the preset (0xA0 or 0xA1). Records of this
// form are in BMC logs already and decoded by elogdecode: keep it.
constexpr UINT8 SelEventData1OffsetBits = 0x0F;

// The memory-controller rows: the channel and socket of a DRAM ECC error,
// and the debug line of every memory-controller error, come from the
// McaLocation.
EFI_STATUS BuildUmcSelRecord(const McaSelRow &Row, const McaErrorRecord &Record, const McaBankEntry &Bank,
                             SelRecord *Out, const UINT8 *Dimm, const McaLocation *Location) {
  if (Location == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  InitSelSensorFrame(Out, SelSensorMemory);
  DebugMessage(DebugLevelErrorReport, "MCA UMC Error:Type %x Socket %x Channel %x DIMM %x\n",
               static_cast<UINT32>(Bank.ErrorCodeExt()), static_cast<UINT32>(Location->Socket),
               static_cast<UINT32>(Location->Channel), static_cast<UINT32>(Dimm != nullptr && *Dimm > 1 ? 1 : 0));
  if (Row.Form == McaSelForm::UmcNotEncoded) {
    return EFI_NOT_FOUND;
  }
  Out->EventData1 |= McaSeverityCode(Row.Offset, Bank);
  if (Row.Form == McaSelForm::UmcDramEcc) {
    Out->EventData1 &= SelEventData1OffsetBits;
    Out->EventData2 = UmcChannelCode(Location->Channel);
    Out->EventData3 = Location->Socket;
  } else {
    Out->EventData2 = UmcAddressCode(Bank);
    Out->EventData3 = static_cast<UINT8>(Record.Socket | Row.EventData3);
  }
  return EFI_SUCCESS;
}

}  // namespace

EFI_STATUS BuildMcaDescriptor(const McaErrorRecord *Record, SmbiosEventDescriptor *Out, UINT8 BankIndex) {
  if (Record == nullptr || Out == nullptr || BankIndex >= Record->BankCount) {
    return EFI_INVALID_PARAMETER;
  }
  const McaBankEntry &Bank = *Record->F17M3Bank(BankIndex);
  for (const McaDescriptorRow &Row : DescriptorRows) {
    if (!McaBankMatches(Row.Match, Bank)) {
      continue;
    }
    if (!Row.Encoded) {
      return EFI_NOT_FOUND;
    }
    WriteMcaDescriptor(Row.Encoding, *Record, Bank, VariantF17M3::ClassifyEccError, Out);
    return EFI_SUCCESS;
  }
  return EFI_NOT_FOUND;
}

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
    if (Row.Form != McaSelForm::OemCode) {
      return BuildUmcSelRecord(Row, *Record, Bank, Out, DimmSelector, Location);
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

EFI_STATUS ReportMcaError(const McaErrorRecord *Record, const UINT8 *DimmSelector, const McaLocation *Location,
                          UINT8 BankIndex) {
  return SendRecords(
      McaDescriptorSize,
      [&](SmbiosEventDescriptor *Out) SEND_RECORDS_INLINE { return BuildMcaDescriptor(Record, Out, BankIndex); },
      [&](SelRecord *Out) SEND_RECORDS_INLINE {
        return BuildMcaSelRecord(Record, Out, DimmSelector, Location, BankIndex);
      });
}

}  // namespace VariantF17M3
