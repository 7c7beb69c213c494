// The password of a live read over LAN: the first line of a password file,
// or the environment variable, never the command line.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/elogdecode/decoder_options.h"

namespace elogdecode {

namespace {

// The longest password an IPMI 2.0 session takes; a file with more is not a password file.
constexpr size_t MaxPasswordBytes = 64;

}  // namespace

std::string ReadLivePassword(const LiveRequest &r, std::string &password, std::string &warning) {
  password.clear();
  if (!r.passwordFile) {
    const char *from = std::getenv(PasswordVariable);
    if (from == nullptr) {
      return std::string("no password: give --password-file FILE or set ") + PasswordVariable +
             " (a password is never taken on the command line)";
    }
    password = from;
    return {};
  }
  const std::string &file = *r.passwordFile;
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "cannot read the password file " + file + ": " + std::strerror(errno);
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return "the password file " + file + " is not a regular file";
  }
  // As ssh says of a key file others can read: the password is no longer
  // the user's alone. Said, not refused, since the file is the user's call.
  if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    warning = "the password file " + file + " can be read by others (mode " + mode + "); chmod 600 it";
  }
  char buffer[MaxPasswordBytes + 2];
  size_t length = 0;
  for (;;) {
    const ssize_t n = read(fd, buffer + length, sizeof buffer - length);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      close(fd);
      return "cannot read the password file " + file + ": " + std::strerror(err);
    }
    if (n == 0) break;
    length += static_cast<size_t>(n);
    if (length == sizeof buffer) break;
  }
  close(fd);
  std::string text(buffer, length);
  const size_t end = text.find('\n');
  if (end != std::string::npos) text.resize(end);
  if (!text.empty() && text.back() == '\r') text.pop_back();
  if (text.size() > MaxPasswordBytes) {
    return "the password file " + file + " holds more than " + std::to_string(MaxPasswordBytes) +
           " bytes on its first line: not a password";
  }
  password = text;
  return {};
}

}  // namespace elogdecode
