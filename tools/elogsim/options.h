// The command line of elogsim.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace elogsim {

enum class Variant { Default, F17M3 };
enum class OutputFormat { Text, Json };

struct Options {
  Variant variant = Variant::Default;
  // ECC control register values (SMN 0x5014C), one per Data Fabric node.
  std::vector<uint32_t> eccNodes{0x480};
  OutputFormat format = OutputFormat::Text;
  bool trace = false;
  std::optional<std::string> file;  // standard input when absent
  bool help = false;
};

struct ParsedCommandLine {
  Options options;
  std::string error;  // empty when the command line is good
};

ParsedCommandLine ParseCommandLine(const std::vector<std::string> &args);

// "default" or "f17m3"; "text" or "json". An empty string for one of
// those, else the error of the --variant or --format option.
std::string ParseVariantName(std::string_view name, Variant &variant);
std::string ParseFormatName(std::string_view name, OutputFormat &format);
// The name the command line gives the variant: "default", "f17m3".
std::string_view VariantName(Variant variant);

// The most nodes --ecc-nodes takes: the node count register is 8 bits wide.
inline constexpr size_t MaxEccNodes = 255;

// The --help text: the whole interface with one example line per kind.
std::string HelpText();

}  // namespace elogsim
