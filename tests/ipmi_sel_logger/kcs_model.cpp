#include "kcs_model.h"

#include "kcs_host_base.h"

extern "C" {
#include "KcsTransfer.h"
}

namespace kcs_model {

namespace {
Bmc *installed = nullptr;
constexpr uint8_t Obf = 0x01;
constexpr uint8_t Ibf = 0x02;
}  // namespace

void Install(Bmc *bmc) { installed = bmc; }

uint8_t Bmc::Status() {
  if (fault.absent) return 0xFF;
  if (ibf && !fault.stuck_busy) {
    if (busy_left > 0) {
      --busy_left;
    } else {
      ibf = false;
    }
  }
  return static_cast<uint8_t>((state << 6) | ((ibf || fault.stuck_busy) ? Ibf : 0) | (obf ? Obf : 0));
}

void Bmc::Taken() {
  ibf = true;
  busy_left = fault.busy_polls;
}

uint8_t Bmc::Read(uint16_t port) {
  uint8_t value;
  if (port == StatusPort) {
    ++status_reads;
    value = Status();
  } else if (fault.absent) {
    value = 0xFF;
  } else {
    value = out;
    obf = false;
  }
  accesses.push_back({Access::Read, port, value});
  return value;
}

void Bmc::Answer() {
  response = fault.answer;
  if (response.empty()) {
    response = {0x2C, 0x44, 0x00, static_cast<uint8_t>(next_record_id), static_cast<uint8_t>(next_record_id >> 8)};
  }
  response_at = 0;
  state = ReadState;
  if (fault.silent) return;
  out = response[0];
  obf = true;
}

void Bmc::Write(uint16_t port, uint8_t value) {
  accesses.push_back({Access::Write, port, value});
  if (fault.absent) return;
  if (port == StatusPort) {
    control.push_back(value);
    if (value == 0x61) {
      state = WriteState;
      received.clear();
      last_byte_next = false;
    } else if (value == 0x62) {
      last_byte_next = true;
    }
    out = 0;  // a dummy byte for the host to clear, as QEMU's interface gives
    obf = true;
    Taken();
    return;
  }
  if (state == ReadState) {
    // READ (0x68): the next answer byte, or idle with a dummy byte.
    if (value == 0x68) {
      if (fault.endless || ++response_at < response.size()) {
        out = fault.endless ? 0xEE : response[response_at];
      } else {
        state = Idle;
        out = 0;
      }
      obf = true;
    }
    return;
  }
  if (state != WriteState) return;
  received.push_back(value);
  Taken();
  if (fault.error_after_bytes >= 0 && received.size() >= static_cast<std::size_t>(fault.error_after_bytes)) {
    state = ErrorState;
    return;
  }
  if (last_byte_next) {
    ibf = false;
    Answer();
    return;
  }
  out = 0;
  obf = true;
}

void Bmc::Delay() { ++delays; }

}  // namespace kcs_model

extern "C" UINT8 KcsPortRead(UINT16 Port) { return kcs_model::installed->Read(Port); }
extern "C" VOID KcsPortWrite(UINT16 Port, UINT8 Value) { kcs_model::installed->Write(Port, Value); }
extern "C" VOID KcsPollDelay(VOID) { kcs_model::installed->Delay(); }
