/*
 * Turns command-line options into a LiveRequest in stages. IsLiveOption tells whether a name
 * belongs here, HandleLiveOption checks one value and stores it, and CheckLiveRequest judges the
 * combination once all options are in, so their order on the command line does not matter.
 * ReadLivePassword then fetches the password from the named file or, without one, from the
 * environment. Errors travel as returned text, with an empty string for success; only the file's
 * permissions give a warning instead.
 */
#include "tools/elogdecode/live_options.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "tools/elogsim/number_text.h"

namespace elogdecode {

namespace {

struct PrivilegeName {
  std::string_view name;
  LivePrivilege privilege;
};

constexpr PrivilegeName PrivilegeNames[] = {
    {"user", LivePrivilege::User}, {"operator", LivePrivilege::Operator}, {"admin", LivePrivilege::Admin}};

// The longest password an IPMI 2.0 session takes; a file with more is not a password file.
constexpr size_t MaxPasswordBytes = 64;

// Compares with max before narrowing to unsigned, and leaves out untouched on an error, so a
// default stored there survives.
std::string Number(const std::string &name, const std::string &value, uint64_t max, unsigned &out) {
  uint64_t n = 0;
  if (elogsim::ParseNumberText(value, 32, n) != elogsim::NumberTextResult::Ok || n > max) {
    return name + " takes a number from 0 to " + std::to_string(max) + ", not \"" + value + "\"";
  }
  out = static_cast<unsigned>(n);
  return {};
}

// Keeps empty items so that the caller can refuse them: "a,,b" gives "a", "" and "b", and an empty
// value gives one empty item.
std::vector<std::string> CommaList(const std::string &value) {
  std::vector<std::string> items;
  size_t start = 0;
  for (;;) {
    const size_t comma = value.find(',', start);
    // On the last item comma is npos; the count is then huge and substr cuts it at the end of the
    // string.
    items.push_back(value.substr(start, comma - start));
    if (comma == std::string::npos) return items;
    start = comma + 1;
  }
}

}  // namespace

const std::vector<std::string_view> LiveFlags = {"--inband"};
// A new option needs a name here and a branch in HandleLiveOption, which accepts a name it has no
// branch for without an error.
const std::vector<std::string_view> LiveValued = {
    "--host",       "--port", "--user", "--password-file", "--driver-type", "--cipher-suite-id", "--privilege-level",
    "--authentication-type", "--workaround-flags", "--session-timeout", "--retransmission-timeout"};

bool IsLiveOption(const std::string &name) {
  return std::find(LiveFlags.begin(), LiveFlags.end(), name) != LiveFlags.end() ||
         std::find(LiveValued.begin(), LiveValued.end(), name) != LiveValued.end();
}

// Expects a name that IsLiveOption accepted. A repeated option replaces its earlier value, except
// --workaround-flags, whose names add up.
std::string HandleLiveOption(LiveRequest &r, const std::string &name, const std::string &value) {
  LiveConnection &c = r.connection;
  if (name == "--inband") {
    r.inband = true;
    c.inband = true;
    return {};
  }
  if (name == "--workaround-flags") {
    for (const std::string &flag : CommaList(value)) {
      if (flag.empty()) return "--workaround-flags takes names separated by commas, not \"" + value + "\"";
      c.workarounds.push_back(flag);
    }
    return {};
  }
  // --inband and --workaround-flags have returned by now, and the two timeouts are left out, so
  // none of these demands --host in CheckLiveRequest. --host itself is no sign of a missing --host
  // either.
  if (name != "--session-timeout" && name != "--retransmission-timeout") r.lanOptionGiven |= name != "--host";
  if (name == "--host") {
    if (value.empty()) return "--host takes the BMC's name or address";
    // The optional in the request records that --host was given at all; the connection gets its
    // own copy.
    r.host = value;
    c.host = value;
  } else if (name == "--port") {
    unsigned port = 0;
    // 0 passes Number's range but is no usable port, so both cases share a message that starts the
    // range at 1.
    if (std::string error = Number(name, value, 65535, port); !error.empty() || port == 0) {
      return "--port takes a UDP port from 1 to 65535, not \"" + value + "\"";
    }
    c.port = port;
  } else if (name == "--user") {
    c.user = value;
  } else if (name == "--password-file") {
    r.passwordFile = value;
  } else if (name == "--driver-type") {
    if (value == "LAN" || value == "lan") {
      c.ipmi15 = true;
    } else if (value == "LAN_2_0" || value == "lan_2_0" || value == "lanplus") {
      c.ipmi15 = false;
    } else {
      return "--driver-type takes LAN (IPMI 1.5) or LAN_2_0 (IPMI 2.0, the default), not \"" + value + "\"";
    }
  } else if (name == "--cipher-suite-id") {
    return Number(name, value, 255, c.cipherSuiteId);
  } else if (name == "--privilege-level") {
    for (const PrivilegeName &p : PrivilegeNames) {
      // The match is exact and case-sensitive: "admin" is taken, "Admin" is refused.
      if (p.name == value) {
        c.privilege = p.privilege;
        return {};
      }
    }
    return "--privilege-level takes user, operator or admin, not \"" + value + "\"";
  } else if (name == "--authentication-type") {
    c.authenticationType = value;
  } else if (name == "--session-timeout") {
    return Number(name, value, 3600000, c.sessionTimeoutMs);
  } else if (name == "--retransmission-timeout") {
    return Number(name, value, 3600000, c.retransmissionTimeoutMs);
  }
  return {};
}

std::string CheckLiveRequest(const LiveRequest &r) {
  if (r.host && r.inband) return "--host reads the BMC over LAN, --inband from this machine: give one";
  // --inband does not satisfy this: --inband with --user fails here, as --user only makes sense
  // over LAN.
  if (!r.host && r.lanOptionGiven) return "--port, --user, --password-file and the session options need --host";
  if (!r.host && !r.inband && !r.connection.workarounds.empty()) return "--workaround-flags needs --host or --inband";
  // Can only be judged here, since --driver-type LAN may come after --authentication-type.
  if (r.connection.authenticationType && !r.connection.ipmi15) {
    return "--authentication-type is for an IPMI 1.5 session (--driver-type LAN)";
  }
  return {};
}

// The password is cleared first and set only on success, so every error leaves it empty. A named
// file wins over the environment variable, which is then not looked at.
std::string ReadLivePassword(const LiveRequest &r, std::string &password, std::string &warning) {
  password.clear();
  if (!r.passwordFile) {
    const char *from = std::getenv(PasswordVariable);
    // Only an unset variable is an error; one set to nothing gives an empty password.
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
  // Asks about the open descriptor and not the path, so the type and mode belong to the same file
  // that is read below.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return "the password file " + file + " is not a regular file";
  }
  // As ssh says of a key file others can read: the password is no longer
  // the user's alone. Said, not refused, since the file is the user's call.
  if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    char mode[8];
    // Masked to 07777, the mode is at most four octal digits, such as 0644, and fits the buffer
    // with its end mark.
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    warning = "the password file " + file + " can be read by others (mode " + mode + "); chmod 600 it";
  }
  // Two bytes over the limit leave room for "\r\n" after a 64-byte password, and still let a
  // 65-byte line show up as too long. The rest of a bigger file is never read.
  char buffer[MaxPasswordBytes + 2];
  size_t length = 0;
  for (;;) {
    const ssize_t n = read(fd, buffer + length, sizeof buffer - length);
    // A signal can interrupt read before it delivers anything; the read is then simply repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first because close may change errno.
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
  // Drops the carriage return of a Windows line end, which would otherwise count as part of the
  // password.
  if (!text.empty() && text.back() == '\r') text.pop_back();
  // Measured after the line end is gone, so only the first line counts: a short password followed
  // by other lines passes.
  if (text.size() > MaxPasswordBytes) {
    return "the password file " + file + " holds more than " + std::to_string(MaxPasswordBytes) +
           " bytes on its first line: not a password";
  }
  password = text;
  return {};
}

}  // namespace elogdecode
