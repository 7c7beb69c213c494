// The simulated 16550 that the UART tests rely on: its transmitter timing,
// overrun detection and scripted status registers, so that "no overrun" and
// burst assertions elsewhere mean what they say.
#include <gtest/gtest.h>

#include <vector>

#include "sim/platform.h"
#include "sim/uart16550.h"

namespace {

using sim::Machine;

// These tests drive the simulated UART through the machine's port and MMIO accesses, then check
// both the values read and the model's own counters. Time in the model advances by line status
// reads, not by a clock: each read lets the transmitter take one step. The UART has to be mapped
// into the machine after the platform reset, before any access.
class Uart16550ModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::ResetPlatform();
    uart.MapPorts(machine, 0x3F8);
  }
  // Line status is register 5, hence 0x3FD. Calling this is also how a test moves the transmitter
  // on.
  std::vector<uint64_t> LineStatusReads(size_t n) {
    std::vector<uint64_t> values;
    for (size_t i = 0; i < n; ++i) values.push_back(machine.PortRead(0x3FD, 1));
    return values;
  }
  Machine &machine = Machine::Get();
  // Registers one byte apart and a transmit FIFO of four bytes.
  sim::Uart16550 uart{1, 4};
};

TEST_F(Uart16550ModelTest, IdleTransmitterShowsBothBits) {
  EXPECT_EQ(LineStatusReads(2), (std::vector<uint64_t>{0x60, 0x60}));
}

TEST_F(Uart16550ModelTest, FifoEmptiesOneByteAStatusReadThenTheShiftRegister) {
  for (uint8_t b : {1, 2, 3, 4}) machine.PortWrite(0x3F8, 1, b);
  EXPECT_EQ(uart.Pending(), 4u);
  // The first three reads each take a byte and leave others waiting. The fourth takes the last
  // one, so the FIFO is empty (0x20) while the shift register is busy; by the fifth both are empty
  // (0x60).
  EXPECT_EQ(LineStatusReads(5), (std::vector<uint64_t>{0x00, 0x00, 0x00, 0x20, 0x60}));
  EXPECT_EQ(uart.overruns, 0u);
  EXPECT_EQ(uart.transmitted, (std::vector<uint8_t>{1, 2, 3, 4}));
}

TEST_F(Uart16550ModelTest, WritingIntoAFullFifoIsAnOverrun) {
  for (uint8_t b : {1, 2, 3, 4, 5}) machine.PortWrite(0x3F8, 1, b);
  EXPECT_EQ(uart.overruns, 1u);
  LineStatusReads(1);  // one byte moves into the shift register
  // The status read freed one place, so this byte fits and the count stays at 1.
  machine.PortWrite(0x3F8, 1, 6);
  EXPECT_EQ(uart.overruns, 1u);
}

TEST_F(Uart16550ModelTest, ScriptsAndStuckValuesComeBeforeTheModel) {
  uart.lineStatusScript = {0x01, 0x21};
  uart.stuckLineStatus = 0x00;
  // The script is used up first; then the stuck 0x00 hides the 0x60 that an idle transmitter would
  // show.
  EXPECT_EQ(LineStatusReads(3), (std::vector<uint64_t>{0x01, 0x21, 0x00}));
  uart.modemStatusScript = {0x10};
  uart.modemStatus = 0x20;
  EXPECT_EQ(machine.PortRead(0x3FE, 1), 0x10u);
  EXPECT_EQ(machine.PortRead(0x3FE, 1), 0x20u);
  EXPECT_EQ(uart.lineStatusReads, 3u);
  EXPECT_EQ(uart.modemStatusReads, 2u);
}

TEST_F(Uart16550ModelTest, WideAccessesAreCountedAndIgnored) {
  machine.PortWrite(0x3F8, 2, 0x4142);
  machine.PortRead(0x3FD, 4);
  EXPECT_EQ(uart.badAccesses, 2u);
  EXPECT_TRUE(uart.transmitted.empty());
}

TEST(Uart16550SpacingTest, RegistersFourBytesApartAnswerOnlyOnTheirOffsets) {
  sim::ResetPlatform();
  Machine &machine = Machine::Get();
  sim::Uart16550 uart{4};
  uart.MapMmio(machine, 0x20000);
  // Line status is register 5, and 5 * 4 gives offset 0x14.
  EXPECT_EQ(machine.MmioRead(0x20014, 1), 0x60u);
  machine.MmioWrite(0x20000, 1, 'w');
  machine.MmioWrite(0x20001, 1, 'x');  // between registers
  EXPECT_EQ(uart.transmitted, (std::vector<uint8_t>{'w'}));
  EXPECT_EQ(uart.badAccesses, 1u);
}

}  // namespace
