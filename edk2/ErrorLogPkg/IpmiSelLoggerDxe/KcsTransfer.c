/** @file
  The KCS system interface's transfer: WRITE_START, every request byte but
  the last, WRITE_END and the last byte, each taken by the BMC (IBF clear)
  in the write state; then the answer, one byte per READ while the state is
  read, and one dummy byte once it is idle again.
**/

#include "KcsTransfer.h"

#define KCS_STATUS_OBF  0x01
#define KCS_STATUS_IBF  0x02
// A status port where no device answers reads all ones.
#define KCS_STATUS_ABSENT  0xFF

#define KCS_STATE_IDLE   0
#define KCS_STATE_READ   1
#define KCS_STATE_WRITE  2

#define KCS_CONTROL_WRITE_START  0x61
#define KCS_CONTROL_WRITE_END    0x62
#define KCS_CONTROL_READ         0x68

#define KCS_STATE(Status)  ((UINT8)((Status) >> 6))

STATIC
UINT16
StatusPort (
  IN CONST KCS_TRANSFER  *Transfer
  )
{
  return (UINT16)(Transfer->DataPort + 1);
}

STATIC
BOOLEAN
WaitIbfClear (
  IN  CONST KCS_TRANSFER  *Transfer,
  OUT UINT8               *Status
  )
{
  UINTN  Poll;

  for (Poll = 0; Poll < KCS_POLL_LIMIT; Poll++) {
    if (Poll != 0) {
      KcsPollDelay ();
    }

    *Status = KcsPortRead (StatusPort (Transfer));
    if ((*Status & KCS_STATUS_IBF) == 0) {
      return TRUE;
    }
  }

  return FALSE;
}

STATIC
BOOLEAN
WaitObfSet (
  IN CONST KCS_TRANSFER  *Transfer
  )
{
  UINTN  Poll;

  for (Poll = 0; Poll < KCS_POLL_LIMIT; Poll++) {
    if (Poll != 0) {
      KcsPollDelay ();
    }

    if ((KcsPortRead (StatusPort (Transfer)) & KCS_STATUS_OBF) != 0) {
      return TRUE;
    }
  }

  return FALSE;
}

STATIC
VOID
ClearObf (
  IN CONST KCS_TRANSFER  *Transfer
  )
{
  if ((KcsPortRead (StatusPort (Transfer)) & KCS_STATUS_OBF) != 0) {
    KcsPortRead (Transfer->DataPort);
  }
}

STATIC
EFI_STATUS
Fail (
  IN OUT KCS_TRANSFER  *Transfer,
  IN CONST CHAR8       *Step,
  IN EFI_STATUS        Status
  )
{
  Transfer->FailedStep = Step;
  return Status;
}

// After a byte or control code was taken: the interface must stay in the
// write state until the last byte.
STATIC
EFI_STATUS
AwaitWriteState (
  IN OUT KCS_TRANSFER  *Transfer,
  IN CONST CHAR8       *Step
  )
{
  UINT8  Status;

  if (!WaitIbfClear (Transfer, &Status)) {
    return Fail (Transfer, Step, EFI_TIMEOUT);
  }

  if (KCS_STATE (Status) != KCS_STATE_WRITE) {
    return Fail (Transfer, Step, EFI_DEVICE_ERROR);
  }

  ClearObf (Transfer);
  return EFI_SUCCESS;
}

EFI_STATUS
KcsExchange (
  IN OUT KCS_TRANSFER  *Transfer
  )
{
  EFI_STATUS  Result;
  UINT8       Status;
  UINT8       State;
  UINT8       Byte;
  UINTN       Index;

  Transfer->ResponseLength = 0;
  Transfer->FailedStep     = NULL;
  if (Transfer->RequestLength == 0) {
    return Fail (Transfer, "empty request", EFI_INVALID_PARAMETER);
  }

  // Nothing decodes the ports: answer at once instead of waiting the bound
  // out on every record.
  if (KcsPortRead (StatusPort (Transfer)) == KCS_STATUS_ABSENT) {
    return Fail (Transfer, "interface present", EFI_NOT_READY);
  }

  if (!WaitIbfClear (Transfer, &Status)) {
    return Fail (Transfer, "idle before request", EFI_TIMEOUT);
  }

  ClearObf (Transfer);

  KcsPortWrite (StatusPort (Transfer), KCS_CONTROL_WRITE_START);
  Result = AwaitWriteState (Transfer, "write start");
  if (EFI_ERROR (Result)) {
    return Result;
  }

  for (Index = 0; Index + 1 < Transfer->RequestLength; Index++) {
    KcsPortWrite (Transfer->DataPort, Transfer->Request[Index]);
    Result = AwaitWriteState (Transfer, "request byte");
    if (EFI_ERROR (Result)) {
      return Result;
    }
  }

  KcsPortWrite (StatusPort (Transfer), KCS_CONTROL_WRITE_END);
  Result = AwaitWriteState (Transfer, "write end");
  if (EFI_ERROR (Result)) {
    return Result;
  }

  KcsPortWrite (Transfer->DataPort, Transfer->Request[Transfer->RequestLength - 1]);

  // At most ResponseCapacity bytes, then one more pass that must find the
  // idle state: the loop is bounded by the capacity, not by the BMC.
  for (;;) {
    if (!WaitIbfClear (Transfer, &Status)) {
      return Fail (Transfer, "response", EFI_TIMEOUT);
    }

    State = KCS_STATE (Status);
    if (State == KCS_STATE_IDLE) {
      if (!WaitObfSet (Transfer)) {
        return Fail (Transfer, "response end", EFI_TIMEOUT);
      }

      KcsPortRead (Transfer->DataPort);
      return EFI_SUCCESS;
    }

    if (State != KCS_STATE_READ) {
      return Fail (Transfer, "response state", EFI_DEVICE_ERROR);
    }

    if (!WaitObfSet (Transfer)) {
      return Fail (Transfer, "response byte", EFI_TIMEOUT);
    }

    Byte = KcsPortRead (Transfer->DataPort);
    if (Transfer->ResponseLength >= Transfer->ResponseCapacity) {
      return Fail (Transfer, "response length", EFI_BUFFER_TOO_SMALL);
    }

    Transfer->Response[Transfer->ResponseLength++] = Byte;
    KcsPortWrite (Transfer->DataPort, KCS_CONTROL_READ);
  }
}

EFI_STATUS
KcsAddSelEntry (
  IN  UINT16       DataPort,
  IN  CONST UINT8  *Record,
  OUT UINT16       *RecordId,
  OUT CONST CHAR8  **FailedStep
  )
{
  UINT8         Request[KCS_ADD_SEL_REQUEST_SIZE];
  UINT8         Response[KCS_RESPONSE_CAPACITY];
  KCS_TRANSFER  Transfer;
  EFI_STATUS    Status;
  UINTN         Index;

  Request[0] = (UINT8)(KCS_NETFN_STORAGE << 2);
  Request[1] = KCS_CMD_ADD_SEL_ENTRY;
  for (Index = 0; Index < KCS_SEL_RECORD_SIZE; Index++) {
    Request[2 + Index] = Record[Index];
  }

  Transfer.DataPort         = DataPort;
  Transfer.Request          = Request;
  Transfer.RequestLength    = sizeof (Request);
  Transfer.Response         = Response;
  Transfer.ResponseCapacity = sizeof (Response);
  Transfer.ResponseLength   = 0;
  Transfer.FailedStep       = NULL;
  Status                    = KcsExchange (&Transfer);
  *FailedStep               = Transfer.FailedStep;
  if (EFI_ERROR (Status)) {
    return Status;
  }

  // NetFn Storage's response (0x0B << 2), the command, completion code 0,
  // and the new record's ID.
  if ((Transfer.ResponseLength < KCS_ADD_SEL_RESPONSE_SIZE) ||
      (Response[0] != (UINT8)((KCS_NETFN_STORAGE + 1) << 2)) ||
      (Response[1] != KCS_CMD_ADD_SEL_ENTRY))
  {
    *FailedStep = "response header";
    return EFI_DEVICE_ERROR;
  }

  if (Response[2] != 0) {
    *FailedStep = "completion code";
    return EFI_DEVICE_ERROR;
  }

  *RecordId = (UINT16)(Response[3] | (Response[4] << 8));
  return EFI_SUCCESS;
}
