// The severity codes that MCA records carry: the event offset ORed into SEL
// Event Data 1 and the low bits of the Data Fabric descriptor code, each
// chosen by a rule from the bank's MCA_STATUS and MCA_SYND.
#pragma once

#include "mca_error_record.h"

enum class McaSeverityRule : UINT8 {
  None,               // 0
  UcOrDeferred,       // 1 if UC is set, or else if Deferred is set; otherwise 0
  UcTwoElseOne,       // 2 if UC is set, else 1
  InfoLowBits,        // 1 if ErrorInformation bits 1:0 equal 1, else 2
  SyndVInfoLowBits,   // SyndV set: InfoLowBits; clear: UcTwoElseOne
  SyndVSyndromeType,  // SyndV set: 1 if the syndrome type is 2, else 2; clear: UcTwoElseOne
};

UINT8 McaSeverityCode(McaSeverityRule Rule, const McaBankEntry &Bank);

// ErrorInformation bits 4:2, reported for Data Fabric errors.
constexpr UINT8 McaInfoDetailBits(const McaBankEntry &Bank) {
  return static_cast<UINT8>((Bank.ErrorInformation() & 0x1F) >> 2);
}
