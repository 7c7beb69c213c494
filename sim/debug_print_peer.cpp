/*
 * Turns debug print calls into records that can be examined afterwards. A call through the
 * protocol interface lands in the static PrintMessage, which finds its object through the
 * file-wide CurrentPeer pointer, since the call carries no object. FormatDebugMessage then walks
 * the format once, taking argument slots as it meets conversions, and the finished record is
 * appended to the peer's messages. The peer owns the interface it installs, so it has to outlive
 * its use by callers.
 */
#include "sim/debug_print_peer.h"

#include <cstdio>

#include "sim/firmware.h"

namespace sim {

namespace {
DebugPrintPeer *CurrentPeer = nullptr;

// Text already as wide as asked is returned whole, never cut. Left alignment wins over zero
// padding.
std::string Pad(std::string digits, size_t width, bool zero, bool left) {
  if (digits.size() >= width) return digits;
  if (left) return digits + std::string(width - digits.size(), ' ');
  if (zero) {
    // Zeros go between the sign and the digits: "-5" at width 4 becomes "-005".
    size_t sign = (!digits.empty() && digits[0] == '-') ? 1 : 0;
    return digits.substr(0, sign) + std::string(width - digits.size(), '0') + digits.substr(sign);
  }
  return std::string(width - digits.size(), ' ') + digits;
}
}  // namespace

std::string StatusName(EFI_STATUS Status) {
  switch (Status) {
    case EFI_SUCCESS: return "Success";
    case EFI_LOAD_ERROR: return "Load Error";
    case EFI_INVALID_PARAMETER: return "Invalid Parameter";
    case EFI_UNSUPPORTED: return "Unsupported";
    case EFI_BAD_BUFFER_SIZE: return "Bad Buffer Size";
    case EFI_BUFFER_TOO_SMALL: return "Buffer Too Small";
    case EFI_NOT_READY: return "Not Ready";
    case EFI_DEVICE_ERROR: return "Device Error";
    case EFI_OUT_OF_RESOURCES: return "Out of Resources";
    case EFI_VOLUME_CORRUPTED: return "Volume Corrupt";
    case EFI_NOT_FOUND: return "Not Found";
    case EFI_ACCESS_DENIED: return "Access Denied";
    case EFI_TIMEOUT: return "Time out";
    case EFI_ALREADY_STARTED: return "Already started";
    case EFI_ABORTED: return "Aborted";
    case EFI_INCOMPATIBLE_VERSION: return "Incompatible Version";
    default: {
      char buf[32];
      // The error bit picks the word and is then masked out of the number, so an unlisted error
      // with code 0x63 prints as "Error 63".
      std::snprintf(buf, sizeof buf, "%s%llX", EfiError(Status) ? "Error " : "Warning ",
                    static_cast<unsigned long long>(Status & ~EfiErrorBit));
      return buf;
    }
  }
}

std::string FormatDebugMessage(const CHAR8 *Format, VA_LIST Marker, std::vector<uint64_t> *Arguments) {
  std::string out;
  if (Format == nullptr) return out;
  // Slots have to be taken strictly in format order, so each conversion calls this exactly once.
  auto next = [&]() -> uint64_t {
    // Every variable argument occupies one 8-byte slot.
    uint64_t slot = __builtin_va_arg(Marker, uint64_t);
    if (Arguments != nullptr) Arguments->push_back(slot);
    return slot;
  };
  for (const char *p = Format; *p != '\0'; ++p) {
    if (*p != '%') {
      out += *p;
      continue;
    }
    ++p;
    bool zero = false, left = false;
    for (; *p == '0' || *p == '-'; ++p) {
      if (*p == '0') zero = true;
      if (*p == '-') left = true;
    }
    size_t width = 0;
    for (; *p >= '0' && *p <= '9'; ++p) width = width * 10 + static_cast<size_t>(*p - '0');
    bool wide = false;
    for (; *p == 'l' || *p == 'L'; ++p) wide = true;
    char buf[40];
    switch (*p) {
      // A format that ends inside a conversion has to return here; going on would step the loop
      // past the terminator.
      case '\0':
        return out;
      case '%':
        out += '%';
        break;
      case 'x':
      case 'X': {
        uint64_t v = next();
        // Without an l prefix only the low 32 bits count, whatever the upper half of the slot
        // holds.
        if (!wide) v &= 0xFFFFFFFFu;
        std::snprintf(buf, sizeof buf, *p == 'x' ? "%llx" : "%llX", static_cast<unsigned long long>(v));
        out += Pad(buf, width, zero, left);
        break;
      }
      case 'd':
      case 'i': {
        uint64_t v = next();
        // A slot of 0xFFFFFFFF prints as -1 with %d but as 4294967295 with %ld.
        long long s = wide ? static_cast<long long>(v) : static_cast<int32_t>(v);
        std::snprintf(buf, sizeof buf, "%lld", s);
        out += Pad(buf, width, zero, left);
        break;
      }
      case 'u': {
        uint64_t v = next();
        if (!wide) v &= 0xFFFFFFFFu;
        std::snprintf(buf, sizeof buf, "%llu", static_cast<unsigned long long>(v));
        out += Pad(buf, width, zero, left);
        break;
      }
      case 'p': {
        std::snprintf(buf, sizeof buf, "%016llX", static_cast<unsigned long long>(next()));
        out += buf;
        break;
      }
      case 'c':
        out += static_cast<char>(next() & 0xFF);
        break;
      case 'a': {
        const char *s = reinterpret_cast<const char *>(next());
        out += Pad(s == nullptr ? "<null string>" : s, width, false, left);
        break;
      }
      case 'r':
        out += Pad(StatusName(next()), width, false, left);
        break;
      // An unknown letter is echoed after a percent sign and takes no slot; its flags and width
      // are dropped, so "%5q" gives "%q".
      default:
        out += '%';
        out += *p;
        break;
    }
  }
  return out;
}

DebugPrintPeer::DebugPrintPeer() : interface_{PrintMessage} { CurrentPeer = this; }

DebugPrintPeer *DebugPrintPeer::Current() { return CurrentPeer; }

EFI_HANDLE DebugPrintPeer::Install() {
  // Makes this peer the receiver again in case another was constructed after it.
  CurrentPeer = this;
  return Firmware::Get().Install(DebugPrintProtocolGuid, &interface_);
}

void EFIAPI DebugPrintPeer::PrintMessage(UINTN ErrorLevel, const CHAR8 *Format, VA_LIST Marker) {
  if (CurrentPeer == nullptr) return;
  // The format is copied as well as its pointer, and the task priority level is the one in force
  // at the call. Text and arguments start empty and are filled by the next step.
  PrintedMessage m{ErrorLevel, Format, Format == nullptr ? "" : Format, {}, {}, Firmware::Get().CurrentTpl()};
  m.text = FormatDebugMessage(Format, Marker, &m.arguments);
  CurrentPeer->messages.push_back(std::move(m));
}

}  // namespace sim
