// The input records of LogMcaError: the saved machine-check banks of the
// reporting processor in one of two layouts, the memory channel location and
// the DIMM selector. All belong to the caller and are only read.
#pragma once

#include "interface_support.h"

// VariantDefault: every record carries exactly this many entries; status 0
// marks an empty one.
ELOG_CONSTANT(UINTN, McaBankSlotsDefault, 23);
// VariantF17M3: banks start here, BankCount of them; the record is as long as
// they need.
ELOG_CONSTANT(UINTN, McaBanksOffsetF17M3, 0x18);

#ifdef __cplusplus
// --- MCA register fields -------------------------------------------------
// MCA_STATUS
constexpr bool McaStatusVal(UINT64 Status) { return ((Status >> 63) & 1) != 0; }
constexpr bool McaStatusUC(UINT64 Status) { return ((Status >> 61) & 1) != 0; }
constexpr bool McaStatusSyndV(UINT64 Status) { return ((Status >> 53) & 1) != 0; }
constexpr bool McaStatusDeferred(UINT64 Status) { return ((Status >> 44) & 1) != 0; }
constexpr UINT8 McaStatusErrorCodeExt(UINT64 Status) { return static_cast<UINT8>((Status >> 16) & 0x3F); }
// MCA_IPID
constexpr UINT16 McaIpidMcaType(UINT64 Ipid) { return static_cast<UINT16>(Ipid >> 48); }
constexpr UINT16 McaIpidHardwareID(UINT64 Ipid) { return static_cast<UINT16>((Ipid >> 32) & 0xFFF); }
constexpr UINT32 McaIpidInstanceId(UINT64 Ipid) { return static_cast<UINT32>(Ipid); }
// MCA_SYND
constexpr UINT32 McaSyndSyndrome(UINT64 Synd) { return static_cast<UINT32>(Synd >> 32); }
constexpr UINT8 McaSyndSyndromeType(UINT64 Synd) { return static_cast<UINT8>((Synd >> 24) & 0x7); }
constexpr UINT8 McaSyndSyndromeLength(UINT64 Synd) { return static_cast<UINT8>((Synd >> 18) & 0x3F); }
constexpr UINT32 McaSyndErrorInformation(UINT64 Synd) { return static_cast<UINT32>(Synd & 0x3FFFF); }
// MCA_ADDR
constexpr UINT64 McaAddrErrorAddr(UINT64 Addr) { return Addr & 0x00FFFFFFFFFFFFFFULL; }
#endif

// The saved registers of one MCA bank, 80 bytes.
typedef struct __attribute__((packed)) McaBankEntry {
  UINT64 BankNumber;  // read in VariantDefault only
  UINT64 McaStatus;
  UINT64 McaAddr;     // read in VariantF17M3 only
  UINT8 Reserved18[16];
  UINT64 McaIpid;     // read in VariantF17M3 only
  UINT64 McaSynd;
  UINT8 Reserved38[24];

#ifdef __cplusplus
  constexpr bool Val() const { return McaStatusVal(McaStatus); }
  constexpr bool UC() const { return McaStatusUC(McaStatus); }
  constexpr bool SyndV() const { return McaStatusSyndV(McaStatus); }
  constexpr bool Deferred() const { return McaStatusDeferred(McaStatus); }
  constexpr UINT8 ErrorCodeExt() const { return McaStatusErrorCodeExt(McaStatus); }
  constexpr UINT16 McaType() const { return McaIpidMcaType(McaIpid); }
  constexpr UINT16 HardwareID() const { return McaIpidHardwareID(McaIpid); }
  constexpr UINT32 InstanceId() const { return McaIpidInstanceId(McaIpid); }
  constexpr UINT32 Syndrome() const { return McaSyndSyndrome(McaSynd); }
  constexpr UINT8 SyndromeType() const { return McaSyndSyndromeType(McaSynd); }
  constexpr UINT8 SyndromeLength() const { return McaSyndSyndromeLength(McaSynd); }
  constexpr UINT32 ErrorInformation() const { return McaSyndErrorInformation(McaSynd); }
  constexpr UINT64 ErrorAddr() const { return McaAddrErrorAddr(McaAddr); }
#endif
} McaBankEntry;
ELOG_CHECK_SIZE(McaBankEntry, 80);
ELOG_CHECK_OFFSET(McaBankEntry, BankNumber, 0x00);
ELOG_CHECK_OFFSET(McaBankEntry, McaStatus, 0x08);
ELOG_CHECK_OFFSET(McaBankEntry, McaAddr, 0x10);
ELOG_CHECK_OFFSET(McaBankEntry, Reserved18, 0x18);
ELOG_CHECK_OFFSET(McaBankEntry, McaIpid, 0x28);
ELOG_CHECK_OFFSET(McaBankEntry, McaSynd, 0x30);
ELOG_CHECK_OFFSET(McaBankEntry, Reserved38, 0x38);

// The record of LogMcaError. Both layouts share Socket and Die; from offset
// 0x10 they part:
//  - VariantF17M3: BankCount at 0x10 and BankCount entries from 0x18, one of
//    which a call translates (F17M3Bank). Such a record may be shorter or
//    longer than this type; only BankCount and the banks below it are read.
//  - VariantDefault: exactly 23 entries from 0x10 (Banks), 0x740 bytes.
typedef struct __attribute__((packed)) McaErrorRecord {
  UINT8 Reserved00[8];
  UINT8 Socket;
  UINT8 Reserved09;
  UINT8 Die;
  UINT8 Reserved0B[5];
  union __attribute__((packed)) {
    UINT8 BankCount;                          // VariantF17M3
    McaBankEntry Banks[McaBankSlotsDefault];  // VariantDefault
  };

#ifdef __cplusplus
  // Low 8 bits of (Socket << 4) OR Die: where a bank's error is placed.
  constexpr UINT8 LocationByte() const { return static_cast<UINT8>((Socket << 4) | Die); }

  // Entry Index of the VariantF17M3 layout; the caller checks it against BankCount.
  const McaBankEntry *F17M3Bank(UINT8 Index) const {
    return reinterpret_cast<const McaBankEntry *>(reinterpret_cast<const UINT8 *>(this) + McaBanksOffsetF17M3) +
           Index;
  }
#endif
} McaErrorRecord;
ELOG_CHECK_OFFSET(McaErrorRecord, Socket, 0x08);
ELOG_CHECK_OFFSET(McaErrorRecord, Die, 0x0A);
ELOG_CHECK_OFFSET(McaErrorRecord, BankCount, 0x10);
ELOG_CHECK_OFFSET(McaErrorRecord, Banks, 0x10);
ELOG_CHECK_SIZE(McaErrorRecord, 0x740);

// Where the memory channel of a memory-controller error sits, at least 11
// bytes. Only the VariantF17M3 SEL builder reads it.
typedef struct __attribute__((packed)) McaLocation {
  UINT8 Reserved00[8];
  UINT8 Socket;
  UINT8 Reserved09;
  UINT8 Channel;  // 0 to 7
} McaLocation;
ELOG_CHECK_SIZE(McaLocation, 11);
ELOG_CHECK_OFFSET(McaLocation, Socket, 0x08);
ELOG_CHECK_OFFSET(McaLocation, Channel, 0x0A);

// What LogMcaError's DimmSelector points to: above 1 denotes DIMM 1, 0 and 1 DIMM 0.
typedef UINT8 DimmSelector;
ELOG_CHECK_SIZE(DimmSelector, 1);

#ifdef __cplusplus
namespace VariantDefault {
inline constexpr UINTN McaBankSlots = McaBankSlotsDefault;
}  // namespace VariantDefault

namespace VariantF17M3 {
inline constexpr UINTN McaBanksOffset = McaBanksOffsetF17M3;
constexpr UINTN McaErrorRecordSize(UINT8 BankCount) { return McaBanksOffset + sizeof(McaBankEntry) * BankCount; }
}  // namespace VariantF17M3
#endif
