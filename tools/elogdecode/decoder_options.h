// The command line of elogdecode.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/elogdecode/live_options.h"
#include "tools/elogdecode/record_input.h"
#include "tools/elogsim/options.h"

namespace elogdecode {

struct DecoderOptions {
  std::optional<elogsim::Variant> variant;  // both variants when absent
  elogsim::OutputFormat format = elogsim::OutputFormat::Text;
  bool raw = false;      // FILE is a raw SEL as ipmitool sel writeraw saves it
  bool smbios = false;   // hex lines are descriptors
  bool catalog = false;  // print the record catalogue instead
  bool fields = false;   // print the report fields instead
  bool help = false;
  bool verbose = false;  // text: the driver's field names too
  // The platform's counts; each unset one is the variant's default.
  std::optional<unsigned> sockets;
  std::optional<unsigned> dies;
  std::optional<unsigned> channels;
  std::optional<unsigned> dimms;
  std::optional<std::string> file;  // standard input when absent or "-"
  TextForm textForm = TextForm::Detected;  // which lines hex input holds (--format-in)
  bool list = false;        // one line per record
  bool driverOnly = false;  // only the records the driver can have written
  std::vector<unsigned> shown;  // only these BMC record IDs (--show); every record when empty
  LiveRequest live;         // a BMC to read instead of FILE
  bool IsLive() const { return live.host || live.inband; }
};

struct ParsedDecoderCommandLine {
  DecoderOptions options;
  std::string error;  // empty when the command line is good
};

ParsedDecoderCommandLine ParseDecoderCommandLine(const std::vector<std::string> &args);

const char *DecoderUsage();
std::string DecoderHelpText();

}  // namespace elogdecode
