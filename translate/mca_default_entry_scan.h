// The scan both VariantDefault MCA builders run over the 23 entries of a
// record: entries in ascending order, empty ones skipped, each kind of entry
// told apart by its BankNumber and state, the first one with an encoding ends
// it. Every kind the scan reports has an encoding in both builders, so both
// pick the same entry and LogMcaError scans once for its two phases.
#pragma once

#include "mca_error_record.h"

inline constexpr UINT64 McaBankUmcFirst = 15;  // the two memory-controller banks of a die
inline constexpr UINT64 McaBankUmcLast = 16;
inline constexpr UINT64 McaBankDataFabric = 22;
// UmcBankChannelTable has rows for dies 0 to 3.
inline constexpr UINT8 McaUmcMaxDie = 3;

// The states both builders encode; every other entry is skipped by both.
enum class McaEntryKind : UINT8 {
  None,
  UmcDramEcc,      // bank 15 or 16, ext 0
  UmcAddress4,     // bank 15 or 16, ext 4
  UmcAddress5,     // bank 15 or 16, ext 5
  DataFabric,      // bank 22, Val set and ext 2
};

constexpr bool IsUmcBank(UINT64 BankNumber) { return BankNumber >= McaBankUmcFirst && BankNumber <= McaBankUmcLast; }

McaEntryKind McaEntryKindOf(const McaBankEntry &Entry);

struct McaEntryScan {
  const McaBankEntry *Entry;  // the first entry with an encoding; NULL when none has one
  McaEntryKind Kind;          // its kind
  // With no Entry: a memory-controller entry without an encoding was passed
  // (the SEL builder leaves its frame behind for it). FALSE with an Entry.
  bool PassedUnencodedUmc;
};

// A memory-controller entry of a record whose Die has no row in
// UmcBankChannelTable is skipped as if it were empty.
McaEntryScan ScanMcaEntries(const McaErrorRecord &Record);
