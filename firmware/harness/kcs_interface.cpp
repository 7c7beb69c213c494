/*
 * Passes one request to the BMC and collects its response by polling the status port and moving
 * single bytes through the data port. KcsExchange drives the write phase, checking the state after
 * each step but the last byte, then loops over the read phase. KcsAddSelEntry builds a request on
 * top of it and checks the reply. A failing step leaves its name in FailedStep and ends the
 * transfer at once.
 */
#include "firmware/harness/kcs_interface.h"

#include "platform/cpu_primitives.h"

namespace {

constexpr UINT16 KcsDataPort = 0xCA2;
constexpr UINT16 KcsStatusPort = 0xCA3;  // status on read, command on write
constexpr UINT8 KcsStatusObf = 0x01;
constexpr UINT8 KcsStatusIbf = 0x02;
constexpr UINT8 KcsStateIdle = 0;
constexpr UINT8 KcsStateRead = 1;
constexpr UINT8 KcsStateWrite = 2;
constexpr UINT8 KcsWriteStart = 0x61;
constexpr UINT8 KcsWriteEnd = 0x62;
constexpr UINT8 KcsRead = 0x68;

constexpr UINT8 NetFnStorage = 0x0A;
constexpr UINT8 CmdAddSelEntry = 0x44;

// 10 µs per poll, 5 s in all: far beyond what the BMC simulator needs.
constexpr UINTN PollIntervalUs = 10;
constexpr UINTN PollLimit = 500000;

// The state is the top two status bits: 0x40 gives 1 (read), 0x80 gives 2 (write).
UINT8 KcsState(UINT8 Status) { return static_cast<UINT8>(Status >> 6); }

// Status keeps the last value read, so callers judge the state from the same read that showed IBF
// clear.
bool WaitIbfClear(KcsTransfer &T, UINT8 *Status) {
  for (UINTN I = 0; I < PollLimit; ++I) {
    *Status = IoPortRead8(KcsStatusPort);
    if ((*Status & KcsStatusIbf) == 0) return true;
    T.BootServices->Stall(PollIntervalUs);
  }
  return false;
}

bool WaitObfSet(KcsTransfer &T) {
  for (UINTN I = 0; I < PollLimit; ++I) {
    if ((IoPortRead8(KcsStatusPort) & KcsStatusObf) != 0) return true;
    T.BootServices->Stall(PollIntervalUs);
  }
  return false;
}

void ClearObf() {
  // Reading the data port discards a leftover byte and so clears OBF.
  if ((IoPortRead8(KcsStatusPort) & KcsStatusObf) != 0) IoPortRead8(KcsDataPort);
}

EFI_STATUS Fail(KcsTransfer &T, const CHAR8 *Step, EFI_STATUS Status) {
  T.FailedStep = Step;
  return Status;
}

// After a byte or control code was taken: the interface must stay in the
// write state until the last byte.
EFI_STATUS AwaitWriteState(KcsTransfer &T, const CHAR8 *Step) {
  UINT8 Status = 0;
  if (!WaitIbfClear(T, &Status)) return Fail(T, Step, EFI_TIMEOUT);
  if (KcsState(Status) != KcsStateWrite) return Fail(T, Step, EFI_DEVICE_ERROR);
  ClearObf();
  return EFI_SUCCESS;
}

}  // namespace

EFI_STATUS KcsExchange(KcsTransfer &T) {
  T.ResponseLength = 0;
  T.FailedStep = nullptr;
  // Also keeps RequestLength - 1 below from wrapping.
  if (T.RequestLength == 0) return Fail(T, "empty request", EFI_INVALID_PARAMETER);
  UINT8 Status = 0;
  if (!WaitIbfClear(T, &Status)) return Fail(T, "idle before request", EFI_TIMEOUT);
  ClearObf();

  IoPortWrite8(KcsStatusPort, KcsWriteStart);
  EFI_STATUS Result = AwaitWriteState(T, "write start");
  if (EfiError(Result)) return Result;
  // Stops one byte short because the last byte must follow the write-end command: of 18 bytes, 17
  // go out here.
  for (UINTN I = 0; I + 1 < T.RequestLength; ++I) {
    IoPortWrite8(KcsDataPort, T.Request[I]);
    Result = AwaitWriteState(T, "request byte");
    if (EfiError(Result)) return Result;
  }
  IoPortWrite8(KcsStatusPort, KcsWriteEnd);
  Result = AwaitWriteState(T, "write end");
  if (EfiError(Result)) return Result;
  // No AwaitWriteState here: after the last byte the interface leaves the write state, and the
  // loop below judges what comes next.
  IoPortWrite8(KcsDataPort, T.Request[T.RequestLength - 1]);

  // The response: one byte per READ while the state is read, then a dummy
  // byte once the interface is idle again.
  for (;;) {
    if (!WaitIbfClear(T, &Status)) return Fail(T, "response", EFI_TIMEOUT);
    const UINT8 State = KcsState(Status);
    if (State == KcsStateIdle) {
      if (!WaitObfSet(T)) return Fail(T, "response end", EFI_TIMEOUT);
      IoPortRead8(KcsDataPort);
      return EFI_SUCCESS;
    }
    if (State != KcsStateRead) return Fail(T, "response state", EFI_DEVICE_ERROR);
    if (!WaitObfSet(T)) return Fail(T, "response byte", EFI_TIMEOUT);
    const UINT8 Byte = IoPortRead8(KcsDataPort);
    // A response that exactly fills the buffer passes; one byte more is read but not stored, and
    // the transfer stops there.
    if (T.ResponseLength >= T.ResponseCapacity) return Fail(T, "response length", EFI_BUFFER_TOO_SMALL);
    T.Response[T.ResponseLength++] = Byte;
    IoPortWrite8(KcsDataPort, KcsRead);
  }
}

EFI_STATUS KcsAddSelEntry(EFI_BOOT_SERVICES *BootServices, const UINT8 *Record, UINT16 *RecordId,
                          const CHAR8 **FailedStep) {
  UINT8 Request[2 + 16];
  // The network function sits above the two LUN bits, here 0: 0x0A << 2 is 0x28.
  Request[0] = static_cast<UINT8>(NetFnStorage << 2);
  Request[1] = CmdAddSelEntry;
  for (UINTN I = 0; I < 16; ++I) Request[2 + I] = Record[I];
  UINT8 Response[16];
  KcsTransfer T{BootServices, Request, sizeof(Request), Response, sizeof(Response), 0, nullptr};
  EFI_STATUS Status = KcsExchange(T);
  *FailedStep = T.FailedStep;
  if (EfiError(Status)) return Status;
  // NetFn Storage response (0x0B << 2), the command, completion code 0, and
  // the new record's ID.
  if (T.ResponseLength < 5 || Response[0] != ((NetFnStorage + 1) << 2) || Response[1] != CmdAddSelEntry) {
    *FailedStep = "response header";
    return EFI_DEVICE_ERROR;
  }
  if (Response[2] != 0) {
    *FailedStep = "completion code";
    return EFI_DEVICE_ERROR;
  }
  *RecordId = static_cast<UINT16>(Response[3] | (Response[4] << 8));
  // The ID arrives low byte first, so 0x34, 0x12 gives 0x1234, and RecordId is written only on
  // this path.
  return EFI_SUCCESS;
}
