// An event logger peer: an ElogRedirectProtocol instance whose ActivateLog
// answers are set per log type and which records every call it receives,
// copying the record bytes during WriteLogData as a real logger must.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "elog_redirect_protocol.h"

namespace sim {

struct LogWrite {
  std::vector<uint8_t> bytes;  // DataSize bytes, or the 16 SEL bytes when DataSize is 0
  const UINT8 *data;
  UINT32 logType;
  BOOLEAN alert;
  UINTN dataSize;
  UINT64 *recordId;
};

struct ActivateCall {
  UINT32 logType;
  BOOLEAN *enableLog;
  UINT32 *logStatus;
};

class RecordingLogger {
 public:
  // Answers EFI_NOT_FOUND for every log type until told otherwise.
  RecordingLogger();
  RecordingLogger(const RecordingLogger &) = delete;
  RecordingLogger &operator=(const RecordingLogger &) = delete;

  // Serves exactly these types with EFI_SUCCESS; all others answer EFI_NOT_FOUND.
  static std::array<EFI_STATUS, LogTypeCount> Serving(std::initializer_list<UINT32> types);

  // Installs the instance on a new handle in the simulated firmware.
  EFI_HANDLE Install();
  ElogRedirectProtocol *Interface() { return &instance_.interface; }

  std::array<EFI_STATUS, LogTypeCount> activateAnswers;
  EFI_STATUS writeAnswer = EFI_SUCCESS;
  UINT32 logStatusValue = 0x1;  // what ActivateLog stores through LogStatus
  std::vector<LogWrite> writes;
  std::vector<ActivateCall> activations;
  EFI_HANDLE handle = nullptr;

  static RecordingLogger *From(ElogRedirectProtocol *This);

 private:
  static EFI_STATUS EFIAPI WriteLogData(ElogRedirectProtocol *This, UINT8 *Data, UINT32 LogType, BOOLEAN Alert,
                                        UINTN DataSize, UINT64 *RecordId);
  static EFI_STATUS EFIAPI ActivateLog(ElogRedirectProtocol *This, UINT32 LogType, BOOLEAN *EnableLog,
                                       UINT32 *LogStatus);

  // The interface with a pointer back to its logger right behind it.
  struct Instance {
    ElogRedirectProtocol interface;
    RecordingLogger *owner;
  };
  Instance instance_;
};

}  // namespace sim
