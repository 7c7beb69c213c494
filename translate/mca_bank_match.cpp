/*
 * Decides whether a bank fits a table row, checking the unit kind first and then Val, ext and
 * SyndV, and stopping at the first test that fails.
 */
#include "translate/mca_bank_match.h"

namespace {

// BitAny ignores Bit; BitClear passes only when it is false.
bool BitPasses(McaBitTest Test, bool Bit) { return Test == McaBitTest::BitAny || (Test == McaBitTest::BitSet) == Bit; }

bool ExtPasses(McaExtTest Test, UINT8 Wanted, UINT8 Ext) {
  return Test == McaExtTest::ExtAny || (Test == McaExtTest::ExtIs) == (Ext == Wanted);
}

}  // namespace

bool McaBankMatches(const McaBankMatch &Match, const McaBankEntry &Bank) {
  return Bank.HardwareID() == Match.HardwareID && (Match.McaType == AnyMcaType || Bank.McaType() == Match.McaType) &&
         BitPasses(Match.Val, Bank.Val()) && ExtPasses(Match.ExtTest, Match.Ext, Bank.ErrorCodeExt()) &&
         BitPasses(Match.SyndV, Bank.SyndV());
}
