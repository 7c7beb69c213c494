// The SEL read from a BMC as it holds it: over LAN (an IPMI 2.0 or 1.5
// session) or in-band from the host (the kernel's IPMI device, or a driver
// the IPMI library finds), every entry by Get SEL Entry from the first
// record ID to the last, each handed on as it arrives. The session and the
// interfaces are FreeIPMI's library; a build without it has an instance that
// says so (chosen at link time).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/elogdecode/record_input.h"

namespace elogdecode {

enum class LivePrivilege { User, Operator, Admin };

// Where and how to reach the BMC, in the IPMI library's own terms.
struct LiveConnection {
  bool inband = false;
  std::string host;               // LAN: the BMC's name or address
  std::optional<unsigned> port;   // LAN: the BMC's UDP port (the library's default 623)
  std::optional<std::string> user;
  std::string password;
  bool ipmi15 = false;            // --driver-type LAN; else LAN_2_0
  unsigned cipherSuiteId = 3;
  std::optional<std::string> authenticationType;  // 1.5 only: none, straight_password_key, md2, md5
  LivePrivilege privilege = LivePrivilege::User;
  std::vector<std::string> workarounds;  // the library's workaround flag names
  unsigned sessionTimeoutMs = 0;         // 0: the library's default
  unsigned retransmissionTimeoutMs = 0;
};

class LiveSel {
 public:
  LiveSel();
  ~LiveSel();
  LiveSel(const LiveSel &) = delete;
  LiveSel &operator=(const LiveSel &) = delete;

  // Opens the session or the in-band interface and reserves the SEL. An
  // empty string on success, else why not.
  std::string Open(const LiveConnection &connection);

  // The next SEL entry, numbered from 1 and placed as in the raw SEL that
  // `ipmitool sel writeraw` saves of the same SEL (offset 16 per record); End
  // after the last record ID; Error when the read failed (Failure says why).
  RecordReader::Result Next(InputRecord &record);
  std::string Failure() const { return failure_; }

 private:
  struct Session;
  std::unique_ptr<Session> session_;
  std::string failure_;
};

}  // namespace elogdecode
