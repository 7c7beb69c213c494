// Input records of the error-report entries other than LogMcaError, as the
// reporting drivers lay them out. Byte-packed, little-endian, every field at
// a fixed offset; only the named fields are read, the reserved bytes are the
// reporter's own. Each record reaches just past the last field read.
// LogOem40Error takes an opaque pointer and has no record type.
#pragma once

#include "interface_support.h"

// LogOem50Error: bits 25:18 of ErrorWord are the reported code byte.
typedef struct __attribute__((packed)) Oem50ErrorRecord {
  UINT8 Reserved00[0x10];
  UINT32 ErrorWord;  // 0x10
} Oem50ErrorRecord;
ELOG_CHECK_OFFSET(Oem50ErrorRecord, ErrorWord, 0x10);
ELOG_CHECK_SIZE(Oem50ErrorRecord, 0x14);

// LogPcieError: one layout per record variant. Severity 0 and 1 select the
// system-error codes, every other value the parity-error codes.
typedef struct __attribute__((packed)) PcieErrorLayoutDefault {
  UINT8 Reserved00[0x10];
  UINT32 Severity;  // 0x10
  UINT8 Reserved14[0x5F - 0x14];
  UINT8 Function;  // 0x5F
  UINT8 Device;    // 0x60
  UINT8 Reserved61[0x63 - 0x61];
  UINT8 Bus;  // 0x63
} PcieErrorLayoutDefault;
ELOG_CHECK_OFFSET(PcieErrorLayoutDefault, Severity, 0x10);
ELOG_CHECK_OFFSET(PcieErrorLayoutDefault, Function, 0x5F);
ELOG_CHECK_OFFSET(PcieErrorLayoutDefault, Device, 0x60);
ELOG_CHECK_OFFSET(PcieErrorLayoutDefault, Bus, 0x63);
ELOG_CHECK_SIZE(PcieErrorLayoutDefault, 0x64);

typedef struct __attribute__((packed)) PcieErrorLayoutF17M3 {
  UINT8 Reserved00[0x10];
  UINT32 Severity;  // 0x10
  UINT8 Reserved14[0x67 - 0x14];
  UINT8 Function;  // 0x67
  UINT8 Device;    // 0x68
  UINT8 Reserved69[0x6B - 0x69];
  UINT8 Bus;  // 0x6B
} PcieErrorLayoutF17M3;
ELOG_CHECK_OFFSET(PcieErrorLayoutF17M3, Severity, 0x10);
ELOG_CHECK_OFFSET(PcieErrorLayoutF17M3, Function, 0x67);
ELOG_CHECK_OFFSET(PcieErrorLayoutF17M3, Device, 0x68);
ELOG_CHECK_OFFSET(PcieErrorLayoutF17M3, Bus, 0x6B);
ELOG_CHECK_SIZE(PcieErrorLayoutF17M3, 0x6C);

#ifdef __cplusplus
namespace VariantDefault {
using PcieErrorLayout = PcieErrorLayoutDefault;
}  // namespace VariantDefault

namespace VariantF17M3 {
using PcieErrorLayout = PcieErrorLayoutF17M3;
}  // namespace VariantF17M3
#endif

// The record as handed to LogPcieError: the reporter fills the layout of the
// variant in use. Bytes comes first so that "PcieErrorRecord r{}" zeroes all
// of it.
typedef struct __attribute__((packed)) PcieErrorRecord {
  union {
    UINT8 Bytes[sizeof(PcieErrorLayoutF17M3)];
    PcieErrorLayoutDefault Default;
    PcieErrorLayoutF17M3 F17M3;
  };
} PcieErrorRecord;
ELOG_CHECK_OFFSET(PcieErrorRecord, Default, 0);
ELOG_CHECK_OFFSET(PcieErrorRecord, F17M3, 0);
ELOG_CHECK_SIZE(PcieErrorRecord, 0x6C);

// LogMemTestError (read in VariantF17M3 only).
typedef struct __attribute__((packed)) MemTestErrorRecord {
  UINT8 Reserved00[0x68];
  UINT16 Socket;   // 0x68
  UINT16 Channel;  // 0x6A
  UINT16 Dimm;     // 0x6C
} MemTestErrorRecord;
ELOG_CHECK_OFFSET(MemTestErrorRecord, Socket, 0x68);
ELOG_CHECK_OFFSET(MemTestErrorRecord, Channel, 0x6A);
ELOG_CHECK_OFFSET(MemTestErrorRecord, Dimm, 0x6C);
ELOG_CHECK_SIZE(MemTestErrorRecord, 0x6E);

// LogOem60Error (read in VariantF17M3 only). Bit 2 of Flags is reported in
// the descriptor and must be set for a SEL record.
typedef struct __attribute__((packed)) Oem60ErrorRecord {
  UINT8 Reserved00[0x10];
  UINT32 Severity;  // 0x10
  UINT8 Reserved14[0x48 - 0x14];
  UINT32 Flags;   // 0x48
  UINT8 ErrorId;  // 0x4C
} Oem60ErrorRecord;
ELOG_CHECK_OFFSET(Oem60ErrorRecord, Severity, 0x10);
ELOG_CHECK_OFFSET(Oem60ErrorRecord, Flags, 0x48);
ELOG_CHECK_OFFSET(Oem60ErrorRecord, ErrorId, 0x4C);
ELOG_CHECK_SIZE(Oem60ErrorRecord, 0x4D);

ELOG_CONSTANT(UINT32, Oem60FlagReported, 1u << 2);
