// What both record variants read from a machine-check bank: the unit kinds
// by HardwareID and their instance tables, the match of a bank against a
// row, the severity codes, and the encoding of a descriptor row.
#pragma once

#include "logger_records.h"
#include "mca_error_record.h"
#include "translate/mca_ecc_classification.h"

// The machine-check unit kinds the rows name, by the HardwareID of MCA_IPID.
inline constexpr UINT16 McaHardwareIdSmu = 0x01;  // also MP5
inline constexpr UINT16 McaHardwareIdParameterBlock = 0x05;
inline constexpr UINT16 McaHardwareIdNbio = 0x18;
inline constexpr UINT16 McaHardwareIdDataFabric = 0x2E;
inline constexpr UINT16 McaHardwareIdPcie = 0x46;
inline constexpr UINT16 McaHardwareIdUmc = 0x96;
inline constexpr UINT16 McaHardwareIdCore = 0xB0;  // also the L3 cache
inline constexpr UINT16 McaHardwareIdPsp = 0xFF;

// One packed 5-byte entry of an instance table: an InstanceId value and the
// index it stands for.
struct __attribute__((packed)) McaInstanceEntry {
  UINT32 InstanceId;
  UINT8 Index;
};
static_assert(sizeof(McaInstanceEntry) == 5);
static_assert(offsetof(McaInstanceEntry, InstanceId) == 0);
static_assert(offsetof(McaInstanceEntry, Index) == 4);

// Ends every table; its index byte is never used.
inline constexpr UINT32 McaInstanceTableEnd = 0x0000FFFF;
// The answer for a unit kind without a table or an instance no table lists.
inline constexpr UINT8 McaInstanceUnknown = 0xFF;

inline constexpr McaInstanceEntry UmcInstanceTable[9] = {
    {0x00050F00, 0}, {0x00150F00, 1}, {0x00250F00, 2}, {0x00350F00, 3}, {0x00450F00, 4},
    {0x00550F00, 5}, {0x00650F00, 6}, {0x00750F00, 7}, {McaInstanceTableEnd, 0},
};

inline constexpr McaInstanceEntry NbioInstanceTable[5] = {
    {0x13B17000, 0}, {0x13C17000, 1}, {0x13D17000, 2}, {0x13E17000, 3}, {McaInstanceTableEnd, 0},
};

inline constexpr McaInstanceEntry PcieInstanceTable[5] = {
    {0x115C0000, 0}, {0x116C0000, 1}, {0x117C0000, 2}, {0x118C0000, 3}, {McaInstanceTableEnd, 0},
};

// Which table lists the instances of a HardwareID; the other unit kinds
// have none.
struct McaInstanceTableChoice {
  UINT16 HardwareID;
  const McaInstanceEntry *Table;
};

inline constexpr McaInstanceTableChoice McaInstanceTables[] = {
    {McaHardwareIdUmc, UmcInstanceTable},
    {McaHardwareIdNbio, NbioInstanceTable},
    {McaHardwareIdPcie, PcieInstanceTable},
};

// The index of the table entry of the IPID's InstanceId, walking the table
// of its HardwareID from the first entry up to the end marker (so an
// InstanceId equal to the marker never matches); McaInstanceUnknown when no
// table lists it. McaType is not looked at.
UINT8 McaInstanceIndex(UINT64 McaIpid);

// A row's McaType that takes a bank of any McaType. 0xFFFF is a McaType
// value too: no row names it, and a row of AnyMcaType takes such a bank as it
// takes every other, so the one 16-bit column says both.
inline constexpr UINT16 AnyMcaType = 0xFFFF;

// A test of one MCA_STATUS bit (Val, SyndV).
enum class McaBitTest : UINT8 { BitAny, BitSet, BitClear };
// A test of ErrorCodeExt against the row's Ext.
enum class McaExtTest : UINT8 { ExtAny, ExtIs, ExtIsNot };

// What a row takes: a bank of unit kind HardwareID (and McaType, unless
// AnyMcaType) whose state passes all three tests.
struct McaBankMatch {
  UINT16 HardwareID;
  UINT16 McaType;  // AnyMcaType or the McaType
  McaBitTest Val;
  McaExtTest ExtTest;
  UINT8 Ext;
  McaBitTest SyndV;
};

bool McaBankMatches(const McaBankMatch &Match, const McaBankEntry &Bank);

// The severity codes that MCA records carry: the event offset ORed into SEL
// Event Data 1 and the low bits of the Data Fabric descriptor code, each
// chosen by a rule from the bank's MCA_STATUS and MCA_SYND.
enum class McaSeverityRule : UINT8 {
  None,               // 0
  UcOrDeferred,       // 1 if UC is set, or else if Deferred is set; otherwise 0
  UcTwoElseOne,       // 2 if UC is set, else 1
  InfoLowBits,        // 1 if ErrorInformation bits 1:0 equal 1, else 2
  SyndVInfoLowBits,   // SyndV set: InfoLowBits; clear: UcTwoElseOne
  SyndVSyndromeType,  // SyndV set: 1 if the syndrome type is 2, else 2; clear: UcTwoElseOne
};

UINT8 McaSeverityCode(McaSeverityRule Rule, const McaBankEntry &Bank);

// ErrorInformation bits 4:2, reported for Data Fabric errors.
constexpr UINT8 McaInfoDetailBits(const McaBankEntry &Bank) {
  return static_cast<UINT8>((Bank.ErrorInformation() & 0x1F) >> 2);
}

// How a descriptor row of either variant turns a bank into the four bytes
// of an SmbiosEventDescriptor.
struct McaDescriptorEncoding {
  bool TypeFromEccClass;         // EventType from the ECC class of the bank's MCA_SYND
  UINT8 EventType;               // otherwise this
  UINT8 EventCode;               // ORed with the code of CodeSeverity
  McaSeverityRule CodeSeverity;
  bool DetailIsLocation;         // EventDetail is the record's location byte
  UINT8 EventDetail;             // otherwise this
  bool ExtraFromInfo;            // EventExtra is ErrorInformation bits 4:2, otherwise 0
};

// Writes all four bytes. Byte 3 is written also where the row has no value
// for it, so that no byte of an earlier record goes out with this one.
void WriteMcaDescriptor(const McaDescriptorEncoding &Encoding, const McaErrorRecord &Record,
                        const McaBankEntry &Bank, EccErrorClassifier Classify, SmbiosEventDescriptor *Out);
