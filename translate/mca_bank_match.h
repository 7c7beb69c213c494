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

// A test of one MCA_STATUS bit (Val, SyndV).
enum class McaBitTest : UINT8 { BitAny, BitSet, BitClear };
// A test of ErrorCodeExt against the row's Ext.
enum class McaExtTest : UINT8 { ExtAny, ExtIs, ExtIsNot };

// What a row takes: a bank of unit kind HardwareID (and McaType, unless
// AnyMcaType) whose state passes all three tests.
struct McaBankMatch {
  UINT16 HardwareID;
  UINT32 McaType;  // AnyMcaType or the 16-bit McaType
  McaBitTest Val;
  McaExtTest ExtTest;
  UINT8 Ext;
  McaBitTest SyndV;
};

bool McaBankMatches(const McaBankMatch &Match, const McaBankEntry &Bank);
