// Event loggers played by the harness: ElogRedirectProtocol instances that
// answer ActivateLog for the log type they serve and keep a copy of every
// record written to them, with the WriteLogData arguments, for the checks.
#pragma once

#include "elog_redirect_protocol.h"

inline constexpr UINT32 ServesNoLogType = 0xFFFFFFFF;
inline constexpr UINTN LoggerCapacity = 32;

struct LoggedWrite {
  UINT8 Bytes[16];
  UINTN CopiedLength;
  const UINT8 *Data;
  UINT32 LogType;
  BOOLEAN Alert;
  UINTN DataSize;
  const UINT64 *RecordId;
};

// A logger that forwards what it receives (to the BMC, for example) sets
// Forward; a failed forward is counted by the logger's owner.
using LoggerForward = void (*)(const LoggedWrite &Write);

struct RecordingLogger {
  ElogRedirectProtocol Interface;  // first: the installed pointer is the logger
  const CHAR8 *Name;
  UINT32 ServedLogType;            // ServesNoLogType: "EFI_NOT_FOUND" to every type
  UINTN ActivateCalls;
  UINTN WriteCount;                // every write, also those beyond the capacity
  LoggedWrite Writes[LoggerCapacity];
  LoggerForward Forward;
  EFI_HANDLE Handle;
};

void InitRecordingLogger(RecordingLogger *Logger, const CHAR8 *Name, UINT32 ServedLogType);
// Forgets the writes received so far (the activation count is kept).
void ClearRecordingLogger(RecordingLogger *Logger);
