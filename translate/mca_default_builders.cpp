// The VariantDefault machine-check builders: the first entry of the record,
// in ascending order, of a kind in EntryKindRows. DimmSelector, McaLocation
// and BankIndex are not read.
#include "translate/mca_builders.h"
#include "translate/mca_default_rows.h"
#include "translate/record_dispatch.h"

namespace VariantDefault {

namespace {

// Both builders encode the entry one scan finds: every kind has an
// encoding in both, so they pick the same entry and ReportMcaError scans
// once for its two phases.
struct McaEntryScan {
  const McaBankEntry *Entry;   // the first entry of a kind; NULL when there is none
  const McaEntryKindRow *Row;  // its kind
  // With no Entry: a memory-controller entry without an encoding was passed
  // (the SEL builder leaves its frame behind for it). FALSE with an Entry.
  bool PassedUnencodedUmc;
};

const McaEntryKindRow *McaEntryKindOf(const McaBankEntry &Entry) {
  for (const McaEntryKindRow &Row : EntryKindRows) {
    if (Entry.BankNumber >= Row.FirstBank && Entry.BankNumber <= Row.LastBank &&
        (!Row.RequiresVal || Entry.Val()) && Entry.ErrorCodeExt() == Row.Ext) {
      return &Row;
    }
  }
  return nullptr;
}

// Empty entries are skipped, and so is a memory-controller entry of a record
// whose Die has no row in UmcBankChannelTable.
McaEntryScan ScanMcaEntries(const McaErrorRecord &Record) {
  const bool UmcSkipped = Record.Die > McaUmcMaxDie;
  bool PassedUmc = false;
  for (const McaBankEntry &Entry : Record.Banks) {
    if (Entry.McaStatus == 0 || (UmcSkipped && IsUmcBank(Entry.BankNumber))) {
      continue;
    }
    if (const McaEntryKindRow *Row = McaEntryKindOf(Entry)) {
      return {&Entry, Row, false};
    }
    PassedUmc = PassedUmc || IsUmcBank(Entry.BankNumber);
  }
  return {nullptr, nullptr, PassedUmc};
}

// The scan has skipped memory-controller entries of dies beyond the table.
UINT8 UmcBankChannel(const McaErrorRecord &Record, const McaBankEntry &Entry) {
  return UmcBankChannelTable[UINTN{2} * Record.Die + (Entry.BankNumber - McaBankUmcFirst)];
}

EFI_STATUS EncodeMcaDescriptor(const McaErrorRecord &Record, const McaEntryScan &Scan, SmbiosEventDescriptor *Out) {
  if (Scan.Entry == nullptr) {
    return EFI_NOT_FOUND;
  }
  WriteMcaDescriptor(Scan.Row->Descriptor, Record, *Scan.Entry, VariantDefault::ClassifyEccError, Out);
  return EFI_SUCCESS;
}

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
  const McaSelCodes &Sel = Scan.Row->Sel;
  InitSelSensorFrame(Out, Sel.SensorType);
  Out->EventData1 |= McaSeverityCode(Sel.Offset, Entry);
  Out->EventData2 = Sel.UmcChannel ? UmcBankChannel(Record, Entry) : Record.LocationByte();
  Out->EventData3 = static_cast<UINT8>(Sel.EventData3 | (Sel.EventData3Socket ? Record.Socket : 0) |
                                       (Sel.EventData3InfoBits ? McaInfoDetailBits(Entry) : 0));
  return EFI_SUCCESS;
}

}  // namespace

EFI_STATUS BuildMcaDescriptor(const McaErrorRecord *Record, SmbiosEventDescriptor *Out) {
  if (Record == nullptr || Out == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  return EncodeMcaDescriptor(*Record, ScanMcaEntries(*Record), Out);
}

EFI_STATUS BuildMcaSelRecord(const McaErrorRecord *Record, SelRecord *Out, const UINT8 *, const McaLocation *) {
  if (Record == nullptr || Out == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  return EncodeMcaSelRecord(*Record, ScanMcaEntries(*Record), Out);
}

EFI_STATUS ReportMcaError(const McaErrorRecord *Record) {
  // Both builders refuse a NULL record: nothing is built or sent for it.
  if (Record == nullptr) {
    return EFI_SUCCESS;
  }
  const McaEntryScan Scan = ScanMcaEntries(*Record);
  return SendRecords(
      McaDescriptorSize,
      [&](SmbiosEventDescriptor *Out) SEND_RECORDS_INLINE { return EncodeMcaDescriptor(*Record, Scan, Out); },
      [&](SelRecord *Out) SEND_RECORDS_INLINE { return EncodeMcaSelRecord(*Record, Scan, Out); });
}

}  // namespace VariantDefault
