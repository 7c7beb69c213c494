// The input of a host tool: FILE, or standard input when no FILE or "-" is
// given, as a descriptor to read. Whatever cannot be read (a missing file, a
// directory, a closed standard input) is refused before any byte is read,
// and a read that fails later is named with the place it failed at.
#pragma once

#include <optional>
#include <string>

namespace toolcli {

struct InputFile {
  int fd = -1;        // -1 when the input cannot be read
  std::string name;   // FILE, or "standard input"
  std::string error;  // why not, when fd is -1

  // "cannot read NAME: REASON" (after empty: nothing was read yet), or
  // "reading NAME failed after AFTER: REASON".
  std::string ReadFailure(int err, const std::string &after) const;
};

InputFile OpenInput(const std::optional<std::string> &file);

}  // namespace toolcli
