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

// The rows above, unfolded at compile time into one lookup for each bank
// they name, indexed by Val (bit 6) and ext (bits 5:0), so that the scan
// spends a few instructions per entry.
constexpr UINTN ExtCount = 0x40;
constexpr UINTN ValExtCount = 2 * ExtCount;

constexpr UINTN ValExtIndex(bool Val, UINT8 Ext) { return (Val ? ExtCount : 0) | Ext; }

struct KindMap {
  McaEntryKind Kind[ValExtCount];
};

constexpr KindMap KindMapOf(UINT64 Bank) {
  KindMap Map{};
  for (UINTN Index = 0; Index < ValExtCount; ++Index) {
    const bool Val = Index >= ExtCount;
    const UINT8 Ext = static_cast<UINT8>(Index % ExtCount);
    for (const McaEntryKindRow &Row : EntryKindRows) {
      if (Bank >= Row.FirstBank && Bank <= Row.LastBank && Ext == Row.Ext && (Val || !Row.RequiresVal)) {
        Map.Kind[Index] = Row.Kind;
        break;
      }
    }
  }
  return Map;
}

constexpr KindMap UmcKinds = KindMapOf(McaBankUmcFirst);
constexpr KindMap DataFabricKinds = KindMapOf(McaBankDataFabric);
// What a memory-controller entry of a die beyond UmcBankChannelTable is.
constexpr KindMap NoKinds = {};

constexpr bool SameMap(const KindMap &A, const KindMap &B) {
  for (UINTN Index = 0; Index < ValExtCount; ++Index) {
    if (A.Kind[Index] != B.Kind[Index]) {
      return false;
    }
  }
  return true;
}

// Every row names the memory-controller banks or the Data Fabric bank, and
// both memory-controller banks have the same kinds.
constexpr bool RowsCoverOnlyMappedBanks() {
  for (const McaEntryKindRow &Row : EntryKindRows) {
    const bool Umc = Row.FirstBank == McaBankUmcFirst && Row.LastBank == McaBankUmcLast;
    const bool DataFabric = Row.FirstBank == McaBankDataFabric && Row.LastBank == McaBankDataFabric;
    if (!Umc && !DataFabric) {
      return false;
    }
  }
  return SameMap(UmcKinds, KindMapOf(McaBankUmcLast));
}
static_assert(RowsCoverOnlyMappedBanks());

// No memory-controller kind depends on Val, so the scan looks those up by
// ext alone.
constexpr bool UmcKindsIgnoreVal() {
  for (UINTN Ext = 0; Ext < ExtCount; ++Ext) {
    if (UmcKinds.Kind[ValExtIndex(false, static_cast<UINT8>(Ext))] !=
        UmcKinds.Kind[ValExtIndex(true, static_cast<UINT8>(Ext))]) {
      return false;
    }
  }
  return true;
}
static_assert(UmcKindsIgnoreVal());

inline McaEntryKind KindIn(const KindMap &Map, const McaBankEntry &Entry) {
  return Map.Kind[ValExtIndex(Entry.Val(), Entry.ErrorCodeExt())];
}

}  // namespace

McaEntryKind McaEntryKindOf(const McaBankEntry &Entry) {
  if (IsUmcBank(Entry.BankNumber)) {
    return KindIn(UmcKinds, Entry);
  }
  if (Entry.BankNumber == McaBankDataFabric) {
    return KindIn(DataFabricKinds, Entry);
  }
  return McaEntryKind::None;
}

McaEntryScan ScanMcaEntries(const McaErrorRecord &Record) {
  const bool UmcSkipped = Record.Die > McaUmcMaxDie;
  const McaEntryKind *const UmcKindByExt = UmcSkipped ? NoKinds.Kind : UmcKinds.Kind;
  UINTN SeenUmc = 0;
  const McaBankEntry *const End = Record.Banks + VariantDefault::McaBankSlots;
  for (const McaBankEntry *Entry = Record.Banks; Entry != End; ++Entry) {
    const UINT64 Status = Entry->McaStatus;
    if (Status == 0) {
      continue;
    }
    const UINT64 Bank = Entry->BankNumber;
    McaEntryKind Kind;
    if (IsUmcBank(Bank)) {
      SeenUmc = 1;
      Kind = UmcKindByExt[McaStatusErrorCodeExt(Status)];
    } else if (Bank == McaBankDataFabric) {
      Kind = DataFabricKinds.Kind[ValExtIndex(McaStatusVal(Status), McaStatusErrorCodeExt(Status))];
    } else {
      continue;
    }
    if (Kind != McaEntryKind::None) {
      return {Entry, Kind, false};
    }
  }
  // Nothing was encoded: every memory-controller entry the scan did not skip
  // was one without an encoding.
  return {nullptr, McaEntryKind::None, SeenUmc != 0 && !UmcSkipped};
}
