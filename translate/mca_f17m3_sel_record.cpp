// VariantF17M3::BuildMcaSelRecord: the SEL record of one bank.
#include "translate/mca_f17m3_sel_record.h"

#include "translate/mca_builders.h"
#include "translate/mca_f17m3_bank_kinds.h"

namespace VariantF17M3 {

EFI_STATUS BuildMcaSelRecord(const McaErrorRecord *Record, SelRecord *Out, const UINT8 *DimmSelector,
                             const McaLocation *Location, UINT8 BankIndex) {
  if (Record == nullptr || Out == nullptr || BankIndex >= Record->BankCount) {
    return EFI_INVALID_PARAMETER;
  }
  const McaBankEntry &Bank = *Record->F17M3Bank(BankIndex);
  return EncodeMcaSelRecord(BankKinds.FirstMatch(McaBankKeyOf(Bank), SelTable), *Record, Bank, DimmSelector,
                            Location, Out);
}

}  // namespace VariantF17M3
