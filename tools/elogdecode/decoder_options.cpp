/*
 * Turns the arguments into a DecoderOptions and an error text, and supplies the usage and help
 * texts. Parsing has two passes: ScanCommandLine hands options to a handler that stores their
 * values, then the stored set is checked for options that exclude each other. Checking afterwards
 * makes those checks independent of the order in which the options were typed. A caller has to
 * look at the error first, because the options may be partly filled when it is set.
 */
#include "tools/elogdecode/decoder_options.h"

#include "tools/cli/command_line.h"
#include "tools/cli/line_reader.h"
#include "tools/elogdecode/platform_topology.h"
#include "tools/elogsim/number_text.h"

namespace elogdecode {

ParsedDecoderCommandLine ParseDecoderCommandLine(const std::vector<std::string> &args) {
  ParsedDecoderCommandLine result;
  DecoderOptions &o = result.options;
  // Stores one option and returns an error text, empty when the value was good. o refers to
  // result.options, so the handler must not outlive this call. The last branch takes whatever name
  // is left as --format: an option added to the lists passed to ScanCommandLine needs its own
  // branch before it, or its value would be parsed as a format name.
  const auto handle = [&o](const std::string &name, const std::string &value) -> std::string {
    if (name == "--help" || name == "-h") {
      o.help = true;
    } else if (name == "--raw") {
      o.raw = true;
    } else if (name == "--smbios") {
      o.smbios = true;
    } else if (name == "--catalog") {
      o.catalog = true;
    } else if (name == "--verbose") {
      o.verbose = true;
    } else if (name == "--sockets" || name == "--dies" || name == "--channels" || name == "--dimms") {
      uint64_t n = 0;
      // Zero is refused along with text that is no number, so a count that is set is at least 1:
      // "--dies 0" ends in "--dies takes a count from 1 to 65536, not "0"".
      if (elogsim::ParseNumberText(value, 32, n) != elogsim::NumberTextResult::Ok || n == 0 || n > MaxTopologyCount) {
        return name + " takes a count from 1 to " + std::to_string(MaxTopologyCount) + ", not \"" + value + "\"";
      }
      // Binding a reference lets one assignment serve four options. The outer condition admits
      // just these names, so the final arm can only be --dimms.
      std::optional<unsigned> &count = name == "--sockets" ? o.sockets
                                       : name == "--dies"  ? o.dies
                                       : name == "--channels" ? o.channels
                                                              : o.dimms;
      count = static_cast<unsigned>(n);
    } else if (name == "--variant") {
      elogsim::Variant variant{};
      std::string error = elogsim::ParseVariantName(value, variant);
      // Stored only after a good parse, so a bad name leaves the option absent or at its earlier
      // value instead of at the zero-initialised variant.
      if (error.empty()) o.variant = variant;
      return error;
    } else {
      return elogsim::ParseFormatName(value, o.format);
    }
    return {};
  };
  result.error = toolcli::ScanCommandLine(args, {"--help", "-h", "--raw", "--smbios", "--catalog", "--verbose"},
                                          {"--variant", "--format", "--sockets", "--dies", "--channels", "--dimms"},
                                          handle, o.file);
  if (!result.error.empty()) return result;
  // One conflict is reported at a time, the first in this chain: --catalog --raw --smbios gets the
  // message about --raw and --smbios, not the one about --catalog.
  if (o.raw && o.smbios) {
    result.error = "--raw reads SEL records only; --smbios takes hex lines";
  } else if (o.catalog && (o.file || o.raw || o.smbios)) {
    // --variant and --format are not refused with --catalog, because they choose which forms are
    // printed and how.
    result.error = "--catalog reads no input";
  } else if (o.catalog && (o.verbose || o.sockets || o.dies || o.channels || o.dimms)) {
    // The counts are optionals tested for presence, not value: --sockets 2 is refused even though
    // 2 is the default.
    result.error = "--catalog prints every form: it takes no --verbose and no platform";
  }
  return result;
}

// A string literal, valid for the whole run. DecoderHelpText opens with the same synopsis typed a
// second time, so a new option has to be added to both.
const char *DecoderUsage() {
  return "Usage: elogdecode [--variant default|f17m3] [--format text|json] [--verbose] [--raw | --smbios]\n"
         "                  [--sockets N] [--dies N] [--channels N] [--dimms N] [FILE]\n"
         "       elogdecode --catalog [--variant default|f17m3] [--format text|json]";
}

// Returns a std::string because toolcli::MaxLineBytes is spliced in between two raw literals. A
// raw literal ends at the first closing parenthesis followed directly by a double quote, so the
// text must not contain that pair. The topology limit and the default counts are typed out by hand
// here, and have to be changed along with MaxTopologyCount and the variants' defaults.
std::string DecoderHelpText() {
  return R"(Usage: elogdecode [--variant default|f17m3] [--format text|json] [--verbose] [--raw | --smbios]
                  [--sockets N] [--dies N] [--channels N] [--dimms N] [FILE]
       elogdecode --catalog [--variant default|f17m3] [--format text|json]

Says, for each SEL record or SMBIOS event descriptor read, whether the
error-log driver can have written it and, for each record variant (both, or
the one given with --variant), every error report of the platform that gives
exactly those bytes: the unit (the bank kind by HardwareID and McaType, or
bank number, or the protocol entry), where it is (socket, die, memory
channel, DIMM, PCI bus, device and function, as far as the record holds
them), how severe (corrected, deferred, uncorrectable; PCI SERR or PERR),
the details (ECC class, OEM codes) and what the bytes do not record. For a
SEL record it shows what "ipmitool sel elist" prints for it and where that
reading misleads. The answers are read from tables of every way the driver
writes a record, built at start-up from the driver's own rows by running
each of their states through the real driver on the simulated platform. A
record the driver cannot have written is said so, with the reason.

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
  --sockets N, --dies N, --channels N, --dimms N
                           the platform: sockets, dies per socket, memory
                           channels, DIMMs per channel (1 to 65536). Answers
                           that need a value beyond it are dropped, and a byte
                           that packs two fields is read as every pair of
                           values within it. Default for both variants: 2
                           sockets, 4 dies, 8 channels, 2 DIMMs. PCI devices
                           are below 32 and functions below 8 always.
  --verbose                text: each answer also as the driver names its
                           fields
  --format text|json       text (the default), or one JSON object per record:
                           {"record":N,"line":L|"offset":O,"kind":"sel"|"descriptor",
                            "bytes":HEX,"bmc":{"record_id":N,"timestamp":N},
                            "variants":[{"variant":V,"written":BOOL,
                            "answers":[...]|"reason":TEXT,"tried":[...]}]}
                           ("bmc" for SEL records only)
                           each answer: "form", "entry", "report", "title",
                           "fields", "packed", "open", "notes", "ipmitool_notes"
                           and "example" (an elogsim input line that gives
                           exactly the record); docs/elogdecode-json.md and
                           docs/elogdecode.schema.json say each field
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

A bad record (a raw file whose length is no multiple of 16, raw records that
are hex text, a line that is not hex, has the wrong length or is longer than
)" + std::to_string(toolcli::MaxLineBytes) + R"( bytes not counting its line end) is reported as
"elogdecode: record N: REASON" on standard error and in the output; the
others are still decoded. Exit status: 0 when every record was read, 1 when a
record was bad, 2 for a bad command line, an input that cannot be read (the
records read before a failed read are still decoded), or output that cannot
be written ("elogdecode: write error: REASON").
)";
}

}  // namespace elogdecode
