#include "tools/elogdecode/decoder_options.h"

#include "tools/cli/command_line.h"
#include "tools/cli/line_reader.h"
#include "tools/elogdecode/platform_topology.h"
#include "tools/elogsim/number_text.h"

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
    } else if (name == "--fields") {
      o.fields = true;
    } else if (name == "--verbose") {
      o.verbose = true;
    } else if (name == "--list") {
      o.list = true;
    } else if (name == "--driver-only") {
      o.driverOnly = true;
    } else if (IsLiveOption(name)) {
      return HandleLiveOption(o.live, name, value);
    } else if (name == "--show") {
      size_t start = 0;
      for (;;) {
        const size_t comma = value.find(',', start);
        const std::string id = value.substr(start, comma - start);
        uint64_t n = 0;
        if (elogsim::ParseNumberText(id, 32, n) != elogsim::NumberTextResult::Ok || n > 0xFFFF) {
          return "--show takes record IDs from 0 to 0xFFFF separated by commas, not \"" + value + "\"";
        }
        o.shown.push_back(static_cast<unsigned>(n));
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
    } else if (name == "--format-in") {
      const std::pair<const char *, TextForm> forms[] = {
          {"hex", TextForm::Hex}, {"ipmi-sel-hex", TextForm::HexDump}, {"detect", TextForm::Detected}};
      if (value == "raw") {
        o.raw = true;
        return {};
      }
      for (const auto &[formName, form] : forms) {
        if (value == formName) {
          o.textForm = form;
          return {};
        }
      }
      return "--format-in takes hex, ipmi-sel-hex, raw or detect, not \"" + value + "\"";
    } else if (name == "--sockets" || name == "--dies" || name == "--channels" || name == "--dimms") {
      uint64_t n = 0;
      if (elogsim::ParseNumberText(value, 32, n) != elogsim::NumberTextResult::Ok || n == 0 || n > MaxTopologyCount) {
        return name + " takes a count from 1 to " + std::to_string(MaxTopologyCount) + ", not \"" + value + "\"";
      }
      std::optional<unsigned> &count = name == "--sockets" ? o.sockets
                                       : name == "--dies"  ? o.dies
                                       : name == "--channels" ? o.channels
                                                              : o.dimms;
      count = static_cast<unsigned>(n);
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
  std::vector<std::string_view> flags = {"--help", "-h", "--raw", "--smbios", "--catalog", "--verbose",
                                         "--list", "--driver-only", "--fields"};
  std::vector<std::string_view> valued = {"--variant", "--format", "--sockets", "--dies",
                                          "--channels", "--dimms", "--format-in", "--show"};
  flags.insert(flags.end(), LiveFlags.begin(), LiveFlags.end());
  valued.insert(valued.end(), LiveValued.begin(), LiveValued.end());
  result.error = toolcli::ScanCommandLine(args, flags, valued, handle, o.file);
  if (!result.error.empty()) return result;
  if (o.fields && args.size() != 1) {
    result.error = "--fields prints the report fields: it takes no other option";
    return result;
  }
  result.error = CheckLiveRequest(o.live);
  if (!result.error.empty()) return result;
  if (o.IsLive() && (o.file || o.raw || o.smbios || o.textForm != TextForm::Detected)) {
    result.error = std::string(o.live.inband ? "--inband" : "--host") + " reads the BMC's SEL: it takes no FILE, --raw, --smbios or --format-in";
    return result;
  }
  if (o.raw && o.textForm != TextForm::Detected) {
    result.error = "--raw and --format-in name the input twice";
    return result;
  }
  if (o.smbios && (o.list || o.textForm == TextForm::HexDump)) {
    result.error = o.list ? "--list lists SEL records; --smbios reads descriptors"
                          : "--format-in ipmi-sel-hex reads SEL records; --smbios reads descriptors";
    return result;
  }
  if (o.list && o.verbose) {
    result.error = "--list prints a line per record: --verbose is for the full answers (--show IDS without --list)";
    return result;
  }
  if (o.catalog && (o.IsLive() || o.list || o.driverOnly || !o.shown.empty() || o.textForm != TextForm::Detected)) {
    result.error = "--catalog reads no input";
    return result;
  }
  if (o.raw && o.smbios) {
    result.error = "--raw reads SEL records only; --smbios takes hex lines";
  } else if (!o.shown.empty() && o.smbios) {
    result.error = "--show picks SEL records by record ID; --smbios reads descriptors, which have none";
  } else if (o.catalog && (o.file || o.raw || o.smbios)) {
    result.error = "--catalog reads no input";
  } else if (o.catalog && (o.verbose || o.sockets || o.dies || o.channels || o.dimms)) {
    result.error = "--catalog prints every form: it takes no --verbose and no platform";
  }
  return result;
}

const char *DecoderUsage() {
  return "Usage: elogdecode [--variant default|f17m3] [--format text|json] [--verbose]\n"
         "                  [--list [--driver-only]] [--show ID,...]\n"
         "                  [--sockets N] [--dies N] [--channels N] [--dimms N]\n"
         "                  [--raw | --smbios | --format-in FORM] [FILE]\n"
         "       elogdecode [OPTIONS] --host HOST [--port N] [--user USER]\n"
         "                  [--password-file FILE] [SESSION OPTIONS]\n"
         "       elogdecode [OPTIONS] --inband\n"
         "       elogdecode --catalog [--variant default|f17m3] [--format text|json]\n"
         "       elogdecode --fields";
}

std::string DecoderHelpText() {
  return std::string(DecoderUsage()) + R"(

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
  ipmi-sel --hex-dump     FreeIPMI's lines "RID:[01][00] RT:[02] TS:[..]...
                          ED3: [33]", the 16 bytes in brackets in record order
  --raw                   the raw SEL that "ipmitool sel writeraw FILE" saves:
                          16 bytes per record, bytes 0-6 the BMC's record ID,
                          record type and timestamp
Hex text and ipmi-sel --hex-dump lines are detected, line by line: a line
that starts with "RID:" is a hex-dump line, any other hex text. A raw SEL is
not detected (its bytes can look like anything): name it with --raw.
  --format-in hex|ipmi-sel-hex|raw|detect
                          read only that form (detect: either text form, the
                          default; raw: as --raw)

Or the SEL read live from a BMC (with FreeIPMI's library), each entry by Get
SEL Entry from the first record ID to the last and decoded as it arrives. A
record is placed as in the raw SEL ipmitool saves of the same SEL ("offset"
16 per record), so that both give the same output:
  --host HOST              over LAN: the BMC's name or address
  --port N                 its UDP port (623 when not given)
  --user USER              the user name (none when not given)
  --password-file FILE     the password: the file's first line. Without it
                           the environment variable ELOGDECODE_PASSWORD. The
                           password is never taken on the command line,
                           where other users see it; a password file others
                           can read is warned of
  --driver-type LAN_2_0|LAN
                           IPMI 2.0 (RMCP+, the default) or IPMI 1.5
  --cipher-suite-id N      IPMI 2.0: the cipher suite (3 when not given)
  --privilege-level user|operator|admin
                           the session's privilege (user, enough to read the
                           SEL, when not given)
  --authentication-type none|straight_password_key|md2|md5
                           IPMI 1.5: the authentication type (md5)
  --workaround-flags NAME,...
                           FreeIPMI's workarounds for BMCs that need them
                           (as ipmi-sel -W): authcap, opensesspriv,
                           integritycheckvalue, intel20, supermicro20, sun20,
                           nochecksumcheck (IPMI 2.0); authcap, idzero,
                           unexpectedauth, forcepermsg, endianseq,
                           noauthcodecheck, nochecksumcheck (IPMI 1.5);
                           assumeio, spinpoll (in-band)
  --session-timeout MS, --retransmission-timeout MS
                           how long to wait for the BMC (the library's
                           defaults: 20000 and 1000)
  --inband                 in-band from this machine: the kernel's
                           /dev/ipmi0, or another interface the library finds
A BMC that refuses the session, does not answer, or whose SEL changes while
it is read (a clear cancels the read's reservation) is exit status 2 with
"elogdecode: REASON"; the records read before are decoded all the same.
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
                           exactly the record); docs/elogdecode.schema.json
                           says each field
  --list                   one line per SEL record: the BMC's record ID, its
                           timestamp (as a UTC date, or "pre-init" below
                           0x20000000 as ipmitool says), and for the driver's
                           records the variants that explain it, the unit,
                           where, how severe (of the first answer), and the
                           number of answers when there are several; other
                           records "not the driver's". With --format json one
                           object per record with the same fields:
                           {"record":N,"line":L|"offset":O,"record_id":N,
                            "timestamp":N,"time":TEXT,"driver":BOOL,
                            "variants":[V,...],"unit":TEXT,"where":TEXT,
                            "severity":TEXT,"answers":N}
  --driver-only            only the records the driver can have written
  --show ID,...            only the records of these BMC record IDs (the
                           full answers, or with --list their lines)
  --catalog                print every record form the driver writes, per
                           variant, as Markdown tables (docs/records.md);
                           with --format json one object per form:
                           {"variant":V,"record":"sel"|"descriptor","form":ID,
                            "report":TEXT,"conditions":TEXT,"bytes":{"N":TEXT,...}}
  --fields                 print the report fields the answers name, one JSON
                           object per field of each kind: {"kind":K,"name":N,
                           "label":L,"term":T,"role":R,"variants":[V,...],
                           "bound":B|null,"derived":TEXT|null,"schema":TEXT|null}
                           (docs/elogdecode.schema.json's field list)
  --help                   this text

Example:
  echo '01 00 02 00 00 00 00 21 00 04 c0 00 6f a2 11 33' | elogdecode
  ipmitool ... sel writeraw sel.raw && elogdecode --raw sel.raw
  ipmi-sel ... --hex-dump | elogdecode --list
  elogdecode --host bmc.example --user admin --password-file ~/.bmc --list
  elogdecode --inband --show 0x0012
  elogsim --format json examples/f17m3.jsonl | ... | elogdecode --variant f17m3

A bad record (a raw file whose length is no multiple of 16, raw records that
are hex text, a line that is not hex, has the wrong length or is longer than
)" + std::to_string(toolcli::MaxLineBytes) + R"( bytes not counting its line end) is reported as
"elogdecode: record N: REASON" on standard error and in the output; the
others are still decoded. Exit status: 0 when every record was read, 1 when a
record was bad, 2 for a bad command line, an input or a BMC that cannot be
read (the records read before a failed read are still decoded), or output
that cannot be written ("elogdecode: write error: REASON").
)";
}

}  // namespace elogdecode
