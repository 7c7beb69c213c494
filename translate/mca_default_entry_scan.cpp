/*
 * Picks the bank entry a record is reported by, matching each candidate against EntryKindRows
 * until one has a kind. The result points into the record, which must outlive it.
 */
#include "translate/mca_default_entry_scan.h"

namespace VariantDefault {

namespace {

McaEntryKind McaEntryKindOf(const McaBankEntry &Entry) {
  for (const McaEntryKindRow &Row : EntryKindRows) {
    if (Entry.BankNumber >= Row.FirstBank && Entry.BankNumber <= Row.LastBank &&
        (!Row.RequiresVal || Entry.Val()) && Entry.ErrorCodeExt() == Row.Ext) {
      return Row.Kind;
    }
  }
  return McaEntryKind::None;
}

}  // namespace

McaEntryScan ScanMcaEntries(const McaErrorRecord &Record) {
  // Die 4 with bank 15 would index UmcBankChannelTable at 2 x 4 + 0 = 8, one past its end.
  const bool UmcSkipped = Record.Die > McaUmcMaxDie;
  bool PassedUmc = false;
  for (const McaBankEntry &Entry : Record.Banks) {
    if (Entry.McaStatus == 0 || (UmcSkipped && IsUmcBank(Entry.BankNumber))) {
      continue;
    }
    const McaEntryKind Kind = McaEntryKindOf(Entry);
    if (Kind != McaEntryKind::None) {
      return {&Entry, Kind, false};
    }
    // Bank 15 with ext 3 sets this, yet a later bank 22 match still returns false.
    PassedUmc = PassedUmc || IsUmcBank(Entry.BankNumber);
  }
  return {nullptr, McaEntryKind::None, PassedUmc};
}

}  // namespace VariantDefault
