// The VariantF17M3 SEL record of one bank, for the memory controllers, the
// Data Fabric, NBIO, SMU, MP5, PSP, the parameter block, PCIe, the core units
// and the L3 cache: the bank-kind rows and the memory-controller steps.
// Inline, so that the report entry and BuildMcaSelRecord each run it without
// a call.
#pragma once

#include "debug/debug_print.h"
#include "mca_error_record.h"
#include "translate/mca_bank_row_index.h"
#include "translate/mca_instance_index.h"
#include "translate/mca_lowest_set_bit.h"
#include "translate/mca_severity.h"
#include "translate/record_formats.h"

namespace VariantF17M3 {

struct McaSelRow {
  McaBankMatch Match;
  bool MemoryController;     // built by the memory-controller steps below
  McaSeverityRule Offset;    // ORed into Event Data 1
  UINT8 EventData3;
  bool EventData3InfoBits;   // with SyndV set, ErrorInformation bits 4:2 are ORed in
};

namespace McaSelRowNames {
using enum McaBitTest;
using enum McaExtTest;
using enum McaSeverityRule;

// Every row but the memory controller's: Sensor Type OEM, Event Data 2 the
// location byte. The first matching row decides.
inline constexpr McaSelRow SelRows[] = {
    {{McaHardwareIdUmc, AnyMcaType, BitAny, ExtAny, 0, BitAny}, true, None, 0, false},
    // Data Fabric: the PIE unit without valid syndrome reports 0x30 alone.
    {{McaHardwareIdDataFabric, 1, BitSet, ExtIs, 2, BitAny}, false, SyndVInfoLowBits, 0x30, true},
    {{McaHardwareIdDataFabric, 2, BitSet, ExtAny, 0, BitAny}, false, UcTwoElseOne, 0x87, false},
    {{McaHardwareIdNbio, 0, BitSet, ExtIsNot, 1, BitAny}, false, UcTwoElseOne, 0x40, false},
    {{McaHardwareIdSmu, 1, BitSet, ExtAny, 0, BitAny}, false, SyndVSyndromeType, 0x8B, false},
    {{McaHardwareIdSmu, 2, BitSet, ExtAny, 0, BitAny}, false, SyndVSyndromeType, 0x8C, false},  // MP5
    {{McaHardwareIdPsp, 1, BitSet, ExtAny, 0, BitAny}, false, UcTwoElseOne, 0x8A, false},
    {{McaHardwareIdParameterBlock, 1, BitSet, ExtAny, 0, BitAny}, false, UcTwoElseOne, 0x89, false},
    {{McaHardwareIdPcie, 0, BitSet, ExtAny, 0, BitAny}, false, UcTwoElseOne, 0x8D, false},
    {{McaHardwareIdCore, 0, BitSet, ExtAny, 0, BitAny}, false, UcTwoElseOne, 0x80, false},  // load-store
    {{McaHardwareIdCore, 1, BitSet, ExtAny, 0, BitAny}, false, UcTwoElseOne, 0x81, false},  // instruction fetch
    {{McaHardwareIdCore, 2, BitSet, ExtAny, 0, BitAny}, false, UcTwoElseOne, 0x82, false},  // L2 cache
    {{McaHardwareIdCore, 3, BitSet, ExtAny, 0, BitAny}, false, UcTwoElseOne, 0x83, false},  // decode
    {{McaHardwareIdCore, 5, BitSet, ExtAny, 0, BitAny}, false, UcTwoElseOne, 0x84, false},  // execution
    {{McaHardwareIdCore, 6, BitSet, ExtAny, 0, BitAny}, false, UcTwoElseOne, 0x85, false},  // floating point
    {{McaHardwareIdCore, 7, BitSet, ExtAny, 0, BitAny}, false, UcTwoElseOne, 0x86, false},  // L3 cache
};

}  // namespace McaSelRowNames

using McaSelRowNames::SelRows;

// Event Data 2 of a DRAM ECC error, by the McaLocation's Channel.
inline constexpr UINT8 UmcChannelCodeTable[8] = {0x00, 0x02, 0x06, 0x04, 0x0E, 0x0C, 0x08, 0x0A};
// No channel has this code: a Channel beyond the table still gets a record.
inline constexpr UINT8 UmcChannelUnknown = 0xFF;

[[gnu::always_inline]] constexpr UINT8 UmcChannelCode(UINT8 Channel) {
  return Channel < sizeof(UmcChannelCodeTable) ? UmcChannelCodeTable[Channel] : UmcChannelUnknown;
}

// The memory-controller error kinds, by ext.
struct UmcSelRow {
  UINT8 Ext;
  bool DramEcc;        // channel and socket from the McaLocation, offset bits only
  UINT8 EventData3Or;  // otherwise: the record's Socket ORed with this
};

inline constexpr UmcSelRow UmcSelRows[] = {
    {0, true, 0x00},   // DRAM ECC
    {4, false, 0x10},  // address/command errors
    {5, false, 0x20},
};

// High nibble: the controller instance (0xF when unknown); bit 0: the lowest
// set bit of ErrorAddr bits 35:32 is bit 2 or 3.
[[gnu::always_inline]] constexpr UINT8 UmcAddressCode(const McaBankEntry &Bank) {
  const UINT32 AddressBits = static_cast<UINT32>(Bank.ErrorAddr() >> 32) & 0xF;
  const UINT32 LowestBit = AddressBits != 0 ? LowestSetBitIndex32(AddressBits) : 0;
  // Only memory-controller banks come here: their instance table decides.
  return static_cast<UINT8>((static_cast<UINT32>(UmcInstanceIndex(Bank.InstanceId())) << 4) | (LowestBit >> 1));
}

[[gnu::always_inline]] inline void WriteSelFrame(SelRecord *Out, UINT8 SensorType) {
  static_cast<void>(InitSelRecordFrame(Out));
  Out->SensorType = SensorType;
  Out->SensorNumber = 0x00;
}

[[gnu::always_inline]] inline EFI_STATUS BuildUmcSelRecord(const McaErrorRecord &Record, const McaBankEntry &Bank,
                                                            SelRecord *Out, const UINT8 *Dimm,
                                                            const McaLocation *Location) {
  // The channel and socket of a DRAM ECC error, and the debug line of every
  // memory-controller error, come from the McaLocation.
  if (Location == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  WriteSelFrame(Out, SelSensorMemory);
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

// The record of every row but the memory controller's.
[[gnu::always_inline]] inline EFI_STATUS WriteOemSelRecord(const McaSelRow &Row, const McaErrorRecord &Record, const McaBankEntry &Bank,
                                                          SelRecord *Out) {
  WriteSelFrame(Out, SelSensorOem);
  Out->EventData1 |= McaSeverityCode(Row.Offset, Bank);
  Out->EventData2 = Record.LocationByte();
  const UINT8 InfoBits = Row.EventData3InfoBits && Bank.SyndV() ? McaInfoDetailBits(Bank) : 0;
  Out->EventData3 = static_cast<UINT8>(Row.EventData3 | InfoBits);
  return EFI_SUCCESS;
}

// The record of a bank already checked against BankCount, RowNumber the row
// that decides for it (McaNoRow: none; see mca_f17m3_bank_kinds.h).
[[gnu::always_inline]] inline EFI_STATUS EncodeMcaSelRecord(UINT8 RowNumber, const McaErrorRecord &Record,
                                                            const McaBankEntry &Bank, const UINT8 *DimmSelector,
                                                            const McaLocation *Location, SelRecord *Out) {
  if (RowNumber == McaNoRow) {
    return EFI_NOT_FOUND;
  }
  const McaSelRow &Row = SelRows[RowNumber];
  if (Row.MemoryController) {
    return BuildUmcSelRecord(Record, Bank, Out, DimmSelector, Location);
  }
  return WriteOemSelRecord(Row, Record, Bank, Out);
}

}  // namespace VariantF17M3
