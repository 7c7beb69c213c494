/*
 * Sends text to a descriptor and keeps the first errno, after which Write sends nothing more and
 * returns false.
 */
#include "tools/cli/checked_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace toolcli {

CheckedOutput::CheckedOutput(int fd) : fd_(fd) {
  if (fcntl(fd, F_GETFD) == -1) errno_ = errno;
}

bool CheckedOutput::Write(std::string_view text) {
  while (errno_ == 0 && !text.empty()) {
    const ssize_t n = write(fd_, text.data(), text.size());
    // A short write is normal for a pipe: the part that went out is cut off and the loop sends the
    // rest.
    if (n > 0) {
      text.remove_prefix(static_cast<size_t>(n));
    } else if (n == 0) {
      errno_ = EIO;  // no progress: never retried for ever
    } else if (errno != EINTR) {
      errno_ = errno;
    }
  }
  return errno_ == 0;
}

bool CheckedOutput::Close() {
  if (!closed_) {
    closed_ = true;
    // An earlier write error keeps its errno.
    if (close(fd_) != 0 && errno_ == 0 && errno != EINTR) errno_ = errno;
  }
  return errno_ == 0;
}

std::string CheckedOutput::Reason() const { return std::strerror(errno_); }

}  // namespace toolcli
