/*
 * Builds input records byte by byte, sends them to the protocol entry they belong to, and compares
 * what the loggers then hold with the expected records. A builder fills a caller's buffer, the
 * report call makes the driver write to the loggers, and the check reads their counts and first
 * entries. The loggers must therefore be empty before the report is sent; the check clears them
 * again at its end.
 */
#include "firmware/harness/report_check.h"

#include "firmware/harness/check.h"

// Record must hold ReportRecordSize bytes and every field must end within them. Fields are applied
// in order, so a later one wins where two overlap.
void BuildReportRecord(UINT8 *Record, const RecordFields &Fields) {
  for (UINTN I = 0; I < ReportRecordSize; ++I) Record[I] = ReportFiller;
  for (UINTN F = 0; F < Fields.Count; ++F) {
    const RecordField &Field = Fields.Fields[F];
    for (UINTN B = 0; B < Field.Width; ++B) {
      // Lowest byte first: the value 0x01020304 with width 4 at offset 0x10 puts 04 03 02 01 at
      // 0x10-0x13.
      Record[Field.Offset + B] = static_cast<UINT8>(Field.Value >> (8 * B));
    }
  }
}

void BuildMcaReportRecord(UINT8 *Record, UINT8 Socket, UINT8 Die, const McaBankFill *Banks, UINTN BankCount) {
  // Unread bytes carry the filler; every entry's status is 0 (no error)
  // unless a bank fills it.
  for (UINTN I = 0; I < McaRecordSize; ++I) Record[I] = ReportFiller;
  for (UINTN Slot = 0; Slot < McaBankSlots; ++Slot) {
    // Left at the filler, the status would have its top byte at 0xEE, which sets bits 63 and 61
    // (McaVal and McaUc), and every unused entry would look like an error.
    for (UINTN B = 0; B < 8; ++B) Record[McaBanksOffset + Slot * McaBankSize + BankStatusOffset + B] = 0;
  }
  Record[McaSocketOffset] = Socket;
  Record[McaDieOffset] = Die;
  for (UINTN I = 0; I < BankCount; ++I) {
    // Slot is the position in the record and must be below McaBankSlots; BankNumber is only data
    // in the entry. Slot 2 starts at 0x10 + 2 * 80 = 0xB0, so its status lies at 0xB8.
    UINT8 *Entry = Record + McaBanksOffset + Banks[I].Slot * McaBankSize;
    for (UINTN B = 0; B < 8; ++B) {
      Entry[BankNumberOffset + B] = static_cast<UINT8>(Banks[I].BankNumber >> (8 * B));
      Entry[BankStatusOffset + B] = static_cast<UINT8>(Banks[I].Status >> (8 * B));
      Entry[BankSyndOffset + B] = static_cast<UINT8>(Banks[I].Synd >> (8 * B));
    }
  }
}

EFI_STATUS ReportMca(HarnessContext &Context, const UINT8 *Record) {
  static constexpr UINT8 DimmSelector = 7;
  static constexpr UINT8 Location[16] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE,
                                         0x03, 0xEE, 0x06, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
  return Context.ErrorLog->LogMcaError(reinterpret_cast<const McaErrorRecord *>(Record), &DimmSelector,
                                       reinterpret_cast<const McaLocation *>(Location), 5);
}

EFI_STATUS SendReport(HarnessContext &Context, ReportEntry Entry, const UINT8 *Record) {
  ErrorLogProtocol *Log = Context.ErrorLog;
  switch (Entry) {
    case ReportEntry::Mca: return ReportMca(Context, Record);
    case ReportEntry::Oem40: return Log->LogOem40Error(Record);
    case ReportEntry::Oem50: return Log->LogOem50Error(reinterpret_cast<const Oem50ErrorRecord *>(Record));
    case ReportEntry::Pcie: return Log->LogPcieError(reinterpret_cast<const PcieErrorRecord *>(Record));
    case ReportEntry::MemTest: return Log->LogMemTestError(reinterpret_cast<const MemTestErrorRecord *>(Record));
    case ReportEntry::Oem60: return Log->LogOem60Error(reinterpret_cast<const Oem60ErrorRecord *>(Record));
  }
  // Reached only with a value that is none of the enumerators.
  return EFI_UNSUPPORTED;
}

// Size must be at least 1, because the terminator is written in any case. A name that is too long
// is cut: with Size 8, "pcie" and "sel-writes" give "pcie/se".
const CHAR8 *JoinName(CHAR8 *Buffer, UINTN Size, const CHAR8 *Case, const CHAR8 *Aspect) {
  UINTN N = 0;
  for (const CHAR8 *P = Case; *P != '\0' && N + 1 < Size; ++P) Buffer[N++] = *P;
  if (N + 1 < Size) Buffer[N++] = '/';
  for (const CHAR8 *P = Aspect; *P != '\0' && N + 1 < Size; ++P) Buffer[N++] = *P;
  Buffer[N] = '\0';
  return Buffer;
}

// EntryStatus is the result of a report that has already run. Name is one buffer reused for each
// check, so a joined name holds only until the next JoinName.
void CheckReport(HarnessContext &Context, const CHAR8 *CaseName, EFI_STATUS EntryStatus,
                 const ExpectedRecords &Expected) {
  CHAR8 Name[96];
  CheckStatus(JoinName(Name, sizeof(Name), CaseName, "entry-returns-success"), EntryStatus, EFI_SUCCESS);
  CheckValue(JoinName(Name, sizeof(Name), CaseName, "silent-logger-received-nothing"),
             Context.SilentLogger->WriteCount, 0);

  const RecordingLogger *Descriptors = Context.DescriptorLogger;
  const UINTN DescriptorWrites = Expected.DescriptorLength != 0 ? 1 : 0;
  const bool DescriptorCountRight =
      CheckValue(JoinName(Name, sizeof(Name), CaseName, "descriptor-writes"), Descriptors->WriteCount, DescriptorWrites);
  // With any other count, entry 0 could be a leftover from an earlier report, because clearing a
  // logger resets only its count.
  if (DescriptorCountRight && DescriptorWrites == 1) {
    const LoggedWrite &W = Descriptors->Writes[0];
    CheckBytes(JoinName(Name, sizeof(Name), CaseName, "descriptor-bytes"), W.Bytes, W.CopiedLength,
               Expected.Descriptor, Expected.DescriptorLength);
    Check(JoinName(Name, sizeof(Name), CaseName, "descriptor-args-type0-noalert-recordid"),
          W.LogType == LogTypeSmbios && W.Alert == FALSE && W.RecordId != nullptr);
    // The copy is capped at 16 bytes, so the size the driver passed is checked separately.
    CheckValue(JoinName(Name, sizeof(Name), CaseName, "descriptor-datasize"), W.DataSize,
               Expected.DescriptorLength);
  }

  const RecordingLogger *Sels = Context.SelLogger;
  const UINTN SelWrites = Expected.HasSel ? 1 : 0;
  const bool SelCountRight =
      CheckValue(JoinName(Name, sizeof(Name), CaseName, "sel-writes"), Sels->WriteCount, SelWrites);
  if (SelCountRight && SelWrites == 1) {
    const LoggedWrite &W = Sels->Writes[0];
    CheckBytes(JoinName(Name, sizeof(Name), CaseName, "sel-bytes"), W.Bytes, W.CopiedLength, Expected.Sel, 16);
    Check(JoinName(Name, sizeof(Name), CaseName, "sel-args-type1-noalert-size0-recordid"),
          W.LogType == LogTypeIpmi && W.Alert == FALSE && W.DataSize == 0 && W.RecordId != nullptr);
    // Needs a write from each logger. Only the addresses are compared; the bytes come from the
    // copies, as the second record may have overwritten the first in the shared buffer.
    if (DescriptorCountRight && DescriptorWrites == 1) {
      Check(JoinName(Name, sizeof(Name), CaseName, "both-phases-share-one-buffer"),
            W.Data == Descriptors->Writes[0].Data);
    }
  }
  // The next report is again judged by counts of 0 or 1, so these writes must not remain.
  ClearLoggers(Context);
}
