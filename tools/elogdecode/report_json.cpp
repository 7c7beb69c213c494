/*
 * Builds the JSON object for one report, using the keys that elogsim's input takes. ReportJson
 * writes the kind first, then its switch adds the fields of that kind alone, calling BankJson once
 * per bank for an MCA report. The object type keeps keys in the order they were inserted, so the
 * order of the assignments is the order in the printed line.
 */
#include "tools/elogdecode/report_json.h"

#include "tools/elogsim/number_text.h"

namespace elogdecode {

namespace {

using Json = nlohmann::ordered_json;

void PutIfSet(Json &o, const char *name, uint64_t value) {
  if (value != 0) o[name] = value;
}

Json BankJson(const elogsim::McaBank &bank) {
  // Made an object from the start, so a bank whose values are all 0 prints as {} and not as null,
  // and still holds its place in the array.
  Json b = Json::object();
  const std::pair<const char *, uint64_t> fields[] = {
      {"number", bank.number}, {"status", bank.status}, {"addr", bank.addr}, {"ipid", bank.ipid}, {"synd", bank.synd}};
  for (const auto &[name, value] : fields) {
    if (value != 0) b[name] = elogsim::HexText(value);
  }
  return b;
}

}  // namespace

Json ReportJson(const elogsim::Report &report) {
  Json o;
  o["kind"] = std::string(elogsim::KindName(report.kind));
  switch (report.kind) {
    case elogsim::ReportKind::Mca: {
      const elogsim::McaReport &mca = report.mca;
      PutIfSet(o, "socket", mca.socket);
      PutIfSet(o, "die", mca.die);
      Json banks = Json::array();
      for (const elogsim::McaBank &bank : mca.banks) banks.push_back(BankJson(bank));
      o["banks"] = banks;
      // Tested for presence, not for 0: elogsim takes a missing count as the number of banks
      // given, so a count of 0 must be written out.
      if (mca.bankCount) o["bank_count"] = *mca.bankCount;
      PutIfSet(o, "bank_index", mca.bankIndex);
      // Null and zero are different inputs, so both are spelled out here, and a socket 0, channel
      // 0 location is not dropped.
      if (mca.locationNull) {
        o["location"] = nullptr;
      } else {
        o["location"] = Json{{"socket", mca.locationSocket}, {"channel", mca.locationChannel}};
      }
      if (mca.dimmNull) {
        o["dimm"] = nullptr;
      } else {
        o["dimm"] = mca.dimm;
      }
      break;
    }
    case elogsim::ReportKind::Pcie:
      o["severity"] = report.pcie.severity;
      o["bus"] = report.pcie.bus;
      o["device"] = report.pcie.device;
      o["function"] = report.pcie.function;
      break;
    case elogsim::ReportKind::MemTest:
      o["socket"] = report.memTest.socket;
      o["channel"] = report.memTest.channel;
      o["dimm"] = report.memTest.dimm;
      break;
    case elogsim::ReportKind::Oem40:
      break;
    case elogsim::ReportKind::Oem50:
      o["error_word"] = elogsim::HexText(report.oem50.errorWord);
      break;
    case elogsim::ReportKind::Oem60:
      o["severity"] = report.oem60.severity;
      o["flags"] = elogsim::HexText(report.oem60.flags);
      o["error_id"] = report.oem60.errorId;
      break;
  }
  return o;
}

}  // namespace elogdecode
