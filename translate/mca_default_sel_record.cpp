// VariantDefault::BuildMcaSelRecord: the SEL record of the first entry of a
// record that it can encode. DimmSelector and McaLocation are not read.
#include "translate/mca_builders.h"
#include "translate/mca_default_entry_scan.h"
#include "translate/mca_severity.h"

namespace VariantDefault {

namespace {

// Event Data 2 of a memory-controller entry, by 2 x Die + (BankNumber - 15).
constexpr UINT8 UmcBankChannelTable[8] = {0x03, 0x02, 0x00, 0x01, 0x07, 0x06, 0x04, 0x05};

struct McaSelRow {
  McaEntryKind Kind;
  UINT8 SensorType;
  McaSeverityRule Offset;   // ORed into Event Data 1, whose preset bits stay
  bool UmcChannel;          // Event Data 2 from UmcBankChannelTable, else the location byte
  UINT8 EventData3;
  bool EventData3Socket;    // the record's Socket is ORed in
  bool EventData3InfoBits;  // ErrorInformation bits 4:2 are ORed in
};

using enum McaSeverityRule;

constexpr McaSelRow SelRows[] = {
    {McaEntryKind::UmcDramEcc, SelSensorMemory, UcOrDeferred, true, 0x00, true, false},
    {McaEntryKind::UmcAddress4, SelSensorMemory, UcOrDeferred, true, 0x10, true, false},
    {McaEntryKind::UmcAddress5, SelSensorMemory, UcOrDeferred, true, 0x20, true, false},
    {McaEntryKind::DataFabric, SelSensorOem, InfoLowBits, false, 0x30, false, true},
};

void WriteSelFrame(SelRecord *Out, UINT8 SensorType) {
  static_cast<void>(InitSelRecordFrame(Out));
  Out->SensorType = SensorType;
  Out->SensorNumber = 0x00;
}

// The scan has skipped memory-controller entries of dies beyond the table.
UINT8 UmcBankChannel(const McaErrorRecord &Record, const McaBankEntry &Entry) {
  return UmcBankChannelTable[UINTN{2} * Record.Die + (Entry.BankNumber - McaBankUmcFirst)];
}

// Kept out of line: the scan's common outcome, no entry, then costs its
// caller no register saves.
[[gnu::noinline]] EFI_STATUS EncodeEntry(const McaErrorRecord &Record, const McaBankEntry &Entry, McaEntryKind Kind,
                                         SelRecord *Out) {
  for (const McaSelRow &Row : SelRows) {
    if (Row.Kind != Kind) {
      continue;
    }
    WriteSelFrame(Out, Row.SensorType);
    Out->EventData1 |= McaSeverityCode(Row.Offset, Entry);
    Out->EventData2 = Row.UmcChannel ? UmcBankChannel(Record, Entry) : Record.LocationByte();
    Out->EventData3 = static_cast<UINT8>(Row.EventData3 | (Row.EventData3Socket ? Record.Socket : 0) |
                                         (Row.EventData3InfoBits ? McaInfoDetailBits(Entry) : 0));
    return EFI_SUCCESS;
  }
  return EFI_NOT_FOUND;
}

}  // namespace

EFI_STATUS EncodeMcaSelRecord(const McaErrorRecord &Record, const McaEntryScan &Scan, SelRecord *Out) {
  if (Scan.Entry == nullptr) {
    // A memory-controller entry in a state without an encoding leaves its
    // frame behind; a failed build is not sent.
    if (Scan.PassedUnencodedUmc) {
      WriteSelFrame(Out, SelSensorMemory);
    }
    return EFI_NOT_FOUND;
  }
  return EncodeEntry(Record, *Scan.Entry, Scan.Kind, Out);
}

EFI_STATUS BuildMcaSelRecord(const McaErrorRecord *Record, SelRecord *Out, const UINT8 *, const McaLocation *) {
  if (Record == nullptr || Out == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  return EncodeMcaSelRecord(*Record, ScanMcaEntries(*Record), Out);
}

}  // namespace VariantDefault
