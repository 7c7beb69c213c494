// The live SEL in a build without FreeIPMI's library (the fuzz build): every
// attempt says so; files and standard input are read as in any build.
#include "tools/elogdecode/live_sel.h"

namespace elogdecode {

struct LiveSel::Session {};

LiveSel::LiveSel() = default;
LiveSel::~LiveSel() = default;

std::string LiveSel::Open(const LiveConnection &) {
  return "this elogdecode is built without FreeIPMI's library: it reads no BMC; read a saved SEL instead";
}

RecordReader::Result LiveSel::Next(InputRecord &record) {
  record = InputRecord{};
  failure_ = "no BMC is open";
  return RecordReader::Result::Error;
}

}  // namespace elogdecode
