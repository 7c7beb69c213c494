// The VariantF17M3 machine-check rows. BuildMcaDescriptor walks
// DescriptorRows and BuildMcaSelRecord walks SelRows, each in order; the first
// matching row decides, and a bank no row matches gives EFI_NOT_FOUND.
//
// - DescriptorRows: the memory controllers and one Data Fabric case get a
//   descriptor.
// - SelRows: the memory controllers (a row per ext, as the descriptor rows
//   have), the Data Fabric, NBIO, SMU, MP5, PSP, the parameter block, PCIe,
//   the core units and the L3 cache get a SEL record; a DRAM ECC error's
//   channel code comes from UmcChannelCodeTable.
#pragma once

#include "translate/mca_bank_decoding.h"

namespace VariantF17M3 {

struct McaDescriptorRow {
  McaBankMatch Match;
  bool Encoded;  // false: the kind has no encoding in this state, EFI_NOT_FOUND
  McaDescriptorEncoding Encoding;
};

// How a SEL row fills Sensor Type and Event Data 2 and 3.
enum class McaSelForm : UINT8 {
  // Sensor Type OEM; Event Data 2 the record's location byte, Event Data 3
  // the row's EventData3 (with the info bits when EventData3InfoBits).
  OemCode,
  // The memory-controller forms: Sensor Type Memory. Each needs the
  // McaLocation (refused without it, nothing written) and prints the
  // memory-controller debug line.
  // DRAM ECC: Event Data 1 the bare offset; Event Data 2 the channel code,
  // Event Data 3 the socket, both from the McaLocation.
  UmcDramEcc,
  // Address/command errors: Event Data 2 the controller instance and address
  // bits, Event Data 3 the record's Socket ORed with the row's EventData3.
  UmcAddress,
  // An ext without an encoding: the frame and the debug line, EFI_NOT_FOUND.
  UmcNotEncoded,
};

struct McaSelRow {
  McaBankMatch Match;
  McaSelForm Form;
  McaSeverityRule Offset;   // ORed into Event Data 1
  UINT8 EventData3;
  bool EventData3InfoBits;  // with SyndV set, ErrorInformation bits 4:2 are ORed in
};

namespace McaRowNames {
using enum McaBitTest;
using enum McaExtTest;
using enum McaSeverityRule;
using enum McaSelForm;
inline constexpr UINT16 Umc = McaHardwareIdUmc;
inline constexpr UINT16 DataFabric = McaHardwareIdDataFabric;
inline constexpr UINT8 Oem = SmbiosEventOem;

// Match: {HardwareID, McaType, Val, ext test, ext, SyndV}. Encoding: {type
// from ECC class, type, code, code severity, detail is the location byte,
// detail, extra from ErrorInformation}.
inline constexpr McaDescriptorRow DescriptorRows[] = {
    // Memory controller, whatever Val says: DRAM ECC, then address/command errors.
    {{Umc, AnyMcaType, BitAny, ExtIs, 0, BitAny}, true, {true, 0, 0x00, None, false, 0x00, false}},
    {{Umc, AnyMcaType, BitAny, ExtIs, 4, BitAny}, true, {false, Oem, 0x10, None, false, 0x01, false}},
    {{Umc, AnyMcaType, BitAny, ExtIs, 5, BitAny}, true, {false, Oem, 0x20, None, false, 0x01, false}},
    {{Umc, AnyMcaType, BitAny, ExtAny, 0, BitAny}, false, {}},
    // Data Fabric, PIE unit.
    {{DataFabric, 1, BitSet, ExtIs, 2, BitSet}, true, {false, Oem, 0x30, InfoLowBits, true, 0, true}},
    {{DataFabric, 1, BitSet, ExtIs, 2, BitClear}, true, {false, Oem, 0x30, UcTwoElseOne, true, 0, false}},
};

// Match as above.
inline constexpr McaSelRow SelRows[] = {
    // Memory controller, whatever Val says: DRAM ECC, then address/command errors.
    {{Umc, AnyMcaType, BitAny, ExtIs, 0, BitAny}, UmcDramEcc, UcOrDeferred, 0x00, false},
    {{Umc, AnyMcaType, BitAny, ExtIs, 4, BitAny}, UmcAddress, UcOrDeferred, 0x10, false},
    {{Umc, AnyMcaType, BitAny, ExtIs, 5, BitAny}, UmcAddress, UcOrDeferred, 0x20, false},
    {{Umc, AnyMcaType, BitAny, ExtAny, 0, BitAny}, UmcNotEncoded, None, 0, false},
    // Data Fabric: the PIE unit without valid syndrome reports 0x30 alone.
    {{DataFabric, 1, BitSet, ExtIs, 2, BitAny}, OemCode, SyndVInfoLowBits, 0x30, true},
    {{DataFabric, 2, BitSet, ExtAny, 0, BitAny}, OemCode, UcTwoElseOne, 0x87, false},
    {{McaHardwareIdNbio, 0, BitSet, ExtIsNot, 1, BitAny}, OemCode, UcTwoElseOne, 0x40, false},
    {{McaHardwareIdSmu, 1, BitSet, ExtAny, 0, BitAny}, OemCode, SyndVSyndromeType, 0x8B, false},
    {{McaHardwareIdSmu, 2, BitSet, ExtAny, 0, BitAny}, OemCode, SyndVSyndromeType, 0x8C, false},  // MP5
    {{McaHardwareIdPsp, 1, BitSet, ExtAny, 0, BitAny}, OemCode, UcTwoElseOne, 0x8A, false},
    {{McaHardwareIdParameterBlock, 1, BitSet, ExtAny, 0, BitAny}, OemCode, UcTwoElseOne, 0x89, false},
    {{McaHardwareIdPcie, 0, BitSet, ExtAny, 0, BitAny}, OemCode, UcTwoElseOne, 0x8D, false},
    {{McaHardwareIdCore, 0, BitSet, ExtAny, 0, BitAny}, OemCode, UcTwoElseOne, 0x80, false},  // load-store
    {{McaHardwareIdCore, 1, BitSet, ExtAny, 0, BitAny}, OemCode, UcTwoElseOne, 0x81, false},  // instruction fetch
    {{McaHardwareIdCore, 2, BitSet, ExtAny, 0, BitAny}, OemCode, UcTwoElseOne, 0x82, false},  // L2 cache
    {{McaHardwareIdCore, 3, BitSet, ExtAny, 0, BitAny}, OemCode, UcTwoElseOne, 0x83, false},  // decode
    {{McaHardwareIdCore, 5, BitSet, ExtAny, 0, BitAny}, OemCode, UcTwoElseOne, 0x84, false},  // execution
    {{McaHardwareIdCore, 6, BitSet, ExtAny, 0, BitAny}, OemCode, UcTwoElseOne, 0x85, false},  // floating point
    {{McaHardwareIdCore, 7, BitSet, ExtAny, 0, BitAny}, OemCode, UcTwoElseOne, 0x86, false},  // L3 cache
};

}  // namespace McaRowNames

using McaRowNames::DescriptorRows;
using McaRowNames::SelRows;

// Event Data 2 of a DRAM ECC error, by the McaLocation's Channel.
inline constexpr UINT8 UmcChannelCodeTable[8] = {0x00, 0x02, 0x06, 0x04, 0x0E, 0x0C, 0x08, 0x0A};
// No channel has this code: a Channel beyond the table still gets a record.
inline constexpr UINT8 UmcChannelUnknown = 0xFF;

}  // namespace VariantF17M3
