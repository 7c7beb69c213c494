// The VariantDefault SEL rows: the codes of each entry kind.
// EncodeMcaSelRecord takes the row of the kind the scan found.
#pragma once

#include "translate/mca_default_entry_kinds.h"
#include "translate/mca_severity.h"
#include "translate/record_formats.h"

namespace VariantDefault {

struct McaSelRow {
  McaEntryKind Kind;
  UINT8 SensorType;
  McaSeverityRule Offset;   // ORed into Event Data 1, whose preset bits stay
  bool UmcChannel;          // Event Data 2 from UmcBankChannelTable, else the location byte
  UINT8 EventData3;
  bool EventData3Socket;    // the record's Socket is ORed in
  bool EventData3InfoBits;  // ErrorInformation bits 4:2 are ORed in
};

namespace McaSelRowNames {
using enum McaSeverityRule;

inline constexpr McaSelRow SelRows[] = {
    {McaEntryKind::UmcDramEcc, SelSensorMemory, UcOrDeferred, true, 0x00, true, false},
    {McaEntryKind::UmcAddress4, SelSensorMemory, UcOrDeferred, true, 0x10, true, false},
    {McaEntryKind::UmcAddress5, SelSensorMemory, UcOrDeferred, true, 0x20, true, false},
    {McaEntryKind::DataFabric, SelSensorOem, InfoLowBits, false, 0x30, false, true},
};
}  // namespace McaSelRowNames

using McaSelRowNames::SelRows;

// Event Data 2 of a memory-controller entry, by 2 x Die + (BankNumber - 15).
inline constexpr UINT8 UmcBankChannelTable[8] = {0x03, 0x02, 0x00, 0x01, 0x07, 0x06, 0x04, 0x05};

}  // namespace VariantDefault
