// The scan both VariantDefault MCA builders run over the 23 entries of a
// record: entries in ascending order, empty ones skipped, the first one of a
// kind with an encoding ends it. Every kind has an encoding in both builders,
// so both pick the same entry and LogMcaError scans once for its two phases.
#pragma once

#include "translate/mca_default_entry_kinds.h"

namespace VariantDefault {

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

}  // namespace VariantDefault
