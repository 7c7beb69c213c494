/*
 * Walks the arguments once from left to right, hands each option to the caller's handler and stops
 * at the first error, so options before a bad argument have already been handled.
 */
#include "tools/cli/command_line.h"

#include <algorithm>

namespace toolcli {

namespace {

bool Listed(const std::vector<std::string_view> &names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

std::string ScanCommandLine(const std::vector<std::string> &args, const std::vector<std::string_view> &flags,
                            const std::vector<std::string_view> &valued, const OptionHandler &handle,
                            std::optional<std::string> &file) {
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string &arg = args[i];
    if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
      if (file) return "more than one FILE given (\"" + *file + "\", \"" + arg + "\")";
      file = arg;
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    std::string error;
    // A flag has to match whole; with "=" and a value added it is looked up among the valued names
    // instead.
    if (Listed(flags, arg)) {
      error = handle(arg, {});
    } else {
      std::string name = arg;
      std::string value;
      bool haveValue = false;
      // The cut is at the first '=', so "--name=a=b" gives the value "a=b".
      if (const size_t eq = arg.find('='); eq != std::string::npos) {
        name = arg.substr(0, eq);
        value = arg.substr(eq + 1);
        haveValue = true;
      }
      if (!Listed(valued, name)) return "unknown option \"" + arg + "\"";
      if (!haveValue) {
        if (i + 1 >= args.size()) return name + " needs a value";
        // The next argument is taken whatever it looks like, even "--", and the increment keeps
        // the loop from scanning it again.
        value = args[++i];
      }
      error = handle(name, value);
    }
    if (!error.empty()) return error;
  }
  return {};
}

}  // namespace toolcli
