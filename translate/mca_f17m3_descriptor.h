// The VariantF17M3 descriptor of one bank, for the memory-controller banks
// and one Data Fabric case: the bank-kind rows and their encoding. Inline, so
// that the report entry and BuildMcaDescriptor each run it without a call.
#pragma once

#include "mca_error_record.h"
#include "translate/mca_bank_row_index.h"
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

// The first matching row decides; a bank no row matches gives EFI_NOT_FOUND.
// Encoding: {type from ECC class, type, code, code severity, detail is the
// location byte, detail, extra from ErrorInformation}.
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

// The descriptor of a bank by the row that decides for it, unfolded at
// compile time: one test of the row number per row, each row's encoding
// written with its values as constants.
template <UINTN Row = 0>
[[gnu::always_inline]] inline EFI_STATUS EncodeMcaDescriptorRow(UINT8 RowNumber, const McaErrorRecord &Record,
                                                                const McaBankEntry &Bank,
                                                                SmbiosEventDescriptor *Out) {
  if constexpr (Row == sizeof(DescriptorRows) / sizeof(DescriptorRows[0])) {
    return EFI_NOT_FOUND;
  } else {
    if (RowNumber != Row) {
      return EncodeMcaDescriptorRow<Row + 1>(RowNumber, Record, Bank, Out);
    }
    if constexpr (!DescriptorRows[Row].Encoded) {
      return EFI_NOT_FOUND;
    } else {
      constexpr McaDescriptorEncoding Encoding = DescriptorRows[Row].Encoding;
      WriteMcaDescriptor(Encoding, Record, Bank, ClassifyEccError, Out);
      return EFI_SUCCESS;
    }
  }
}

// The descriptor of a bank already checked against BankCount, Row the row
// that decides for it (McaNoRow: none; see mca_f17m3_bank_kinds.h).
[[gnu::always_inline]] inline EFI_STATUS EncodeMcaDescriptor(UINT8 Row, const McaErrorRecord &Record,
                                                             const McaBankEntry &Bank, SmbiosEventDescriptor *Out) {
  return EncodeMcaDescriptorRow(Row, Record, Bank, Out);
}

}  // namespace VariantF17M3
