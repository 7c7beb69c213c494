/*
 * Implements a logger whose protocol functions cast the interface pointer back to the logger and
 * record the call there. Initialisation must come before the interface is installed, since it sets
 * the function pointers and both counters. Each write is copied, printed and then forwarded if a
 * forward function is set, so the forward sees the finished entry.
 */
#include "firmware/harness/recording_logger.h"

#include "firmware/harness/console.h"

namespace {

EFI_STATUS EFIAPI RecordingWriteLogData(ElogRedirectProtocol *This, UINT8 *Data, UINT32 LogType, BOOLEAN Alert,
                                        UINTN DataSize, UINT64 *RecordId) {
  auto *Logger = reinterpret_cast<RecordingLogger *>(This);
  // A write beyond the 32 entries is not stored, printed or forwarded, but it still counts and
  // succeeds.
  if (Logger->WriteCount < LoggerCapacity) {
    LoggedWrite &Write = Logger->Writes[Logger->WriteCount];
    // SEL records travel with DataSize 0 and are always 16 bytes.
    UINTN Length = LogType == LogTypeIpmi ? 16 : DataSize;
    // A DataSize of 20 stores 16 bytes, while Write.DataSize below keeps the 20 that was passed.
    if (Length > sizeof(Write.Bytes)) Length = sizeof(Write.Bytes);
    for (UINTN I = 0; I < sizeof(Write.Bytes); ++I) Write.Bytes[I] = 0;
    for (UINTN I = 0; Data != nullptr && I < Length; ++I) Write.Bytes[I] = Data[I];
    Write.CopiedLength = Data != nullptr ? Length : 0;
    Write.Data = Data;
    Write.LogType = LogType;
    Write.Alert = Alert;
    Write.DataSize = DataSize;
    Write.RecordId = RecordId;
    // What the driver logged, for a reader of the boot's output; the checks
    // judge the copy kept above.
    ConsolePrint("RECEIVED log type %u, logger %a:", LogType, Logger->Name);
    ConsolePrintHexLine("", Write.Bytes, Write.CopiedLength);
    if (Logger->Forward != nullptr) Logger->Forward(Write);
  }
  ++Logger->WriteCount;
  if (RecordId != nullptr) *RecordId = Logger->WriteCount;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI RecordingActivateLog(ElogRedirectProtocol *This, UINT32 LogType, BOOLEAN *, UINT32 *LogStatus) {
  auto *Logger = reinterpret_cast<RecordingLogger *>(This);
  ++Logger->ActivateCalls;
  // The first test matters when a caller asks for type 0xFFFFFFFF, which would otherwise match a
  // logger that serves none.
  if (Logger->ServedLogType == ServesNoLogType || LogType != Logger->ServedLogType) {
    return EFI_NOT_FOUND;
  }
  if (LogStatus != nullptr) *LogStatus = 1;
  return EFI_SUCCESS;
}

}  // namespace

void InitRecordingLogger(RecordingLogger *Logger, const CHAR8 *Name, UINT32 ServedLogType) {
  Logger->Interface.WriteLogData = RecordingWriteLogData;
  Logger->Interface.Slot1 = nullptr;
  Logger->Interface.Slot2 = nullptr;
  Logger->Interface.ActivateLog = RecordingActivateLog;
  Logger->Name = Name;
  Logger->ServedLogType = ServedLogType;
  Logger->ActivateCalls = 0;
  Logger->Forward = nullptr;
  Logger->Handle = nullptr;
  ClearRecordingLogger(Logger);
}

// Old entries stay in Writes, so readers must go by WriteCount. Record ids start again at 1.
void ClearRecordingLogger(RecordingLogger *Logger) { Logger->WriteCount = 0; }
