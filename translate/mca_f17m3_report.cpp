// VariantF17M3::ReportMcaError: LogMcaError in this variant. The bank is
// checked, decoded and its kind looked up once, and both builders' encodings
// run inline, so that the two phases deliver what the two builders called in
// turn deliver.
#include "translate/mca_builders.h"
#include "translate/mca_f17m3_bank_kinds.h"
#include "translate/record_dispatch.h"

namespace VariantF17M3 {

EFI_STATUS EFIAPI ReportMcaError(const McaErrorRecord *Record, const UINT8 *DimmSelector,
                                 const McaLocation *Location, UINT8 BankIndex) {
  // Both builders refuse a missing record or a bank beyond BankCount.
  if (Record == nullptr || BankIndex >= Record->BankCount) {
    return EFI_SUCCESS;
  }
  const McaBankEntry &Bank = *Record->F17M3Bank(BankIndex);
  const McaBankKey Key = McaBankKeyOf(Bank);
  const auto &Kind = BankKinds.SlotOf(Key.Kind);
  UINT64 RecordId = 0;
  if (EncodeMcaDescriptor(BankKinds.FirstMatch(Kind, DescriptorTable, Key.State), *Record, Bank,
                          &RecordBuffer.Descriptor) == EFI_SUCCESS) {
    SendToFirstLogger(LogTypeSmbios, McaDescriptorSize, &RecordId);
  }
  if (EncodeMcaSelRecord(BankKinds.FirstMatch(Kind, SelTable, Key.State), *Record, Bank, DimmSelector, Location,
                         &RecordBuffer.Sel) == EFI_SUCCESS) {
    SendToFirstLogger(LogTypeIpmi, SelRecordDataSize, &RecordId);
  }
  return EFI_SUCCESS;
}

}  // namespace VariantF17M3
