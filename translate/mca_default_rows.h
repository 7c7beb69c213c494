// The VariantDefault machine-check rows: one row per kind of entry that both
// MCA builders encode, holding what makes an entry of that kind (BankNumber
// and state), its descriptor encoding and its SEL codes. EntryKindRows is
// walked in order and the first matching row gives the kind; an entry no row
// matches is skipped by both builders.
#pragma once

#include "translate/mca_bank_decoding.h"

namespace VariantDefault {

inline constexpr UINT64 McaBankUmcFirst = 15;  // the two memory-controller banks of a die
inline constexpr UINT64 McaBankUmcLast = 16;
inline constexpr UINT64 McaBankDataFabric = 22;
// UmcBankChannelTable has rows for dies 0 to 3.
inline constexpr UINT8 McaUmcMaxDie = 3;

enum class McaEntryKind : UINT8 {
  None,
  UmcDramEcc,   // bank 15 or 16, ext 0
  UmcAddress4,  // bank 15 or 16, ext 4
  UmcAddress5,  // bank 15 or 16, ext 5
  DataFabric,   // bank 22, Val set and ext 2
};

// The SEL record of a kind.
struct McaSelCodes {
  UINT8 SensorType;
  McaSeverityRule Offset;   // ORed into Event Data 1, whose preset bits stay
  bool UmcChannel;          // Event Data 2 from UmcBankChannelTable, else the location byte
  UINT8 EventData3;
  bool EventData3Socket;    // the record's Socket is ORed in
  bool EventData3InfoBits;  // ErrorInformation bits 4:2 are ORed in
};

struct McaEntryKindRow {
  UINT8 FirstBank;  // BankNumber from FirstBank to LastBank
  UINT8 LastBank;
  McaEntryKind Kind;
  bool RequiresVal;
  UINT8 Ext;        // ErrorCodeExt
  McaDescriptorEncoding Descriptor;
  McaSelCodes Sel;
};

namespace McaRowNames {
using enum McaSeverityRule;
inline constexpr UINT8 UmcFirst = McaBankUmcFirst;
inline constexpr UINT8 UmcLast = McaBankUmcLast;
inline constexpr UINT8 Fabric = McaBankDataFabric;
inline constexpr UINT8 Oem = SmbiosEventOem;

// Descriptor: {type from ECC class, type, code, code severity, detail is the
// location byte, detail, extra from ErrorInformation}. Sel: {sensor type,
// offset, Event Data 2 from the channel table, Event Data 3, socket ORed in,
// ErrorInformation bits ORed in}.
inline constexpr McaEntryKindRow EntryKindRows[] = {
    {UmcFirst, UmcLast, McaEntryKind::UmcDramEcc, false, 0,
     {true, 0, 0x00, None, false, 0x00, false},
     {SelSensorMemory, UcOrDeferred, true, 0x00, true, false}},
    {UmcFirst, UmcLast, McaEntryKind::UmcAddress4, false, 4,
     {false, Oem, 0x10, None, false, 0x01, false},
     {SelSensorMemory, UcOrDeferred, true, 0x10, true, false}},
    {UmcFirst, UmcLast, McaEntryKind::UmcAddress5, false, 5,
     {false, Oem, 0x20, None, false, 0x01, false},
     {SelSensorMemory, UcOrDeferred, true, 0x20, true, false}},
    // Neither SyndV nor UC is looked at: code and fourth byte come from MCA_SYND.
    {Fabric, Fabric, McaEntryKind::DataFabric, true, 2,
     {false, Oem, 0x30, InfoLowBits, true, 0, true},
     {SelSensorOem, InfoLowBits, false, 0x30, false, true}},
};
}  // namespace McaRowNames

using McaRowNames::EntryKindRows;

constexpr bool IsUmcBank(UINT64 BankNumber) { return BankNumber >= McaBankUmcFirst && BankNumber <= McaBankUmcLast; }

// Event Data 2 of a memory-controller entry, by 2 x Die + (BankNumber - 15).
inline constexpr UINT8 UmcBankChannelTable[8] = {0x03, 0x02, 0x00, 0x01, 0x07, 0x06, 0x04, 0x05};

}  // namespace VariantDefault
