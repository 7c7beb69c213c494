/** @file
  One request/response transfer over the IPMI KCS system interface, and the
  Add SEL Entry command built on it. Every wait on the interface is a counted
  poll: at most KCS_POLL_LIMIT status reads, with one KcsPollDelay () between
  two of them, so a BMC that is absent, stuck or broken costs a bounded time.

  The transfer code reaches the hardware only through the three functions
  below, which the module (I/O ports, the boot services' Stall) or a host test
  (a model of the interface) provides at link time. The includer provides the
  UEFI base types and status values (a module's AutoGen.h does).
**/

#ifndef IPMI_SEL_LOGGER_KCS_TRANSFER_H_
#define IPMI_SEL_LOGGER_KCS_TRANSFER_H_

// Status reads per wait. With the module's 10 us delay between two reads a
// wait lasts at most about 0.5 s (plus the reads themselves).
#define KCS_POLL_LIMIT  50000

// The request's header: network function Storage (0x0A) in bits 7:2 of the
// first byte, then the Add SEL Entry command.
#define KCS_NETFN_STORAGE       0x0A
#define KCS_CMD_ADD_SEL_ENTRY   0x44
#define KCS_SEL_RECORD_SIZE     16
#define KCS_ADD_SEL_REQUEST_SIZE  (2 + KCS_SEL_RECORD_SIZE)
// The answer: NetFn/LUN, command, completion code, record ID (2 bytes).
#define KCS_ADD_SEL_RESPONSE_SIZE  5
// The largest answer a transfer takes; a longer one is a fault.
#define KCS_RESPONSE_CAPACITY  16

// The most waits one Add SEL Entry can make: one before the request, one
// after WRITE_START, one after each request byte but the last, one after
// WRITE_END, then two per answer byte (state, OBF) and two at its end.
#define KCS_ADD_SEL_MAX_WAITS \
  (1 + 1 + (KCS_ADD_SEL_REQUEST_SIZE - 1) + 1 + 2 * KCS_RESPONSE_CAPACITY + 2)

/** Reads the byte at I/O port Port. **/
UINT8
KcsPortRead (
  IN UINT16  Port
  );

/** Writes Value to I/O port Port. **/
VOID
KcsPortWrite (
  IN UINT16  Port,
  IN UINT8   Value
  );

/** Waits one poll interval between two status reads. **/
VOID
KcsPollDelay (
  VOID
  );

typedef struct {
  UINT16         DataPort;          // status/command port: DataPort + 1
  CONST UINT8    *Request;
  UINTN          RequestLength;     // at least 1
  UINT8          *Response;
  UINTN          ResponseCapacity;
  UINTN          ResponseLength;    // out
  CONST CHAR8    *FailedStep;       // out: where a failed transfer stopped
} KCS_TRANSFER;

/**
  Writes the request and reads the whole answer.

  @retval EFI_SUCCESS           The answer is in Response, ResponseLength bytes.
  @retval EFI_NOT_READY         The status port reads 0xFF: no interface there.
  @retval EFI_TIMEOUT           A wait ran out (the BMC stays busy or silent).
  @retval EFI_DEVICE_ERROR      The interface went into its error state or a
                                state the transfer does not expect.
  @retval EFI_BUFFER_TOO_SMALL  The answer is longer than ResponseCapacity.
  @retval EFI_INVALID_PARAMETER An empty request.
**/
EFI_STATUS
KcsExchange (
  IN OUT KCS_TRANSFER  *Transfer
  );

/**
  Add SEL Entry with the 16 bytes of Record.

  @retval EFI_SUCCESS       The BMC took the record; RecordId is its ID.
  @retval EFI_DEVICE_ERROR  The answer is too short, not the answer to this
                            command, or its completion code is not 0 (or the
                            transfer failed so).
  @return                   KcsExchange's other failures.
**/
EFI_STATUS
KcsAddSelEntry (
  IN  UINT16       DataPort,
  IN  CONST UINT8  *Record,
  OUT UINT16       *RecordId,
  OUT CONST CHAR8  **FailedStep
  );

#endif
