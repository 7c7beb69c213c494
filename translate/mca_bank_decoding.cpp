#include "translate/mca_bank_decoding.h"

namespace {

const McaInstanceEntry *InstanceTableOf(UINT16 HardwareID) {
  for (const McaInstanceTableChoice &Choice : McaInstanceTables) {
    if (Choice.HardwareID == HardwareID) {
      return Choice.Table;
    }
  }
  return nullptr;
}

bool BitPasses(McaBitTest Test, bool Bit) { return Test == McaBitTest::BitAny || (Test == McaBitTest::BitSet) == Bit; }

// ExtIsNot inverts the comparison: with Wanted 5, an Ext of 5 fails and 4 passes.
bool ExtPasses(McaExtTest Test, UINT8 Wanted, UINT8 Ext) {
  return Test == McaExtTest::ExtAny || (Test == McaExtTest::ExtIs) == (Ext == Wanted);
}

UINT8 UcTwoElseOne(const McaBankEntry &Bank) { return Bank.UC() ? 2 : 1; }

// ErrorInformation 0x5 has low bits 01 and gives 1; 0x6 gives 2.
UINT8 InfoLowBits(const McaBankEntry &Bank) { return (Bank.ErrorInformation() & 0x3) == 1 ? 1 : 2; }

}  // namespace

UINT8 McaInstanceIndex(UINT64 McaIpid) {
  const McaInstanceEntry *Entry = InstanceTableOf(McaIpidHardwareID(McaIpid));
  if (Entry == nullptr) {
    return McaInstanceUnknown;
  }
  const UINT32 InstanceId = McaIpidInstanceId(McaIpid);
  // The end marker is the only bound on this walk, so a table must have one. UMC InstanceId
  // 0x00250F00 stops at the third entry and returns 2.
  for (; Entry->InstanceId != McaInstanceTableEnd; ++Entry) {
    if (Entry->InstanceId == InstanceId) {
      return Entry->Index;
    }
  }
  return McaInstanceUnknown;
}

bool McaBankMatches(const McaBankMatch &Match, const McaBankEntry &Bank) {
  return Bank.HardwareID() == Match.HardwareID && (Match.McaType == AnyMcaType || Bank.McaType() == Match.McaType) &&
         BitPasses(Match.Val, Bank.Val()) && ExtPasses(Match.ExtTest, Match.Ext, Bank.ErrorCodeExt()) &&
         BitPasses(Match.SyndV, Bank.SyndV());
}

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
      // The syndrome type counts only while SyndV is set; otherwise UC decides.
      if (!Bank.SyndV()) {
        return UcTwoElseOne(Bank);
      }
      return Bank.SyndromeType() == 2 ? 1 : 2;
  }
  // Reached only by a value outside the enumerators, since every case returns.
  return 0;
}

// Out of line: the descriptor builders of both variants write through it,
// and inlined each would carry its own copy.
__attribute__((noinline)) void WriteMcaDescriptor(const McaDescriptorEncoding &Encoding,
                                                  const McaErrorRecord &Record, const McaBankEntry &Bank,
                                                  EccErrorClassifier Classify, SmbiosEventDescriptor *Out) {
  Out->EventType = Encoding.TypeFromEccClass ? SmbiosEventTypeOfEccClass(Classify(Bank.McaSynd)) : Encoding.EventType;
  Out->EventCode = static_cast<UINT8>(Encoding.EventCode | McaSeverityCode(Encoding.CodeSeverity, Bank));
  Out->EventDetail = Encoding.DetailIsLocation ? Record.LocationByte() : Encoding.EventDetail;
  Out->EventExtra = Encoding.ExtraFromInfo ? McaInfoDetailBits(Bank) : 0x00;
}
