#include "translate/mca_default_entry_scan.h"

namespace {

struct McaEntryKindRow {
  UINT64 FirstBank;
  UINT64 LastBank;
  bool RequiresVal;
  UINT8 Ext;
  McaEntryKind Kind;
};

constexpr McaEntryKindRow EntryKindRows[] = {
    {McaBankUmcFirst, McaBankUmcLast, false, 0, McaEntryKind::UmcDramEcc},
    {McaBankUmcFirst, McaBankUmcLast, false, 4, McaEntryKind::UmcAddress4},
    {McaBankUmcFirst, McaBankUmcLast, false, 5, McaEntryKind::UmcAddress5},
    {McaBankDataFabric, McaBankDataFabric, true, 2, McaEntryKind::DataFabric},
};

}  // namespace

McaEntryKind McaEntryKindOf(const McaBankEntry &Entry) {
  for (const McaEntryKindRow &Row : EntryKindRows) {
    if (Entry.BankNumber >= Row.FirstBank && Entry.BankNumber <= Row.LastBank &&
        (!Row.RequiresVal || Entry.Val()) && Entry.ErrorCodeExt() == Row.Ext) {
      return Row.Kind;
    }
  }
  return McaEntryKind::None;
}

EFI_STATUS ScanMcaEntries(const McaErrorRecord *Record, void *Out, McaEntryEncoder Encode) {
  if (Record == nullptr || Out == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  for (UINTN Index = 0; Index < VariantDefault::McaBankSlots; ++Index) {
    const McaBankEntry &Entry = Record->Banks[Index];
    if (Entry.McaStatus == 0) {
      continue;
    }
    if (IsUmcBank(Entry.BankNumber) && Record->Die > McaUmcMaxDie) {
      continue;
    }
    if (Encode(*Record, Entry, McaEntryKindOf(Entry), Out) == EFI_SUCCESS) {
      return EFI_SUCCESS;
    }
  }
  return EFI_NOT_FOUND;
}
