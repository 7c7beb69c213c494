/*
 * Turns a rule and a bank's status and syndrome bits into a small code; the SyndV rules fall back
 * to UC when SyndV is clear.
 */
#include "translate/mca_severity.h"

namespace {

UINT8 UcTwoElseOne(const McaBankEntry &Bank) { return Bank.UC() ? 2 : 1; }

// Higher bits are ignored: 0x5 gives 1, while 0x4 gives 2.
UINT8 InfoLowBits(const McaBankEntry &Bank) { return (Bank.ErrorInformation() & 0x3) == 1 ? 1 : 2; }

}  // namespace

UINT8 McaSeverityCode(McaSeverityRule Rule, const McaBankEntry &Bank) {
  switch (Rule) {
    case McaSeverityRule::None:
      return 0;
    case McaSeverityRule::UcOrDeferred:
      return (Bank.UC() || Bank.Deferred()) ? 1 : 0;
    case McaSeverityRule::UcTwoElseOne:
      return UcTwoElseOne(Bank);
    case McaSeverityRule::InfoLowBits:
      return InfoLowBits(Bank);
    case McaSeverityRule::SyndVInfoLowBits:
      return Bank.SyndV() ? InfoLowBits(Bank) : UcTwoElseOne(Bank);
    case McaSeverityRule::SyndVSyndromeType:
      if (!Bank.SyndV()) {
        return UcTwoElseOne(Bank);
      }
      return Bank.SyndromeType() == 2 ? 1 : 2;
  }
  // Reached only by a Rule value outside the enumerators.
  return 0;
}
