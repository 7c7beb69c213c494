// Bank-kind tables unfolded at compile time into one lookup by the bank's
// HardwareID and McaType, so that a report finds the rows of its own kind of
// unit in every table with one search and visits only those. The rows stay
// the source: the index lists, for each kind the rows name and each table,
// the rows that can match it in table order (each with its test
// of Val, SyndV and ext folded into masks), and the first of them whose test
// passes decides, as in a walk of the whole table.
#pragma once

#include "translate/mca_bank_match.h"
#include "translate/mca_perfect_hash.h"

// The answer when no row matches.
inline constexpr UINT8 McaNoRow = 0xFF;

// A row's test of the bank State: (State & Mask) == Value.
struct McaRowRef {
  UINT8 Mask;
  UINT8 Value;
  UINT8 Row;
};

// One kind: its refs in each table, First and Count into McaRowIndex::Refs.
template <UINTN TableCount>
struct McaRowSlot {
  UINT32 Kind;  // McaNoKind in an empty slot
  UINT8 First[TableCount];
  UINT8 Count[TableCount];
};

inline constexpr UINT32 McaNoKind = 0xFFFFFFFF;

template <UINTN TableCount, UINTN SlotCount, UINTN RefCount>
struct McaRowIndex {
  using Slot = McaRowSlot<TableCount>;
  static constexpr UINTN SlotTotal = SlotCount;
  McaHashShape Shape;
  bool HasAnyTypeRows;
  Slot Slots[SlotCount];
  Slot NoRows;  // what a kind no row names finds
  McaRowRef Refs[RefCount];

  // The rows of every table that can match a bank of Kind.
  [[gnu::always_inline]] constexpr const Slot &SlotOf(UINT32 Kind) const {
    const Slot &Exact = Slots[McaHashSlot(Shape, Kind)];
    if (Exact.Kind == Kind) {
      return Exact;
    }
    // Only rows that take any McaType can match a McaType no row names.
    if (!HasAnyTypeRows) {
      return NoRows;
    }
    const UINT32 AnyKind = (Kind & McaKindHardwareIdMask) | McaKindAnyType;
    const Slot &Any = Slots[McaHashSlot(Shape, AnyKind)];
    return Any.Kind == AnyKind ? Any : NoRows;
  }

  // The row of table Table that decides for a bank of State, or McaNoRow.
  [[gnu::always_inline]] constexpr UINT8 FirstMatch(const Slot &Kind, UINTN Table, UINT8 State) const {
    const McaRowRef *Ref = &Refs[Kind.First[Table]];
    const McaRowRef *const End = Ref + Kind.Count[Table];
    for (; Ref != End; ++Ref) {
      if ((State & Ref->Mask) == Ref->Value) {
        return Ref->Row;
      }
    }
    return McaNoRow;
  }

  [[gnu::always_inline]] constexpr UINT8 FirstMatch(McaBankKey Key, UINTN Table) const {
    return FirstMatch(SlotOf(Key.Kind), Table, Key.State);
  }
};

namespace McaRowIndexBuild {

constexpr UINT32 KindOfRow(const McaBankMatch &Match) {
  return Match.McaType == AnyMcaType ? (Match.HardwareID | McaKindAnyType)
                                     : McaKindOf(Match.HardwareID, static_cast<UINT16>(Match.McaType));
}

// Whether a row can match a bank of Kind (a row Kind of any McaType stands
// for the McaTypes no row names).
constexpr bool RowTakesKind(const McaBankMatch &Match, UINT32 Kind) {
  if ((Kind & McaKindHardwareIdMask) != Match.HardwareID) {
    return false;
  }
  return Match.McaType == AnyMcaType || ((Kind & McaKindAnyType) == 0 && (Kind >> 16) == Match.McaType);
}

inline constexpr UINTN McaExtBits = 6;

// How many refs list a row: one, or one per ext bit for ExtIsNot.
constexpr UINTN RefsOfRow(const McaBankMatch &Match) { return Match.ExtTest == McaExtTest::ExtIsNot ? McaExtBits : 1; }

// Ref Part of the row (below RefsOfRow).
constexpr McaRowRef RefOf(const McaBankMatch &Match, UINTN Row, UINTN Part) {
  McaRowRef Ref{0, 0, static_cast<UINT8>(Row)};
  if (Match.Val != McaBitTest::BitAny) {
    Ref.Mask |= McaStateVal;
    Ref.Value |= Match.Val == McaBitTest::BitSet ? McaStateVal : 0;
  }
  if (Match.SyndV != McaBitTest::BitAny) {
    Ref.Mask |= McaStateSyndV;
    Ref.Value |= Match.SyndV == McaBitTest::BitSet ? McaStateSyndV : 0;
  }
  if (Match.ExtTest == McaExtTest::ExtIs) {
    Ref.Mask |= McaStateExtMask;
    Ref.Value |= Match.Ext;
  } else if (Match.ExtTest == McaExtTest::ExtIsNot) {
    // ext differs from Match.Ext in bit Part.
    const UINT8 Bit = static_cast<UINT8>(1u << Part);
    Ref.Mask |= Bit;
    Ref.Value |= static_cast<UINT8>(~Match.Ext & Bit);
  }
  return Ref;
}

// Rows the index can represent: a 12-bit HardwareID, a 16-bit McaType or
// any, a 6-bit ext, at most 255 rows.
template <typename Row, UINTN RowCount>
constexpr bool RowsFit(const Row (&Rows)[RowCount]) {
  if (RowCount >= McaNoRow) {
    return false;
  }
  for (const Row &R : Rows) {
    if (R.Match.HardwareID > McaKindHardwareIdMask || R.Match.Ext > McaStateExtMask ||
        (R.Match.McaType != AnyMcaType && R.Match.McaType > 0xFFFF)) {
      return false;
    }
  }
  return true;
}


template <UINTN Capacity>
struct KindList {
  UINT32 Kinds[Capacity];
  UINTN Count;
};

template <auto &Rows>
inline constexpr UINTN RowCountOf = sizeof(Rows) / sizeof(Rows[0]);

// Adds the Kinds of the rows not yet listed, in first-appearance order.
template <UINTN Capacity, typename Row, UINTN RowCount>
constexpr void AddKinds(KindList<Capacity> &List, const Row (&Rows)[RowCount]) {
  for (const Row &R : Rows) {
    const UINT32 Kind = KindOfRow(R.Match);
    bool Seen = false;
    for (UINTN Index = 0; Index < List.Count; ++Index) {
      Seen = Seen || List.Kinds[Index] == Kind;
    }
    if (!Seen) {
      List.Kinds[List.Count++] = Kind;
    }
  }
}

template <auto &... Tables>
constexpr auto KindsOf() {
  KindList<(RowCountOf<Tables> + ...)> List{};
  (AddKinds(List, Tables), ...);
  return List;
}

template <typename Row, UINTN RowCount>
constexpr UINTN RefCountFor(const Row (&Rows)[RowCount], UINT32 Kind) {
  UINTN Count = 0;
  for (const Row &R : Rows) {
    Count += RowTakesKind(R.Match, Kind) ? RefsOfRow(R.Match) : 0;
  }
  return Count;
}

template <auto &... Tables>
constexpr UINTN RefCountOf() {
  constexpr auto List = KindsOf<Tables...>();
  UINTN Count = 0;
  for (UINTN Index = 0; Index < List.Count; ++Index) {
    Count += (RefCountFor(Tables, List.Kinds[Index]) + ...);
  }
  return Count;
}

// Appends the refs of the rows that can match Kind; returns their number.
template <UINTN RefCount, typename Row, UINTN RowCount>
constexpr UINT8 AppendRefs(McaRowRef (&Refs)[RefCount], UINTN &Next, const Row (&Rows)[RowCount], UINT32 Kind) {
  UINTN Count = 0;
  for (UINTN Row_ = 0; Row_ < RowCount; ++Row_) {
    if (!RowTakesKind(Rows[Row_].Match, Kind)) {
      continue;
    }
    for (UINTN Part = 0; Part < RefsOfRow(Rows[Row_].Match); ++Part) {
      Refs[Next++] = RefOf(Rows[Row_].Match, Row_, Part);
      ++Count;
    }
  }
  return static_cast<UINT8>(Count);
}

template <typename Row, UINTN RowCount>
constexpr bool HasAnyTypeRow(const Row (&Rows)[RowCount]) {
  for (const Row &R : Rows) {
    if (R.Match.McaType == AnyMcaType) {
      return true;
    }
  }
  return false;
}

// The row a walk of the whole table finds.
template <typename Row, UINTN RowCount>
constexpr UINT8 WalkedRow(const Row (&Rows)[RowCount], McaBankKey Key) {
  const McaBankState State = McaBankStateOf(Key);
  for (UINTN Index = 0; Index < RowCount; ++Index) {
    if (McaBankMatches(Rows[Index].Match, State)) {
      return static_cast<UINT8>(Index);
    }
  }
  return McaNoRow;
}

}  // namespace McaRowIndexBuild

// The index of Tables (arrays of rows with a McaBankMatch member Match);
// FirstMatch's Table numbers them in this order.
template <auto &... Tables>
constexpr auto McaRowIndexOf() {
  using namespace McaRowIndexBuild;
  static_assert((RowsFit(Tables) && ...));
  constexpr UINTN TableCount = sizeof...(Tables);
  constexpr auto List = KindsOf<Tables...>();
  constexpr UINTN SlotCount = McaHashSlotCount(List.Count);
  constexpr UINTN RefCount = RefCountOf<Tables...>();
  static_assert(RefCount <= 0xFF);
  McaRowIndex<TableCount, SlotCount, RefCount> Index{};
  Index.Shape = FindMcaHashShape<SlotCount>(List.Kinds, List.Count);
  Index.HasAnyTypeRows = (HasAnyTypeRow(Tables) || ...);
  Index.NoRows.Kind = McaNoKind;
  for (auto &Slot : Index.Slots) {
    Slot.Kind = McaNoKind;
  }
  UINTN Next = 0;
  for (UINTN KindIndex = 0; KindIndex < List.Count; ++KindIndex) {
    const UINT32 Kind = List.Kinds[KindIndex];
    auto &Slot = Index.Slots[McaHashSlot(Index.Shape, Kind)];
    Slot.Kind = Kind;
    UINTN Table = 0;
    ((Slot.First[Table] = static_cast<UINT8>(Next),
      Slot.Count[Table] = AppendRefs(Index.Refs, Next, Tables, Kind), ++Table),
     ...);
  }
  return Index;
}

// Whether the index finds in table Table (Rows) the row a walk of Rows finds,
// for every kind the index lists, a McaType beside each, a HardwareID no row
// names, and every Val and SyndV with every ext a row of Rows names, each of
// those with one bit flipped, 0 and 0x3F.
template <UINTN Table, auto &Rows, typename IndexType>
constexpr bool McaRowIndexAgrees(const IndexType &RowIndex) {
  using namespace McaRowIndexBuild;
  if (RowIndex.Shape.Multiplier == 0) {
    return false;
  }
  UINT8 Exts[RowCountOf<Rows> * (McaExtBits + 1) + 2] = {};
  UINTN ExtCount = 0;
  const auto AddExt = [&](UINT8 Ext) {
    for (UINTN Index = 0; Index < ExtCount; ++Index) {
      if (Exts[Index] == Ext) {
        return;
      }
    }
    Exts[ExtCount++] = Ext;
  };
  AddExt(0);
  AddExt(McaStateExtMask);
  for (const auto &R : Rows) {
    AddExt(R.Match.Ext);
    for (UINTN Bit = 0; Bit < McaExtBits; ++Bit) {
      AddExt(static_cast<UINT8>(R.Match.Ext ^ (1u << Bit)));
    }
  }
  constexpr UINTN SlotCount = IndexType::SlotTotal;
  for (UINTN SlotIndex = 0; SlotIndex <= SlotCount; ++SlotIndex) {
    // The last pass probes a HardwareID of no row.
    const UINT32 RowKind = SlotIndex < SlotCount ? RowIndex.Slots[SlotIndex].Kind : 0x0FFF0ABC;
    if (RowKind == McaNoKind) {
      continue;
    }
    const UINT16 HardwareID = static_cast<UINT16>(RowKind & McaKindHardwareIdMask);
    const UINT16 McaType = (RowKind & McaKindAnyType) != 0 ? 0x1234 : static_cast<UINT16>(RowKind >> 16);
    const UINT32 Kinds[] = {McaKindOf(HardwareID, McaType), McaKindOf(HardwareID, static_cast<UINT16>(McaType + 1))};
    for (UINT32 Kind : Kinds) {
      for (UINTN Ext = 0; Ext < ExtCount; ++Ext) {
        for (UINT8 Bits = 0; Bits < 4; ++Bits) {
          const McaBankKey Key{Kind, static_cast<UINT8>((Bits << 6) | Exts[Ext])};
          if (RowIndex.FirstMatch(Key, Table) != WalkedRow(Rows, Key)) {
            return false;
          }
        }
      }
    }
  }
  return true;
}
