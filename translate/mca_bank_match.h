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

// The fields of a bank that the rows test, decoded once per bank so that a
// table walk compares plain values.
struct McaBankState {
  UINT16 HardwareID;
  UINT16 McaType;
  bool Val;
  bool SyndV;
  UINT8 Ext;
};

constexpr McaBankState McaBankStateOf(const McaBankEntry &Bank) {
  return {Bank.HardwareID(), Bank.McaType(), Bank.Val(), Bank.SyndV(), Bank.ErrorCodeExt()};
}

constexpr bool McaBitPasses(McaBitTest Test, bool Bit) {
  return Test == McaBitTest::BitAny || (Test == McaBitTest::BitSet) == Bit;
}

constexpr bool McaExtPasses(McaExtTest Test, UINT8 Wanted, UINT8 Ext) {
  return Test == McaExtTest::ExtAny || (Test == McaExtTest::ExtIs) == (Ext == Wanted);
}

// Always inlined: a table walk calls it once per row.
[[gnu::always_inline]] constexpr bool McaBankMatches(const McaBankMatch &Match, const McaBankState &Bank) {
  return Bank.HardwareID == Match.HardwareID && (Match.McaType == AnyMcaType || Bank.McaType == Match.McaType) &&
         McaBitPasses(Match.Val, Bank.Val) && McaExtPasses(Match.ExtTest, Match.Ext, Bank.Ext) &&
         McaBitPasses(Match.SyndV, Bank.SyndV);
}
