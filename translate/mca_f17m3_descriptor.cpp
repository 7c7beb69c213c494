// VariantF17M3::BuildMcaDescriptor: the descriptor of one bank, for the
// memory-controller banks and one Data Fabric case.
#include "mca_error_record.h"
#include "translate/mca_bank_match.h"
#include "translate/mca_builders.h"
#include "translate/mca_descriptor_encoding.h"
#include "translate/mca_instance_index.h"

namespace VariantF17M3 {

namespace {

struct McaDescriptorRow {
  McaBankMatch Match;
  bool Encoded;  // false: the kind has no encoding in this state, EFI_NOT_FOUND
  McaDescriptorEncoding Encoding;
};

using enum McaBitTest;
using enum McaExtTest;
using enum McaSeverityRule;

inline constexpr UINT16 Umc = McaHardwareIdUmc;
inline constexpr UINT16 DataFabric = McaHardwareIdDataFabric;
inline constexpr UINT8 Oem = SmbiosEventOem;

// The first matching row decides; a bank no row matches gives EFI_NOT_FOUND.
// Encoding: {type from ECC class, type, code, code severity, detail is the
// location byte, detail, extra from ErrorInformation}.
constexpr McaDescriptorRow DescriptorRows[] = {
    // Memory controller, whatever Val says: DRAM ECC, then address/command errors.
    {{Umc, AnyMcaType, BitAny, ExtIs, 0, BitAny}, true, {true, 0, 0x00, None, false, 0x00, false}},
    {{Umc, AnyMcaType, BitAny, ExtIs, 4, BitAny}, true, {false, Oem, 0x10, None, false, 0x01, false}},
    {{Umc, AnyMcaType, BitAny, ExtIs, 5, BitAny}, true, {false, Oem, 0x20, None, false, 0x01, false}},
    {{Umc, AnyMcaType, BitAny, ExtAny, 0, BitAny}, false, {}},
    // Data Fabric, PIE unit.
    {{DataFabric, 1, BitSet, ExtIs, 2, BitSet}, true, {false, Oem, 0x30, InfoLowBits, true, 0, true}},
    {{DataFabric, 1, BitSet, ExtIs, 2, BitClear}, true, {false, Oem, 0x30, UcTwoElseOne, true, 0, false}},
};

}  // namespace

EFI_STATUS BuildMcaDescriptor(const McaErrorRecord *Record, SmbiosEventDescriptor *Out, UINT8 BankIndex) {
  if (Record == nullptr || Out == nullptr || BankIndex >= Record->BankCount) {
    return EFI_INVALID_PARAMETER;
  }
  const McaBankEntry &Bank = *Record->F17M3Bank(BankIndex);
  const McaBankState State = McaBankStateOf(Bank);
  for (const McaDescriptorRow &Row : DescriptorRows) {
    if (!McaBankMatches(Row.Match, State)) {
      continue;
    }
    if (!Row.Encoded) {
      return EFI_NOT_FOUND;
    }
    WriteMcaDescriptor(Row.Encoding, *Record, Bank, ClassifyEccError, Out);
    return EFI_SUCCESS;
  }
  return EFI_NOT_FOUND;
}

}  // namespace VariantF17M3
