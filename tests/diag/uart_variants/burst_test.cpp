// Burst lengths of the UART writer for one FIFO setting (EXPECTED_BURST is
// the length the program's settings must give).
#include <gtest/gtest.h>

#include <vector>

#include "diag/uart_send.h"
#include "diag/uart_settings.h"
#include "sim/platform.h"
#include "sim/uart16550.h"
#include "tests/diag/uart_test_support.h"

namespace {

using sim::Access;
using sim::Op;

constexpr size_t Burst = EXPECTED_BURST;

class UartBurstTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::ResetPlatform();
    uart.MapPorts(machine, 0x3F8);
  }
  sim::Machine &machine = sim::Machine::Get();
  // A transmit FIFO exactly as deep as a burst: one byte more would overrun.
  sim::Uart16550 uart{1, static_cast<unsigned>(Burst)};
};

TEST_F(UartBurstTest, BurstLengthFollowsTheFifoSetting) { EXPECT_EQ(UartBurstLength(), Burst); }

class UartBurstCountTest : public UartBurstTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(UartBurstCountTest, TextGoesOutInFullBurstsThenTheRest) {
  const size_t count = GetParam();
  std::vector<uint8_t> text(count);
  for (size_t i = 0; i < count; ++i) text[i] = static_cast<uint8_t>(i * 3 + 1);
  ASSERT_EQ(UartSend(text.data(), count), count);
  EXPECT_EQ(uart.transmitted, text);
  EXPECT_EQ(uart.overruns, 0u);
  const auto &log = machine.Log();
  EXPECT_EQ(uarttest::Bursts(log, Op::PortWrite, 0x3F8), uarttest::ExpectedBursts(count, Burst));
  // Each burst starts after a status read that showed the transmitter empty.
  for (size_t i = 1; i < log.size(); ++i) {
    if (log[i].op == Op::PortWrite && log[i - 1].op == Op::PortRead) {
      EXPECT_EQ(log[i - 1].value & 0x40, 0x40u);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Counts, UartBurstCountTest,
                         ::testing::Values(size_t{1}, Burst, Burst + 1, 2 * Burst + 3));

}  // namespace
