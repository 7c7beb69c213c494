/*
 * Turns offsets into register indexes and models transmission as a count of waiting bytes plus a
 * busy flag, with no clock. Write raises the count, and reads of the line status lower it, so code
 * that polls that register drives its own progress. Scripted and stuck answers bypass the model.
 */
#include "sim/uart16550.h"

namespace sim {

namespace {
constexpr unsigned TransmitHolding = 0;
constexpr unsigned LineStatusRegister = 5;
constexpr unsigned ModemStatusRegister = 6;
constexpr uint8_t TransmitHoldingEmpty = 0x20;
constexpr uint8_t TransmitterEmpty = 0x40;
}  // namespace

Uart16550::Uart16550(unsigned spacing, unsigned fifoDepth) : spacing_(spacing), depth_(fifoDepth) {}

void Uart16550::MapPorts(Machine &machine, uint16_t base) { machine.MapPorts(base, 8 * spacing_, this); }

void Uart16550::MapMmio(Machine &machine, uint64_t base) { machine.MapMmio(base, 8 * spacing_, this); }

// With spacing 4, offset 20 gives index 5, while 21 and 32 are counted as bad and leave index
// unchanged. Spacing must not be 0, as it divides here.
bool Uart16550::RegisterOf(uint64_t offset, unsigned width, unsigned &index) {
  if (width != 1 || offset % spacing_ != 0 || offset / spacing_ >= 8) {
    ++badAccesses;
    return false;
  }
  index = static_cast<unsigned>(offset / spacing_);
  return true;
}

// After two bytes are written to an idle transmitter, successive calls return 0x00, 0x20 and 0x60.
uint8_t Uart16550::LineStatus() {
  // One step of time: the shift register finishes, the next byte moves in.
  if (shifting_) {
    shifting_ = false;
  }
  if (!shifting_ && fifo_ > 0) {
    --fifo_;
    shifting_ = true;
  }
  uint8_t status = 0;
  if (fifo_ == 0) status |= TransmitHoldingEmpty;
  if (fifo_ == 0 && !shifting_) status |= TransmitterEmpty;
  return status;
}

uint64_t Uart16550::Read(uint64_t offset, unsigned width) {
  unsigned index = 0;
  if (!RegisterOf(offset, width, index)) {
    return 0xFF;
  }
  if (index == LineStatusRegister) {
    ++lineStatusReads;
    // Returning from here or from the stuck value skips LineStatus, so no byte moves and Pending
    // stays the same.
    if (!lineStatusScript.empty()) {
      const uint8_t value = lineStatusScript.front();
      lineStatusScript.pop_front();
      return value;
    }
    if (stuckLineStatus) {
      return *stuckLineStatus;
    }
    return LineStatus();
  }
  if (index == ModemStatusRegister) {
    ++modemStatusReads;
    if (!modemStatusScript.empty()) {
      const uint8_t value = modemStatusScript.front();
      modemStatusScript.pop_front();
      return value;
    }
    return modemStatus;
  }
  // Transmitted bytes are not readable back; the other registers return the last byte written.
  return index == TransmitHolding ? 0 : registers_[index];
}

void Uart16550::Write(uint64_t offset, unsigned width, uint64_t value) {
  unsigned index = 0;
  if (!RegisterOf(offset, width, index)) {
    return;
  }
  const uint8_t byte = static_cast<uint8_t>(value);
  writes.emplace_back(index, byte);
  if (index == TransmitHolding) {
    transmitted.push_back(byte);
    // The shift register fills only on a line status read, so at depth 16 the 17th write without
    // one overruns. That byte still appears in transmitted.
    if (fifo_ == depth_) {
      ++overruns;
    } else {
      ++fifo_;
    }
    return;
  }
  registers_[index] = byte;
}

}  // namespace sim
