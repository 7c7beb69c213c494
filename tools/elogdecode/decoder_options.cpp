#include "tools/elogdecode/decoder_options.h"

#include "tools/cli/command_line.h"
#include "tools/cli/line_reader.h"

namespace elogdecode {

ParsedDecoderCommandLine ParseDecoderCommandLine(const std::vector<std::string> &args) {
  ParsedDecoderCommandLine result;
  DecoderOptions &o = result.options;
  const auto handle = [&o](const std::string &name, const std::string &value) -> std::string {
    if (name == "--help" || name == "-h") {
      o.help = true;
    } else if (name == "--raw") {
      o.raw = true;
    } else if (name == "--smbios") {
      o.smbios = true;
    } else if (name == "--catalog") {
      o.catalog = true;
    } else if (name == "--variant") {
      elogsim::Variant variant{};
      std::string error = elogsim::ParseVariantName(value, variant);
      if (error.empty()) o.variant = variant;
      return error;
    } else {
      return elogsim::ParseFormatName(value, o.format);
    }
    return {};
  };
  result.error = toolcli::ScanCommandLine(args, {"--help", "-h", "--raw", "--smbios", "--catalog"},
                                          {"--variant", "--format"}, handle, o.file);
  if (!result.error.empty()) return result;
  if (o.raw && o.smbios) {
    result.error = "--raw reads SEL records only; --smbios takes hex lines";
  } else if (o.catalog && (o.file || o.raw || o.smbios)) {
    result.error = "--catalog reads no input";
  }
  return result;
}

const char *DecoderUsage() {
  return "Usage: elogdecode [--variant default|f17m3] [--format text|json] [--raw | --smbios] [FILE]\n"
         "       elogdecode --catalog [--variant default|f17m3] [--format text|json]";
}

std::string DecoderHelpText() {
  return R"(Usage: elogdecode [--variant default|f17m3] [--format text|json] [--raw | --smbios] [FILE]
       elogdecode --catalog [--variant default|f17m3] [--format text|json]

Says, for each SEL record or SMBIOS event descriptor read, whether the
error-log driver can have written it and, for each record variant (both, or
the one given with --variant), every error report that gives exactly those
bytes: the protocol entry, the bank kind (HardwareID and McaType unit, or
bank number), instance, socket, die, channel, severity (corrected,
uncorrectable, deferred, as far as the bytes tell), ECC class, PCIe bus,
device and function, OEM codes, and which fields the bytes leave open. The
answers are read from tables of every way the driver writes a record, built
at start-up from the driver's own rows by running each of their states
through the real driver on the simulated platform. A record the driver
cannot have written is said so, with the reason.

Input, from FILE or standard input ("-" also means standard input):
  hex text (the default)  one record per line: 16 SEL bytes, or with --smbios
                          a descriptor of 3 bytes (4 from LogMcaError); spaces
                          optional, # starts a comment, blank lines skipped
  --raw                   the raw SEL that "ipmitool sel writeraw FILE" saves:
                          16 bytes per record, bytes 0-6 the BMC's record ID,
                          record type and timestamp
The record ID (bytes 0-1) and timestamp (bytes 3-6) of a SEL record are shown
and not judged: the driver leaves the ID to the buffer and the BMC sets both.

Options:
  --variant default|f17m3  decode for that record variant only
  --format text|json       text (the default), or one JSON object per record:
                           {"record":N,"line":L|"offset":O,"kind":"sel"|"descriptor",
                            "bytes":HEX,"bmc":{"record_id":N,"timestamp":N},
                            "variants":[{"variant":V,"written":BOOL,
                            "answers":[...]|"reason":TEXT,"tried":[...]}]}
                           ("bmc" for SEL records only)
                           each answer: "form", "entry", "report", "title",
                           "fields" (name: {"names":[...]} or {"ranges":[[LO,HI]...]}
                           with "mask" when only those bits count), "packed",
                           "open", "notes" and "example" (an elogsim input line
                           that gives exactly the record)
  --catalog                print every record form the driver writes, per
                           variant, as Markdown tables (docs/records.md);
                           with --format json one object per form:
                           {"variant":V,"record":"sel"|"descriptor","form":ID,
                            "report":TEXT,"conditions":TEXT,"bytes":{"N":TEXT,...}}
  --help                   this text

Example:
  echo '01 00 02 00 00 00 00 21 00 04 c0 00 6f a2 11 33' | elogdecode
  ipmitool ... sel writeraw sel.raw && elogdecode --raw sel.raw
  elogsim --format json examples/f17m3.jsonl | ... | elogdecode --variant f17m3

A bad record (a raw file whose length is no multiple of 16, a line that is not
hex, has the wrong length or is longer than )" +
         std::to_string(toolcli::MaxLineBytes) + R"( bytes) is reported as
"elogdecode: record N: REASON" on standard error and in the output; the
others are still decoded. Exit status: 0 when every record was read, 1 when a
record was bad, 2 for a bad command line, an input that cannot be read (the
records read before a failed read are still decoded), or output that cannot
be written ("elogdecode: write error: REASON").
)";
}

}  // namespace elogdecode
