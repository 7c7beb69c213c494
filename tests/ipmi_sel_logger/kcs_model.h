// A model of the BMC side of a KCS system interface at data port 0xCA2 and
// status/command port 0xCA3, with the faults a BMC shows: absent (the bus
// reads 0xFF), stuck busy, slow, error state mid-request, a bad answer. It
// provides the transfer code's port and delay functions and records every
// access, so a test asserts the bytes the BMC received and the polls made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kcs_model {

inline constexpr uint16_t DataPort = 0xCA2;
inline constexpr uint16_t StatusPort = 0xCA3;

struct Fault {
  bool absent = false;            // every read 0xFF, writes go nowhere
  bool stuck_busy = false;        // IBF never clears
  unsigned busy_polls = 0;        // status reads with IBF set after each write
  int error_after_bytes = -1;     // enter the error state once this many request bytes arrived
  bool silent = false;            // takes the request, never answers (read state, no OBF)
  bool endless = false;           // answers one byte after another, never idle
  std::vector<uint8_t> answer;    // the answer's bytes; empty: 0x2C 0x44 0x00 + record ID
};

struct Access {
  enum Kind { Read, Write } kind;
  uint16_t port;
  uint8_t value;
  bool operator==(const Access &) const = default;
};

struct Bmc {
  Fault fault;
  uint16_t next_record_id = 0x0102;
  std::vector<uint8_t> received;     // request bytes in the order the BMC took them
  std::vector<uint8_t> control;      // control codes written to the command port
  std::vector<Access> accesses;      // every port access
  unsigned status_reads = 0;
  unsigned delays = 0;

  // The model's internals.
  enum State : uint8_t { Idle = 0, ReadState = 1, WriteState = 2, ErrorState = 3 } state = Idle;
  bool ibf = false, obf = false, last_byte_next = false;
  uint8_t out = 0;
  unsigned busy_left = 0;
  std::vector<uint8_t> response;
  std::size_t response_at = 0;

  uint8_t Status();
  uint8_t Read(uint16_t port);
  void Write(uint16_t port, uint8_t value);
  void Delay();
  void Taken();       // the BMC took the input byte (IBF clears once busy_left polls passed)
  void Answer();
};

// The model the port functions reach; each test installs its own.
void Install(Bmc *bmc);

}  // namespace kcs_model
