// Matching a VariantF17M3 bank against a row of a bank-kind table: the unit
// kind from MCA_IPID and the state from MCA_STATUS.
#pragma once

#include "mca_error_record.h"

inline constexpr UINT32 AnyMcaType = 0xFFFFFFFF;

// HardwareID values of the unit kinds without an instance table.
inline constexpr UINT16 McaHardwareIdSmu = 0x01;  // also MP5
inline constexpr UINT16 McaHardwareIdParameterBlock = 0x05;
inline constexpr UINT16 McaHardwareIdDataFabric = 0x2E;
inline constexpr UINT16 McaHardwareIdCore = 0xB0;  // also the L3 cache
inline constexpr UINT16 McaHardwareIdPsp = 0xFF;

enum class McaBitTest : UINT8 { BitAny, BitSet, BitClear };
enum class McaExtTest : UINT8 { ExtAny, ExtIs, ExtIsNot };

struct McaBankMatch {
  UINT16 HardwareID;
  UINT32 McaType;  // AnyMcaType or the 16-bit McaType
  McaBitTest Val;
  McaExtTest ExtTest;
  UINT8 Ext;
  McaBitTest SyndV;
};

// The fields of a bank that the rows test.
struct McaBankState {
  UINT16 HardwareID;
  UINT16 McaType;
  bool Val;
  bool SyndV;
  UINT8 Ext;
};

constexpr bool McaBitPasses(McaBitTest Test, bool Bit) {
  return Test == McaBitTest::BitAny || (Test == McaBitTest::BitSet) == Bit;
}

constexpr bool McaExtPasses(McaExtTest Test, UINT8 Wanted, UINT8 Ext) {
  return Test == McaExtTest::ExtAny || (Test == McaExtTest::ExtIs) == (Ext == Wanted);
}

// The reference meaning of a row: the compile-time row index
// (mca_bank_row_index.h) is checked against it.
constexpr bool McaBankMatches(const McaBankMatch &Match, const McaBankState &Bank) {
  return Bank.HardwareID == Match.HardwareID && (Match.McaType == AnyMcaType || Bank.McaType == Match.McaType) &&
         McaBitPasses(Match.Val, Bank.Val) && McaExtPasses(Match.ExtTest, Match.Ext, Bank.Ext) &&
         McaBitPasses(Match.SyndV, Bank.SyndV);
}

// A bank as the row index looks it up, decoded once per report: Kind is the
// HardwareID in bits 11:0 and the McaType in bits 31:16 (bits 15:12 clear:
// MCA_IPID bits 63:32 without bits 47:44); State is Val in
// bit 7, SyndV in bit 6 and ext in bits 5:0.
struct McaBankKey {
  UINT32 Kind;
  UINT8 State;
};

inline constexpr UINT32 McaKindHardwareIdMask = 0xFFF;
// The Kind of a row that takes any McaType: no bank has bit 12 set.
inline constexpr UINT32 McaKindAnyType = 0x1000;

constexpr UINT32 McaKindOf(UINT16 HardwareID, UINT16 McaType) {
  return (HardwareID & McaKindHardwareIdMask) | (UINT32{McaType} << 16);
}

inline constexpr UINT8 McaStateVal = 0x80;
inline constexpr UINT8 McaStateSyndV = 0x40;
inline constexpr UINT8 McaStateExtMask = 0x3F;

[[gnu::always_inline]] constexpr McaBankKey McaBankKeyOf(const McaBankEntry &Bank) {
  const UINT64 Ipid = Bank.McaIpid;
  const UINT64 Status = Bank.McaStatus;
  const UINT32 Kind = static_cast<UINT32>(Ipid >> 32) & 0xFFFF0FFF;
  const UINT8 State = static_cast<UINT8>(((Status >> 56) & McaStateVal) | ((Status >> 47) & McaStateSyndV) |
                                         ((Status >> 16) & McaStateExtMask));
  return {Kind, State};
}

static_assert(McaBankKeyOf({0, 0xA02A100000230000, 0, {}, 0xABCDF12E00000000, 0, {}}).Kind == McaKindOf(0x12E, 0xABCD));
static_assert(McaBankKeyOf({0, 0xA02A100000230000, 0, {}, 0xABCDF12E00000000, 0, {}}).State == 0xE3);
static_assert(McaBankKeyOf({0, 0x7FFFFFFFFFC0FFFF, 0, {}, 0, 0, {}}).State == 0x40);

// The state the reference matcher sees for a key.
constexpr McaBankState McaBankStateOf(McaBankKey Key) {
  return {static_cast<UINT16>(Key.Kind & McaKindHardwareIdMask), static_cast<UINT16>(Key.Kind >> 16),
          (Key.State & McaStateVal) != 0, (Key.State & McaStateSyndV) != 0,
          static_cast<UINT8>(Key.State & McaStateExtMask)};
}
