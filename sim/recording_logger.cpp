/*
 * Stands behind one ElogRedirectProtocol interface, noting each call and answering from fields a
 * test sets. Calls arrive in static functions, which recover their logger through From. Install
 * publishes the address of a member, so the logger must outlive its use through the firmware.
 */
#include "sim/recording_logger.h"

#include <cstddef>

#include "sim/firmware.h"

namespace sim {

RecordingLogger::RecordingLogger()
    : instance_{{WriteLogData, nullptr, nullptr, ActivateLog}, this} {
  activateAnswers.fill(EFI_NOT_FOUND);
}

std::array<EFI_STATUS, LogTypeCount> RecordingLogger::Serving(std::initializer_list<UINT32> types) {
  std::array<EFI_STATUS, LogTypeCount> answers;
  answers.fill(EFI_NOT_FOUND);
  // at() throws on a type of LogTypeCount or above instead of writing past the array.
  for (UINT32 t : types) answers.at(t) = EFI_SUCCESS;
  return answers;
}

EFI_HANDLE RecordingLogger::Install() {
  handle = Firmware::Get().Install(ElogRedirectProtocolGuid, &instance_.interface);
  return handle;
}

RecordingLogger *RecordingLogger::From(ElogRedirectProtocol *This) {
  // The cast below is valid only while the interface is the first member.
  static_assert(offsetof(Instance, interface) == 0);
  return reinterpret_cast<Instance *>(This)->owner;
}

EFI_STATUS EFIAPI RecordingLogger::WriteLogData(ElogRedirectProtocol *This, UINT8 *Data, UINT32 LogType,
                                                BOOLEAN Alert, UINTN DataSize, UINT64 *RecordId) {
  RecordingLogger *self = From(This);
  LogWrite w{{}, Data, LogType, Alert, DataSize, RecordId};
  // Affects only the copy; the recorded dataSize stays 0.
  const UINTN length = DataSize == 0 ? 16 : DataSize;
  if (Data != nullptr) w.bytes.assign(Data, Data + length);
  // Taken before the push, so the first record gets 1. It is stored even when writeAnswer is an
  // error.
  if (RecordId != nullptr) *RecordId = self->writes.size() + 1;
  self->writes.push_back(std::move(w));
  return self->writeAnswer;
}

EFI_STATUS EFIAPI RecordingLogger::ActivateLog(ElogRedirectProtocol *This, UINT32 LogType, BOOLEAN *EnableLog,
                                               UINT32 *LogStatus) {
  RecordingLogger *self = From(This);
  self->activations.push_back({LogType, EnableLog, LogStatus});
  // Stored whatever the answer, EFI_NOT_FOUND included; EnableLog is noted but not written
  // through.
  if (LogStatus != nullptr) *LogStatus = self->logStatusValue;
  return LogType < LogTypeCount ? self->activateAnswers[LogType] : EFI_NOT_FOUND;
}

}  // namespace sim
