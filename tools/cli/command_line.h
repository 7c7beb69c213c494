// The command lines of the host tools: options without a value, options
// that take one (as the next argument or after '='), and at most one FILE
// ("-", an empty argument, any argument not starting with '-', and all after
// "--").
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace toolcli {

// Called for each option in order with its value (empty for an option
// without one); returns an error to stop at, or an empty string.
using OptionHandler = std::function<std::string(const std::string &name, const std::string &value)>;

// The first error, or an empty string; file is set when a FILE is given.
std::string ScanCommandLine(const std::vector<std::string> &args, const std::vector<std::string_view> &flags,
                            const std::vector<std::string_view> &valued, const OptionHandler &handle,
                            std::optional<std::string> &file);

}  // namespace toolcli
