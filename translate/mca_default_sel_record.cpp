// VariantDefault::BuildMcaSelRecord: the SEL record of the first entry of a
// record that it can encode. DimmSelector and McaLocation are not read.
#include "translate/mca_builders.h"
#include "translate/mca_default_sel_rows.h"

namespace VariantDefault {

namespace {

// The scan has skipped memory-controller entries of dies beyond the table.
UINT8 UmcBankChannel(const McaErrorRecord &Record, const McaBankEntry &Entry) {
  return UmcBankChannelTable[UINTN{2} * Record.Die + (Entry.BankNumber - McaBankUmcFirst)];
}

}  // namespace

EFI_STATUS EncodeMcaSelRecord(const McaErrorRecord &Record, const McaEntryScan &Scan, SelRecord *Out) {
  if (Scan.Entry == nullptr) {
    // A memory-controller entry in a state without an encoding leaves its
    // frame behind; a failed build is not sent.
    if (Scan.PassedUnencodedUmc) {
      InitSelSensorFrame(Out, SelSensorMemory);
    }
    return EFI_NOT_FOUND;
  }
  const McaBankEntry &Entry = *Scan.Entry;
  for (const McaSelRow &Row : SelRows) {
    if (Row.Kind != Scan.Kind) {
      continue;
    }
    InitSelSensorFrame(Out, Row.SensorType);
    Out->EventData1 |= McaSeverityCode(Row.Offset, Entry);
    Out->EventData2 = Row.UmcChannel ? UmcBankChannel(Record, Entry) : Record.LocationByte();
    Out->EventData3 = static_cast<UINT8>(Row.EventData3 | (Row.EventData3Socket ? Record.Socket : 0) |
                                         (Row.EventData3InfoBits ? McaInfoDetailBits(Entry) : 0));
    return EFI_SUCCESS;
  }
  return EFI_NOT_FOUND;
}

EFI_STATUS BuildMcaSelRecord(const McaErrorRecord *Record, SelRecord *Out, const UINT8 *, const McaLocation *) {
  if (Record == nullptr || Out == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  return EncodeMcaSelRecord(*Record, ScanMcaEntries(*Record), Out);
}

}  // namespace VariantDefault
