// Input records of the error-report entries other than LogMcaError, as the
// reporting drivers lay them out. Byte-packed, little-endian, every field at
// a fixed offset; only the named fields are read, the reserved bytes are the
// reporter's own. Each record reaches just past the last field read.
// LogOem40Error takes an opaque pointer and has no record type.
#pragma once

#include "efi_base.h"

// LogOem50Error: bits 25:18 of ErrorWord are the reported code byte.
struct __attribute__((packed)) Oem50ErrorRecord {
  UINT8 Reserved00[0x10];
  UINT32 ErrorWord;  // 0x10
};
static_assert(offsetof(Oem50ErrorRecord, ErrorWord) == 0x10);
static_assert(sizeof(Oem50ErrorRecord) == 0x14);

// LogPcieError: one layout per record variant. Severity 0 and 1 select the
// system-error codes, every other value the parity-error codes.
namespace VariantDefault {
struct __attribute__((packed)) PcieErrorLayout {
  UINT8 Reserved00[0x10];
  UINT32 Severity;  // 0x10
  UINT8 Reserved14[0x5F - 0x14];
  UINT8 Function;  // 0x5F
  UINT8 Device;    // 0x60
  UINT8 Reserved61[0x63 - 0x61];
  UINT8 Bus;  // 0x63
};
static_assert(offsetof(PcieErrorLayout, Severity) == 0x10);
static_assert(offsetof(PcieErrorLayout, Function) == 0x5F);
static_assert(offsetof(PcieErrorLayout, Device) == 0x60);
static_assert(offsetof(PcieErrorLayout, Bus) == 0x63);
static_assert(sizeof(PcieErrorLayout) == 0x64);
}  // namespace VariantDefault

namespace VariantF17M3 {
struct __attribute__((packed)) PcieErrorLayout {
  UINT8 Reserved00[0x10];
  UINT32 Severity;  // 0x10
  UINT8 Reserved14[0x67 - 0x14];
  UINT8 Function;  // 0x67
  UINT8 Device;    // 0x68
  UINT8 Reserved69[0x6B - 0x69];
  UINT8 Bus;  // 0x6B
};
static_assert(offsetof(PcieErrorLayout, Severity) == 0x10);
static_assert(offsetof(PcieErrorLayout, Function) == 0x67);
static_assert(offsetof(PcieErrorLayout, Device) == 0x68);
static_assert(offsetof(PcieErrorLayout, Bus) == 0x6B);
static_assert(sizeof(PcieErrorLayout) == 0x6C);
}  // namespace VariantF17M3

// The record as handed to LogPcieError: the reporter fills the layout of the
// variant in use. Bytes comes first so that "PcieErrorRecord r{}" zeroes all
// of it.
struct __attribute__((packed)) PcieErrorRecord {
  union {
    UINT8 Bytes[sizeof(VariantF17M3::PcieErrorLayout)];
    VariantDefault::PcieErrorLayout Default;
    VariantF17M3::PcieErrorLayout F17M3;
  };
};
static_assert(offsetof(PcieErrorRecord, Default) == 0);
static_assert(offsetof(PcieErrorRecord, F17M3) == 0);
static_assert(sizeof(PcieErrorRecord) == 0x6C);

// LogMemTestError (read in VariantF17M3 only).
struct __attribute__((packed)) MemTestErrorRecord {
  UINT8 Reserved00[0x68];
  UINT16 Socket;   // 0x68
  UINT16 Channel;  // 0x6A
  UINT16 Dimm;     // 0x6C
};
static_assert(offsetof(MemTestErrorRecord, Socket) == 0x68);
static_assert(offsetof(MemTestErrorRecord, Channel) == 0x6A);
static_assert(offsetof(MemTestErrorRecord, Dimm) == 0x6C);
static_assert(sizeof(MemTestErrorRecord) == 0x6E);

// LogOem60Error (read in VariantF17M3 only). Bit 2 of Flags is reported in
// the descriptor and must be set for a SEL record.
struct __attribute__((packed)) Oem60ErrorRecord {
  UINT8 Reserved00[0x10];
  UINT32 Severity;  // 0x10
  UINT8 Reserved14[0x48 - 0x14];
  UINT32 Flags;   // 0x48
  UINT8 ErrorId;  // 0x4C
};
static_assert(offsetof(Oem60ErrorRecord, Severity) == 0x10);
static_assert(offsetof(Oem60ErrorRecord, Flags) == 0x48);
static_assert(offsetof(Oem60ErrorRecord, ErrorId) == 0x4C);
static_assert(sizeof(Oem60ErrorRecord) == 0x4D);

inline constexpr UINT32 Oem60FlagReported = 1u << 2;
