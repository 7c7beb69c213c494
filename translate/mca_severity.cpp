#include "translate/mca_severity.h"

namespace {
constexpr UINT8 UcTwoElseOne(const McaBankEntry &Bank) { return Bank.UC() ? 2 : 1; }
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
      return (Bank.ErrorInformation() & 0x3) == 1 ? 1 : 2;
    case McaSeverityRule::SyndVInfoLowBits:
      if (!Bank.SyndV()) {
        return UcTwoElseOne(Bank);
      }
      return (Bank.ErrorInformation() & 0x3) == 1 ? 1 : 2;
    case McaSeverityRule::SyndVSyndromeType:
      if (!Bank.SyndV()) {
        return UcTwoElseOne(Bank);
      }
      return Bank.SyndromeType() == 2 ? 1 : 2;
  }
  return 0;
}
