#include "firmware/harness/report_check.h"

#include "firmware/harness/check.h"

void BuildReportRecord(UINT8 *Record, const RecordFields &Fields) {
  for (UINTN I = 0; I < ReportRecordSize; ++I) Record[I] = ReportFiller;
  for (UINTN F = 0; F < Fields.Count; ++F) {
    const RecordField &Field = Fields.Fields[F];
    for (UINTN B = 0; B < Field.Width; ++B) {
      Record[Field.Offset + B] = static_cast<UINT8>(Field.Value >> (8 * B));
    }
  }
}

const CHAR8 *JoinName(CHAR8 *Buffer, UINTN Size, const CHAR8 *Case, const CHAR8 *Aspect) {
  UINTN N = 0;
  for (const CHAR8 *P = Case; *P != '\0' && N + 1 < Size; ++P) Buffer[N++] = *P;
  if (N + 1 < Size) Buffer[N++] = '/';
  for (const CHAR8 *P = Aspect; *P != '\0' && N + 1 < Size; ++P) Buffer[N++] = *P;
  Buffer[N] = '\0';
  return Buffer;
}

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
  if (DescriptorCountRight && DescriptorWrites == 1) {
    const LoggedWrite &W = Descriptors->Writes[0];
    CheckBytes(JoinName(Name, sizeof(Name), CaseName, "descriptor-bytes"), W.Bytes, W.CopiedLength,
               Expected.Descriptor, Expected.DescriptorLength);
    Check(JoinName(Name, sizeof(Name), CaseName, "descriptor-args-type0-noalert-recordid"),
          W.LogType == LogTypeSmbios && W.Alert == FALSE && W.RecordId != nullptr);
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
    if (DescriptorCountRight && DescriptorWrites == 1) {
      Check(JoinName(Name, sizeof(Name), CaseName, "both-phases-share-one-buffer"),
            W.Data == Descriptors->Writes[0].Data);
    }
  }
  ClearLoggers(Context);
}
