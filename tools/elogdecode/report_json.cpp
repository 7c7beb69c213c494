/*
 * Turns a report into one JSON object: the kind first, then only that kind's own keys, picked by
 * the switch. A machine-check report leaves out several numbers at zero, while the other kinds
 * write each of their fields even at zero.
 */
#include "tools/elogdecode/report_json.h"

#include "tools/elogsim/number_text.h"

namespace elogdecode {

namespace {

void PutIfSet(JsonWriter &w, const char *name, uint64_t value) {
  if (value != 0) w.Key(name).Unsigned(value);
}

// A bank with every field at zero still comes out as an empty object, so the array keeps one entry
// per bank, in order.
void WriteBank(JsonWriter &w, const elogsim::McaBank &bank) {
  w.BeginObject();
  const std::pair<const char *, uint64_t> fields[] = {
      {"number", bank.number}, {"status", bank.status}, {"addr", bank.addr}, {"ipid", bank.ipid}, {"synd", bank.synd}};
  for (const auto &[name, value] : fields) {
    if (value != 0) w.Key(name).String(elogsim::HexText(value));
  }
  w.EndObject();
}

}  // namespace

void WriteReportJson(JsonWriter &w, const elogsim::Report &report) {
  w.BeginObject();
  w.Key("kind").String(elogsim::KindName(report.kind));
  switch (report.kind) {
    case elogsim::ReportKind::Mca: {
      const elogsim::McaReport &mca = report.mca;
      PutIfSet(w, "socket", mca.socket);
      PutIfSet(w, "die", mca.die);
      w.Key("banks").BeginArray();
      for (const elogsim::McaBank &bank : mca.banks) WriteBank(w, bank);
      w.EndArray();
      // Tests whether a count was given, not its value: a given count of 0 is written, unlike the
      // zeros PutIfSet drops.
      if (mca.bankCount) w.Key("bank_count").Unsigned(*mca.bankCount);
      PutIfSet(w, "bank_index", mca.bankIndex);
      w.Key("location");
      // An explicit null stays distinct from a location at socket 0, channel 0, whose zeros are
      // both written. This socket is held apart from the report's own.
      if (mca.locationNull) {
        w.Null();
      } else {
        w.BeginObject().Key("socket").Unsigned(mca.locationSocket).Key("channel").Unsigned(mca.locationChannel).EndObject();
      }
      w.Key("dimm");
      if (mca.dimmNull) {
        w.Null();
      } else {
        w.Unsigned(mca.dimm);
      }
      break;
    }
    case elogsim::ReportKind::Pcie:
      w.Key("severity").Unsigned(report.pcie.severity);
      w.Key("bus").Unsigned(report.pcie.bus);
      w.Key("device").Unsigned(report.pcie.device);
      w.Key("function").Unsigned(report.pcie.function);
      break;
    case elogsim::ReportKind::MemTest:
      w.Key("socket").Unsigned(report.memTest.socket);
      w.Key("channel").Unsigned(report.memTest.channel);
      w.Key("dimm").Unsigned(report.memTest.dimm);
      break;
    // No keys are added here: the object holds its kind alone.
    case elogsim::ReportKind::Oem40:
      break;
    case elogsim::ReportKind::Oem50:
      w.Key("error_word").String(elogsim::HexText(report.oem50.errorWord));
      break;
    case elogsim::ReportKind::Oem60:
      w.Key("severity").Unsigned(report.oem60.severity);
      w.Key("flags").String(elogsim::HexText(report.oem60.flags));
      w.Key("error_id").Unsigned(report.oem60.errorId);
      break;
  }
  w.EndObject();
}

}  // namespace elogdecode
