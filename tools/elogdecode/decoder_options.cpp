/*
 * Turns a command line into a DecoderOptions value or the text of one error, and holds the usage
 * and help texts. ParseDecoderCommandLine collects the option names from the tables and hands them
 * to a shared scanner, which calls TakeOption for an option and its value. TakeOption checks and
 * stores one option by itself; CombinationError then looks at the finished options for pairs that
 * contradict each other. An empty string means success throughout, so errors travel as return
 * values. Whether an option was given is kept in optionals or in a separate mark, because the
 * combination checks need that as well as the value.
 */
#include "tools/elogdecode/decoder_options.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "tools/cli/command_line.h"
#include "tools/cli/line_reader.h"
#include "tools/elogdecode/platform_topology.h"
#include "tools/elogdecode/text_words.h"
#include "tools/elogsim/number_text.h"

namespace elogdecode {

namespace {

// The value as a number from low to high; FALSE when it is none.
bool Bounded(const std::string &value, uint64_t low, uint64_t high, unsigned &out) {
  // On failure out is left as it was, so a caller's default survives a refused value. Both ends of
  // the range are accepted.
  uint64_t n = 0;
  if (elogsim::ParseNumberText(value, 32, n) != elogsim::NumberTextResult::Ok || n < low || n > high) return false;
  // The cast loses nothing as long as high fits in unsigned. The limits written as numbers in this
  // file, the largest being 3600000, do.
  out = static_cast<unsigned>(n);
  return true;
}

// The error of an option that takes a plain number, or an empty string.
std::string Number(const std::string &name, const std::string &value, uint64_t max, unsigned &out) {
  // Writes straight into the caller's field on success, and the empty string it returns is what
  // TakeOption returns for "no error". Zero is accepted, unlike for the topology counts and
  // --port, which start at 1.
  if (Bounded(value, 0, max, out)) return {};
  return name + " takes a number from 0 to " + std::to_string(max) + ", not \"" + value + "\"";
}

// Splits at each comma and keeps empty items, so the result has at least one item: "a,,b" gives
// "a", "" and "b", and an empty value gives one empty item. Callers decide whether an empty item
// is an error.
std::vector<std::string> CommaList(const std::string &value) {
  std::vector<std::string> items;
  size_t start = 0;
  for (;;) {
    const size_t comma = value.find(',', start);
    // For the last item comma is npos, and npos - start is still a huge length, which substr cuts
    // at the end of the string. With "1,0x12" the first pass takes substr(0, 1), "1"; the second
    // starts at 2, finds no comma and takes the rest, "0x12". After a trailing comma start equals
    // the size, which substr allows and answers with an empty string.
    items.push_back(value.substr(start, comma - start));
    if (comma == std::string::npos) return items;
    start = comma + 1;
  }
}

// The options without a value, and what each sets.
constexpr Named<bool DecoderOptions::*> Flags[] = {
    {"--help", &DecoderOptions::help},       {"-h", &DecoderOptions::help},
    {"--raw", &DecoderOptions::raw},         {"--smbios", &DecoderOptions::smbios},
    {"--catalog", &DecoderOptions::catalog}, {"--verbose", &DecoderOptions::verbose},
    {"--list", &DecoderOptions::list},       {"--driver-only", &DecoderOptions::driverOnly},
    {"--fields", &DecoderOptions::fields},   {"--inband", &DecoderOptions::inband}};
// The targets are optionals so that an unset count stays distinct from a given one:
// CombinationError refuses a given platform count with --catalog, even one equal to the default.
constexpr Named<std::optional<unsigned> DecoderOptions::*> Counts[] = {{"--sockets", &DecoderOptions::sockets},
                                                                       {"--dies", &DecoderOptions::dies},
                                                                       {"--channels", &DecoderOptions::channels},
                                                                       {"--dimms", &DecoderOptions::dimms}};
// The options with a value besides the counts, and those of them that only a LAN session takes.
constexpr std::string_view Valued[] = {
    "--variant", "--format",           "--format-in",       "--show",
    "--host",    "--workaround-flags", "--session-timeout", "--retransmission-timeout"};
// Naming one of these marks the command line as wanting a LAN session. The two timeouts and
// --workaround-flags are in the list above instead, so they can also be combined with --inband.
constexpr std::string_view LanOnly[] = {"--port", "--user", "--password-file", "--driver-type", "--cipher-suite-id",
                                        "--privilege-level", "--authentication-type"};

// "raw" is missing here on purpose of the code in TakeOption, which turns it into the same switch
// as --raw. "detect" maps to the value CombinationError treats as no form named.
constexpr Named<TextForm> TextForms[] = {
    {"hex", TextForm::Hex}, {"ipmi-sel-hex", TextForm::HexDump}, {"detect", TextForm::Detected}};
// The error message for --privilege-level spells these names out by hand, so a name added here has
// to be added there and in the help text.
constexpr Named<LivePrivilege> Privileges[] = {
    {"user", LivePrivilege::User}, {"operator", LivePrivilege::Operator}, {"admin", LivePrivilege::Admin}};
// TRUE: IPMI 1.5.
constexpr Named<bool> DriverTypes[] = {
    {"LAN", true}, {"lan", true}, {"LAN_2_0", false}, {"lan_2_0", false}, {"lanplus", false}};

// One option; an error, or an empty string.
std::string TakeOption(DecoderOptions &o, const std::string &name, const std::string &value) {
  // Judges an option without looking at the others, since those may still follow on the command
  // line; rules between options belong in CombinationError. An error can leave the options partly
  // filled, so they are meaningful only when the error is empty.
  LiveConnection &c = o.live.connection;
  // The common tail of the messages below, quoting the whole value as typed: --port 0 gives
  // "--port takes a UDP port from 1 to 65535, not "0"".
  const std::string notValue = ", not \"" + value + "\"";
  unsigned n = 0;
  // Recorded apart from the value because a plain field cannot show whether it was set:
  // --cipher-suite-id 3 asks for what the help gives as the default, yet it must still be refused
  // without --host.
  if (std::find(std::begin(LanOnly), std::end(LanOnly), name) != std::end(LanOnly)) o.live.lanOptionGiven = true;
  if (const auto *flag = Find(Flags, name)) {
    // The arrow binds tighter than .*, so this reads the member pointer from the table row and
    // then sets that member of o. A new switch therefore needs a table row and no branch here.
    o.*flag->value = true;
  } else if (const auto *count = Find(Counts, name)) {
    // The lower limit is 1 because a platform with no sockets, dies, channels or DIMMs has no
    // place an answer could name. The limit in the message comes from the same constant as the
    // check.
    if (!Bounded(value, 1, MaxTopologyCount, n)) {
      return name + " takes a count from 1 to " + std::to_string(MaxTopologyCount) + notValue;
    }
    o.*count->value = n;
  } else if (name == "--variant") {
    // Parsed into a local first, so that a refused name leaves o.variant unset. Unset means that
    // both variants are decoded.
    elogsim::Variant variant{};
    std::string error = elogsim::ParseVariantName(value, variant);
    if (error.empty()) o.variant = variant;
    return error;
  } else if (name == "--format") {
    return elogsim::ParseFormatName(value, o.format);
  } else if (name == "--format-in") {
    const auto *form = Find(TextForms, value);
    // Tested before the table's result, since "raw" has no row there and would otherwise end in
    // the error below.
    if (value == "raw") {
      o.raw = true;
    } else if (form != nullptr) {
      o.textForm = form->value;
    } else {
      return "--format-in takes hex, ipmi-sel-hex, raw or detect" + notValue;
    }
  } else if (name == "--show") {
    for (const std::string &id : CommaList(value)) {
      // The IDs are limited to 16 bits, the width of the record ID in bytes 0-1 of a SEL record.
      // With "0x12,70000" the first item is stored as 18, then 70000 exceeds 65535 and the error
      // quotes the whole list.
      if (!Bounded(id, 0, 0xFFFF, n)) return "--show takes record IDs from 0 to 0xFFFF separated by commas" + notValue;
      // Appends rather than replaces, so the IDs of one list add to those already stored.
      // Duplicates are kept.
      o.shown.push_back(n);
    }
  } else if (name == "--host") {
    if (value.empty()) return "--host takes the BMC's name or address";
    c.host = value;
  } else if (name == "--port") {
    if (!Bounded(value, 1, 65535, n)) return "--port takes a UDP port from 1 to 65535" + notValue;
    c.port = n;
  } else if (name == "--user") {
    c.user = value;
  } else if (name == "--password-file") {
    // Only the path is kept here; the file is not opened while options are parsed, so a missing
    // file is not an error of this function.
    o.live.passwordFile = value;
  } else if (name == "--driver-type") {
    // The table also takes the lower-case spellings and "lanplus", which the message does not
    // list.
    const auto *type = Find(DriverTypes, value);
    if (type == nullptr) return "--driver-type takes LAN (IPMI 1.5) or LAN_2_0 (IPMI 2.0, the default)" + notValue;
    c.ipmi15 = type->value;
  } else if (name == "--cipher-suite-id") {
    return Number(name, value, 255, c.cipherSuiteId);
  } else if (name == "--privilege-level") {
    const auto *privilege = Find(Privileges, value);
    if (privilege == nullptr) return "--privilege-level takes user, operator or admin" + notValue;
    c.privilege = privilege->value;
  } else if (name == "--authentication-type") {
    // Stored without checking the name. Whether it fits the session type is left to
    // CombinationError, because --driver-type may come later on the command line.
    c.authenticationType = value;
  } else if (name == "--workaround-flags") {
    for (const std::string &flag : CommaList(value)) {
      // An empty item, as in "idzero,,authcap" or an empty value, is refused here; the names
      // themselves are passed on as typed.
      if (flag.empty()) return "--workaround-flags takes names separated by commas" + notValue;
      c.workarounds.push_back(flag);
    }
  } else if (name == "--session-timeout") {
    // The limit is one hour in milliseconds. Zero passes this check.
    return Number(name, value, 3600000, c.sessionTimeoutMs);
  } else if (name == "--retransmission-timeout") {
    return Number(name, value, 3600000, c.retransmissionTimeoutMs);
  }
  // Also reached by a name that matched no branch. A name added to Valued or LanOnly therefore
  // needs its own branch above, or its value is dropped without an error.
  return {};
}

// The first combination of options that does not go together, in the order
// the checks are made; empty when none.
std::string CombinationError(const DecoderOptions &o, size_t argCount) {
  const LiveConnection &c = o.live.connection;
  // True when at least one count was given, whatever its value: the optionals are tested for being
  // set.
  const bool platform = o.sockets || o.dies || o.channels || o.dimms;
  // --format-in detect asks for the default and so counts as not named; --format-in raw does not
  // count either, as it sets o.raw and leaves textForm alone.
  const bool textFormNamed = o.textForm != TextForm::Detected;
  // Each row pairs a condition that must not hold with its message. The order decides which
  // message is shown when several rows hold, so a new row's position matters. All conditions and
  // messages are evaluated before the loop starts, so a condition must be valid for every set of
  // options, not just for those that pass the rows above it.
  const std::pair<bool, std::string> checks[] = {
      {o.fields && argCount != 1, "--fields prints the report fields: it takes no other option"},
      {o.live.Lan() && o.inband, "--host reads the BMC over LAN, --inband from this machine: give one"},
      {!o.live.Lan() && o.live.lanOptionGiven, "--port, --user, --password-file and the session options need --host"},
      {!o.IsLive() && !c.workarounds.empty(), "--workaround-flags needs --host or --inband"},
      {c.authenticationType && !c.ipmi15, "--authentication-type is for an IPMI 1.5 session (--driver-type LAN)"},
      {o.IsLive() && (o.file || o.raw || o.smbios || textFormNamed),
       std::string(o.inband ? "--inband" : "--host") +
           " reads the BMC's SEL: it takes no FILE, --raw, --smbios or --format-in"},
      {o.raw && textFormNamed, "--raw and --format-in name the input twice"},
      {o.smbios && o.list, "--list lists SEL records; --smbios reads descriptors"},
      {o.smbios && o.textForm == TextForm::HexDump,
       "--format-in ipmi-sel-hex reads SEL records; --smbios reads descriptors"},
      {o.list && o.verbose,
       "--list prints a line per record: --verbose is for the full answers (--show IDS without --list)"},
      {o.catalog && (o.IsLive() || o.list || o.driverOnly || !o.shown.empty() || textFormNamed),
       "--catalog reads no input"},
      {o.raw && o.smbios, "--raw reads SEL records only; --smbios takes hex lines"},
      {!o.shown.empty() && o.smbios,
       "--show picks SEL records by record ID; --smbios reads descriptors, which have none"},
      {o.catalog && (o.file || o.raw || o.smbios), "--catalog reads no input"},
      {o.catalog && (o.verbose || platform), "--catalog prints every form: it takes no --verbose and no platform"},
  };
  // Stops at the first broken rule. For --raw --smbios --list, both the --smbios with --list row
  // and the --raw with --smbios row hold; the first of them in the table, about --list, is
  // reported.
  for (const auto &[broken, message] : checks) {
    if (broken) return message;
  }
  return {};
}

}  // namespace

// The name lists given to the scanner are built from the same tables TakeOption searches, so a row
// added to Flags or Counts is both recognised and handled. The scanner fills o.file itself; the
// other options go through the callback.
ParsedDecoderCommandLine ParseDecoderCommandLine(const std::vector<std::string> &args) {
  ParsedDecoderCommandLine result;
  DecoderOptions &o = result.options;
  std::vector<std::string_view> flags;
  std::vector<std::string_view> valued;
  for (const auto &flag : Flags) flags.push_back(flag.name);
  for (const auto &count : Counts) valued.push_back(count.name);
  valued.insert(valued.end(), std::begin(Valued), std::end(Valued));
  valued.insert(valued.end(), std::begin(LanOnly), std::end(LanOnly));
  // Captures o by reference, so the callback writes straight into result.options. It is used only
  // during the scan below, while result is alive.
  const auto handle = [&o](const std::string &name, const std::string &value) { return TakeOption(o, name, value); };
  result.error = toolcli::ScanCommandLine(args, flags, valued, handle, o.file);
  // The switch table can only point at direct members of DecoderOptions, so the nested connection
  // gets its copy here. It has to follow the scan, as --inband may stand anywhere on the command
  // line.
  o.live.connection.inband = o.inband;
  // Runs only after a scan without errors, so the first error is kept and the rules see the
  // complete options. That makes the order of options irrelevant: --authentication-type md5 passes
  // whether --driver-type LAN comes before or after it. The argument count is needed for --fields,
  // which must be the sole argument.
  if (result.error.empty()) result.error = CombinationError(o, args.size());
  return result;
}

// Returns a string literal, so the pointer stays valid for the whole run and the caller must not
// free it. DecoderHelpText starts with the same text, so a change here shows up in both.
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
  // The conversion to std::string is what makes the + operators join text, as two character
  // pointers cannot be added. The raw literal is closed once near the end to insert
  // toolcli::MaxLineBytes, so that limit follows the constant. Other limits and defaults, such as
  // the counts' 1 to 65536, are typed by hand and have to be changed together with the checks in
  // TakeOption.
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
)" + std::to_string(toolcli::MaxLineBytes) +
         R"( bytes not counting its line end) is reported as
"elogdecode: record N: REASON" on standard error and in the output; the
others are still decoded. Exit status: 0 when every record was read, 1 when a
record was bad, 2 for a bad command line, an input or a BMC that cannot be
read (the records read before a failed read are still decoded), or output
that cannot be written ("elogdecode: write error: REASON").
)";
}

}  // namespace elogdecode
