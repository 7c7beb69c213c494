/*
 * Turns the command line into an Options value or an error text, and holds the help text.
 * ParseCommandLine gives the arguments to toolcli::ScanCommandLine together with a callback, which
 * stores each setting through the parser for its option. Names of variants and formats sit in two
 * tables searched by LookUp, so the names accepted and the names listed in an error come from the
 * same rows. The parsers return an empty string for success and the message otherwise.
 */
#include "tools/elogsim/options.h"

#include <string_view>

#include "tools/cli/command_line.h"
#include "tools/cli/line_reader.h"
#include "tools/elogsim/json_line.h"
#include "tools/elogsim/number_text.h"

namespace elogsim {

namespace {

// The enum value is kept as an int so that one row type and one LookUp serve both Variant and
// OutputFormat; the callers cast it back.
struct NamedValue {
  std::string_view name;
  int value;
};

// Read in both directions, by ParseVariantName and VariantName. A new variant also needs a row in
// DriverSession's CPUID table, without which no signature is set, and a mention in HelpText and in
// main's usage line, which spell the names out themselves.
constexpr NamedValue VariantNames[] = {
    {"default", static_cast<int>(Variant::Default)},
    {"f17m3", static_cast<int>(Variant::F17M3)},
};

constexpr NamedValue FormatNames[] = {
    {"text", static_cast<int>(OutputFormat::Text)},
    {"json", static_cast<int>(OutputFormat::Json)},
};

// The value of a name of the table, or the option's error naming them all.
template <size_t N>
std::string LookUp(const NamedValue (&table)[N], std::string_view option, std::string_view name, int &value) {
  // Collects the names passed over, so it holds the whole table when no row matches: "x" gives
  // --variant takes default or f17m3, not "x". In that case value is left untouched.
  std::string names;
  for (const NamedValue &row : table) {
    if (row.name == name) {
      value = row.value;
      return {};
    }
    names += (names.empty() ? "" : " or ") + std::string(row.name);
  }
  return std::string(option) + " takes " + names + ", not \"" + std::string(name) + "\"";
}

// "none", or a comma-separated list of 32-bit values.
std::string ParseEccNodes(std::string_view text, std::vector<uint32_t> &nodes) {
  // Each call replaces the list it is given, so the nodes asked for do not add to those already
  // there.
  nodes.clear();
  // The word is the way to ask for no nodes. An empty text is not the same: it goes on as one
  // empty item and is refused as not a number.
  if (text == "none") return {};
  size_t start = 0;
  while (true) {
    // For "0x480,1" the comma is at 5, the item is "0x480" and start becomes 6; the next search
    // finds no comma and the item runs to the end. After a trailing comma start equals the length,
    // which substr allows, and the empty item is refused.
    const size_t comma = text.find(',', start);
    const std::string_view item = text.substr(start, comma == std::string_view::npos ? std::string_view::npos
                                                                                     : comma - start);
    uint64_t value = 0;
    // Spaces are not trimmed, so "1, 2" fails on the item " 2". The value 0x100000000 needs 33
    // bits and is too large.
    switch (ParseNumberText(item, 32, value)) {
      case NumberTextResult::Ok:
        break;
      case NumberTextResult::NotANumber:
        return "--ecc-nodes: \"" + std::string(item) + "\" is not a decimal or 0x-hex number";
      case NumberTextResult::TooLarge:
        return "--ecc-nodes: " + std::string(item) + " does not fit in 32 bits";
    }
    nodes.push_back(static_cast<uint32_t>(value));
    // Tested after the push, so exactly MaxEccNodes pass and the next one fails. On this and the
    // other errors the list keeps what was read so far, so it must not be used once an error is
    // returned.
    if (nodes.size() > MaxEccNodes) {
      return "--ecc-nodes: more than " + std::to_string(MaxEccNodes) + " nodes (the node count register is 8 bits)";
    }
    // Tested after the item is stored, so the last one, which has no comma behind it, is still
    // read.
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return {};
}

}  // namespace

std::string ParseVariantName(std::string_view name, Variant &variant) {
  int chosen = 0;
  std::string error = LookUp(VariantNames, "--variant", name, chosen);
  // Stored only on success: after a failed lookup chosen is still 0, and casting that would pick a
  // variant nobody named.
  if (error.empty()) variant = static_cast<Variant>(chosen);
  return error;
}

std::string ParseFormatName(std::string_view name, OutputFormat &format) {
  int chosen = 0;
  std::string error = LookUp(FormatNames, "--format", name, chosen);
  if (error.empty()) format = static_cast<OutputFormat>(chosen);
  return error;
}

// A value without a row gives "?", so the caller has text to print in each case. The view points
// at a string literal and stays valid for the whole run.
std::string_view VariantName(Variant variant) {
  for (const NamedValue &row : VariantNames) {
    if (row.value == static_cast<int>(variant)) return row.name;
  }
  return "?";
}

// Settings are stored as the scan goes along, so with an error set the options may be half filled;
// the caller has to look at error first.
ParsedCommandLine ParseCommandLine(const std::vector<std::string> &args) {
  ParsedCommandLine result;
  Options &o = result.options;
  // o refers into result, so what the callback stores is in the returned value. The capture by
  // reference is good only while this call runs.
  const auto handle = [&o](const std::string &name, const std::string &value) -> std::string {
    if (name == "--help" || name == "-h") {
      o.help = true;
    } else if (name == "--trace") {
      o.trace = true;
    } else if (name == "--variant") {
      return ParseVariantName(value, o.variant);
    } else if (name == "--format") {
      return ParseFormatName(value, o.format);
    } else {
      // Reached by elimination: --ecc-nodes is the one name left of those listed in the scan call
      // below. An option added there needs its own branch above, or its value would be read as a
      // node list.
      return ParseEccNodes(value, o.eccNodes);
    }
    return {};
  };
  // The first list names the options that stand alone, the second those that take a value; handle
  // ignores value for the first group.
  result.error = toolcli::ScanCommandLine(args, {"--help", "-h", "--trace"}, {"--variant", "--ecc-nodes", "--format"},
                                          handle, o.file);
  return result;
}

std::string HelpText() {
  // The raw string is broken twice to insert MaxJsonDepth and MaxLineBytes, so these limits follow
  // the code. Other figures, such as the CPUID values, the 23 banks and the default 0x480, are
  // typed in and must be changed by hand. A closing parenthesis directly followed by a double
  // quote would end the literal early.
  return R"(Usage: elogsim [--variant default|f17m3] [--ecc-nodes LIST|none] [--format text|json] [--trace] [FILE]

Loads the error-log driver into the simulated platform with two event loggers
(logger A: log type 0, SMBIOS event descriptors; logger B: log type 1, IPMI SEL
records), then reads error reports, one JSON object per line, from FILE or from
standard input ("-" also means standard input), calls the matching
ErrorLogProtocol entry once per line on the one loaded driver, and shows what
each logger received. What one report leaves in the driver's shared record
buffer is visible to the next, as in firmware.

Options:
  --variant default|f17m3  what CPUID leaf 0x80000001 answers:
                           default: EAX 0x00A00F11, EBX 0x40000000 (the default)
                           f17m3:   EAX 0x00830F10, EBX 0x40000000
  --ecc-nodes LIST|none    the Data Fabric nodes: a comma-separated list of
                           memory-controller ECC control values (SMN 0x5014C),
                           one per node, decimal or 0x-hex; "none" for no node.
                           Default: one node with 0x480
  --format text|json       text (the default): each record in hex and decoded;
                           json: one object per report line:
                           {"line":N,"kind":"K","smbios":HEX|null,"sel":HEX|null}
  --trace                  also show the debug-print lines of each report
                           (json: a "debug" array in each object)
  --help                   this text

Input: one JSON object per line. Blank lines and lines starting with # are
skipped (they still count as lines). "kind" is one of mca, pcie, memtest,
oem40, oem50, oem60. A number is a non-negative JSON integer or a string of
decimal digits or of 0x and hex digits; a field left out is 0. "null":true
passes a NULL record pointer.
  mca:     socket, die (u8); banks: [{number, status, addr, ipid, synd} (u64)];
           f17m3 layout: bank_count (u8, default and at least the number
           of banks given; the entries past those given are zero),
           bank_index (u8); default layout: at most 23 banks, bank_count
           and bank_index ignored.
           location: {socket, channel} (u8) or null; dimm: u8 or null
  pcie:    severity (u32), bus, device, function (u8)
  memtest: socket, channel, dimm (u16)
  oem40:   no fields
  oem50:   error_word (u32)
  oem60:   severity (u32), flags (u32), error_id (u8)

Examples, one per kind:
  {"kind":"mca","socket":1,"die":1,"banks":[{"number":16,"status":"0x8000000000000000","ipid":"0x0000009600150F00","synd":"0x0000000302040300"}]}
  {"kind":"pcie","severity":0,"bus":"0x12","device":3,"function":1}
  {"kind":"memtest","socket":1,"channel":5,"dimm":1}
  {"kind":"oem40"}
  {"kind":"oem50","error_word":"0x00FC0000"}
  {"kind":"oem60","severity":1,"flags":4,"error_id":"0x33"}

A line that is not a report (not a JSON object, a key given twice in one
object, objects and arrays nested deeper than )" +
         std::to_string(MaxJsonDepth) + R"( levels, unknown kind or
field, a value that is not an integer or does not fit its field, too many
banks, more than )" +
         std::to_string(toolcli::MaxLineBytes) + R"( bytes not counting its line end) is reported as
"elogsim: line N: REASON" on standard error and in the output, and is not
passed to the driver. Exit status: 0 when every line was processed, 1 when a
line was bad, 2 for a bad command line, an input that cannot be read, or
output that cannot be written ("elogsim: write error: REASON").
)";
}

}  // namespace elogsim
