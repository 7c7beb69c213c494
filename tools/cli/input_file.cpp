/*
 * Opens the named file or takes standard input, and checks with fstat that the descriptor is
 * usable before handing it out.
 */
#include "tools/cli/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace toolcli {

std::string InputFile::ReadFailure(int err, const std::string &after) const {
  const std::string why = std::strerror(err);
  if (after.empty()) return "cannot read " + name + ": " + why;
  return "reading " + name + " failed after " + after + ": " + why;
}

InputFile OpenInput(const std::optional<std::string> &file) {
  InputFile input;
  const bool fromFile = file && *file != "-";
  input.name = fromFile ? *file : "standard input";
  const int fd = fromFile ? open(file->c_str(), O_RDONLY | O_CLOEXEC) : STDIN_FILENO;
  struct stat st{};
  // The test stops at a failed open, so errno is that of the call that failed.
  if (fd < 0 || fstat(fd, &st) != 0) {
    input.error = input.ReadFailure(errno, "");
    return input;
  }
  // A directory is refused here, whichever way it is given.
  if (S_ISDIR(st.st_mode)) {
    input.error = input.ReadFailure(EISDIR, "");
    // Standard input was not opened here, so it is left open.
    if (fromFile) close(fd);
    return input;
  }
  input.fd = fd;
  return input;
}

}  // namespace toolcli
