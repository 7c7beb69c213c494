// A 16550-compatible UART for the simulated machine: the transmit side with
// its FIFO, the line status and modem status registers, scriptable.
//
// Transmitter model: a byte written to the transmit holding register enters
// the FIFO (or counts as an overrun when the FIFO is full). Time passes with
// each read of the line status: one step moves a finished byte out of the
// shift register and the next byte from the FIFO into it. Bit 5 (transmit
// holding register empty) shows while the FIFO is empty, bit 6 (transmitter
// empty) when the shift register is empty too.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include "sim/machine.h"

namespace sim {

class Uart16550 : public Device {
 public:
  explicit Uart16550(unsigned spacing = 1, unsigned fifoDepth = 16);

  // Maps the eight registers at a port base or a memory-mapped base.
  void MapPorts(Machine &machine, uint16_t base);
  void MapMmio(Machine &machine, uint64_t base);

  uint64_t Read(uint64_t offset, unsigned width) override;
  void Write(uint64_t offset, unsigned width, uint64_t value) override;

  // Line status: scripted values are answered first, in order; then a stuck
  // value when set; otherwise the transmitter model answers.
  std::deque<uint8_t> lineStatusScript;
  std::optional<uint8_t> stuckLineStatus;
  // Modem status: scripted values first, then modemStatus (DSR and CTS by default).
  std::deque<uint8_t> modemStatusScript;
  uint8_t modemStatus = 0x30;

  std::vector<uint8_t> transmitted;                        // every byte written to register 0
  std::vector<std::pair<unsigned, uint8_t>> writes;        // every register write: index, value
  unsigned overruns = 0;        // bytes written while the FIFO was full
  unsigned badAccesses = 0;     // accesses wider than a byte or between registers
  unsigned lineStatusReads = 0;
  unsigned modemStatusReads = 0;

  // Bytes in the FIFO and the shift register now.
  unsigned Pending() const { return fifo_ + (shifting_ ? 1 : 0); }

 private:
  bool RegisterOf(uint64_t offset, unsigned width, unsigned &index);
  uint8_t LineStatus();

  unsigned spacing_;
  unsigned depth_;
  unsigned fifo_ = 0;
  bool shifting_ = false;
  uint8_t registers_[8] = {};
};

}  // namespace sim
