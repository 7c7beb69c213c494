// The kinds of VariantDefault entry that both MCA builders encode, told apart
// by BankNumber and state: EntryKindRows is walked in order and the first
// matching row gives the kind; an entry no row matches is skipped by both.
#pragma once

#include "mca_error_record.h"

namespace VariantDefault {

inline constexpr UINT64 McaBankUmcFirst = 15;  // the two memory-controller banks of a die
inline constexpr UINT64 McaBankUmcLast = 16;
inline constexpr UINT64 McaBankDataFabric = 22;
// UmcBankChannelTable has rows for dies 0 to 3.
inline constexpr UINT8 McaUmcMaxDie = 3;

enum class McaEntryKind : UINT8 {
  None,
  UmcDramEcc,   // bank 15 or 16, ext 0
  UmcAddress4,  // bank 15 or 16, ext 4
  UmcAddress5,  // bank 15 or 16, ext 5
  DataFabric,   // bank 22, Val set and ext 2
};

struct McaEntryKindRow {
  UINT64 FirstBank;  // BankNumber from FirstBank to LastBank
  UINT64 LastBank;
  bool RequiresVal;
  UINT8 Ext;         // ErrorCodeExt
  McaEntryKind Kind;
};

inline constexpr McaEntryKindRow EntryKindRows[] = {
    {McaBankUmcFirst, McaBankUmcLast, false, 0, McaEntryKind::UmcDramEcc},
    {McaBankUmcFirst, McaBankUmcLast, false, 4, McaEntryKind::UmcAddress4},
    {McaBankUmcFirst, McaBankUmcLast, false, 5, McaEntryKind::UmcAddress5},
    {McaBankDataFabric, McaBankDataFabric, true, 2, McaEntryKind::DataFabric},
};

constexpr bool IsUmcBank(UINT64 BankNumber) { return BankNumber >= McaBankUmcFirst && BankNumber <= McaBankUmcLast; }

}  // namespace VariantDefault
