// A DebugPrintProtocol that formats each message the way a firmware debug
// library does (%x, %X, %d, %u, %lx, %llx, %r, %a, %c, %p, %%, widths and
// zero padding) and records it: level, format, consumed arguments, text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "debug_print_protocol.h"

namespace sim {

struct PrintedMessage {
  UINTN level;
  const CHAR8 *formatPointer;
  std::string format;
  std::vector<uint64_t> arguments;  // one 8-byte slot per conversion, in order
  std::string text;
  EFI_TPL tpl;
};

// Formats Format with the MS-form variable arguments; each conversion takes
// one 8-byte slot. The consumed slots are appended to Arguments if given.
std::string FormatDebugMessage(const CHAR8 *Format, VA_LIST Marker, std::vector<uint64_t> *Arguments = nullptr);

// The name %r prints for a status ("Not Found", "Success", ...).
std::string StatusName(EFI_STATUS Status);

class DebugPrintPeer {
 public:
  DebugPrintPeer();
  // Installs the protocol on a new handle in the simulated firmware.
  EFI_HANDLE Install();
  DebugPrintProtocol *Interface() { return &interface_; }

  std::vector<PrintedMessage> messages;

  static DebugPrintPeer *Current();

 private:
  static void EFIAPI PrintMessage(UINTN ErrorLevel, const CHAR8 *Format, VA_LIST Marker);
  DebugPrintProtocol interface_;
};

}  // namespace sim
