// The VariantF17M3 descriptor rows: which banks get an SmbiosEventDescriptor
// (the memory controllers and one Data Fabric case) and how each is encoded.
// BuildMcaDescriptor walks them in order and the first matching row decides;
// a bank no row matches gives EFI_NOT_FOUND.
#pragma once

#include "translate/mca_bank_match.h"
#include "translate/mca_descriptor_encoding.h"
#include "translate/mca_instance_index.h"

namespace VariantF17M3 {

struct McaDescriptorRow {
  McaBankMatch Match;
  bool Encoded;  // false: the kind has no encoding in this state, EFI_NOT_FOUND
  McaDescriptorEncoding Encoding;
};

namespace McaDescriptorRowNames {
using enum McaBitTest;
using enum McaExtTest;
using enum McaSeverityRule;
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
}  // namespace McaDescriptorRowNames

using McaDescriptorRowNames::DescriptorRows;

}  // namespace VariantF17M3
