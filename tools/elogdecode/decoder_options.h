// The command line of elogdecode, and the password of a live read, which is
// never on it: it comes from a file or the environment.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/elogdecode/live_sel.h"
#include "tools/elogdecode/record_input.h"
#include "tools/elogsim/options.h"

namespace elogdecode {

inline constexpr const char *PasswordVariable = "ELOGDECODE_PASSWORD";

// What the live options gave: a BMC to read instead of FILE.
struct LiveRequest {
  std::optional<std::string> passwordFile;
  LiveConnection connection;
  bool lanOptionGiven = false;  // an option that only a LAN session takes

  bool Lan() const { return !connection.host.empty(); }
};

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
  std::optional<std::string> file;         // standard input when absent or "-"
  TextForm textForm = TextForm::Detected;  // which lines hex input holds (--format-in)
  bool list = false;                       // one line per record
  bool driverOnly = false;                 // only the records the driver can have written
  std::vector<unsigned> shown;             // only these BMC record IDs (--show); every record when empty
  bool inband = false;                     // the BMC read in-band (the live connection's, once parsed)
  LiveRequest live;
  bool IsLive() const { return live.Lan() || inband; }
};

struct ParsedDecoderCommandLine {
  DecoderOptions options;
  std::string error;  // empty when the command line is good
};

ParsedDecoderCommandLine ParseDecoderCommandLine(const std::vector<std::string> &args);

const char *DecoderUsage();
std::string DecoderHelpText();

// The password from the file (its first line, the line end dropped) or the
// environment variable; warning is set when the file can be read by others.
std::string ReadLivePassword(const LiveRequest &request, std::string &password, std::string &warning);

}  // namespace elogdecode
