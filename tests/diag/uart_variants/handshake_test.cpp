// The UART writer with hardware flow control (STRICT_HANDSHAKE selects the
// strict form): the truth table over DSR and CTS, the gate before every
// byte, and the bounded waits on both sides of their limit.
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

constexpr bool Strict = STRICT_HANDSHAKE != 0;
static_assert(UartHandshakeOn && (UartStrictHandshake != 0) == Strict);

class UartHandshakeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::ResetPlatform();
    uart.MapPorts(machine, 0x3F8);
  }
  sim::Machine &machine = sim::Machine::Get();
  sim::Uart16550 uart;
};

struct ModemCase {
  uint8_t status;
  bool loose;   // answer without the strict form
  bool strict;  // answer with it
};

class UartModemStatusTest : public UartHandshakeTest, public ::testing::WithParamInterface<ModemCase> {};

TEST_P(UartModemStatusTest, DsrAndCtsDecide) {
  const ModemCase &c = GetParam();
  uart.modemStatus = c.status;
  EXPECT_EQ(UartMayTransmit(0x3F8), (Strict ? c.strict : c.loose) ? TRUE : FALSE);
  EXPECT_EQ(machine.Log(), (std::vector<Access>{{Op::PortRead, 0x3FE, 1, c.status}}));
}

// Bits 5:4 are DSR and CTS; every other bit is ignored.
INSTANTIATE_TEST_SUITE_P(Bits, UartModemStatusTest,
                         ::testing::Values(ModemCase{0x00, true, false}, ModemCase{0x10, true, false},
                                           ModemCase{0x20, false, false}, ModemCase{0x30, true, true},
                                           ModemCase{0xCF, true, false}, ModemCase{0xDF, true, false},
                                           ModemCase{0xEF, false, false}, ModemCase{0xFF, true, true}));

TEST_F(UartHandshakeTest, FlowControlIsAskedBeforeEveryByte) {
  uart.modemStatus = 0x30;
  const uint8_t text[] = {'a', 'b', 'c'};
  ASSERT_EQ(UartSend(text, 3), 3u);
  // The status wait, then a modem status read before each byte.
  std::vector<Access> expected{{Op::PortRead, 0x3FD, 1, 0x60}};
  for (uint8_t byte : text) {
    expected.push_back({Op::PortRead, 0x3FE, 1, 0x30});
    expected.push_back({Op::PortWrite, 0x3F8, 1, byte});
  }
  EXPECT_EQ(machine.Log(), expected);
}

struct GateCase {
  uint64_t readThatAllows;
  UINTN result;
};

class UartGateBoundTest : public UartHandshakeTest, public ::testing::WithParamInterface<GateCase> {};

TEST_P(UartGateBoundTest, ByteWaitsAtMost65535Refusals) {
  const GateCase &c = GetParam();
  uart.modemStatus = 0x20;  // refused in both forms
  machine.ScriptNthRead(Op::PortRead, 0x3FE, c.readThatAllows, 0x30);
  const uint8_t text[] = {'z'};
  EXPECT_EQ(UartSend(text, 1), c.result);
  EXPECT_EQ(uarttest::CountAt(machine.Log(), Op::PortRead, 0x3FE), std::min<uint64_t>(c.readThatAllows, 65535));
  EXPECT_EQ(uart.transmitted.size(), c.result);
}

INSTANTIATE_TEST_SUITE_P(Limits, UartGateBoundTest,
                         ::testing::Values(GateCase{1, 1}, GateCase{65535, 1}, GateCase{65536, 0}));

TEST_F(UartHandshakeTest, RefusalMidTextStopsWithZeroAndKeepsWhatWasSent) {
  uart.modemStatusScript = {0x30, 0x30};
  uart.modemStatus = 0x20;
  const uint8_t text[] = {'1', '2', '3', '4'};
  EXPECT_EQ(UartSend(text, 4), 0u);
  EXPECT_EQ(uart.transmitted, (std::vector<uint8_t>{'1', '2'}));
  EXPECT_EQ(uart.modemStatusReads, 2u + 65535u);
}

struct DrainCase {
  uint64_t readWithBothBits;
  size_t modemReads;
};

class UartDrainTest : public UartHandshakeTest, public ::testing::WithParamInterface<DrainCase> {};

// The drain waits for both line-status bits, then for flow control; a
// timeout of the first wait skips the second. Nothing is sent either way.
TEST_P(UartDrainTest, WaitsForTheLineThenForFlowControl) {
  const DrainCase &c = GetParam();
  uart.stuckLineStatus = 0x40;
  machine.ScriptNthRead(Op::PortRead, 0x3FD, c.readWithBothBits, 0x60);
  const uint8_t text[] = {'d'};
  EXPECT_EQ(UartSend(text, 0), 0u);
  EXPECT_EQ(uarttest::CountAt(machine.Log(), Op::PortRead, 0x3FD), std::min<uint64_t>(c.readWithBothBits, 65535));
  EXPECT_EQ(uart.modemStatusReads, c.modemReads);
  EXPECT_TRUE(uart.transmitted.empty());
}

INSTANTIATE_TEST_SUITE_P(Limits, UartDrainTest,
                         ::testing::Values(DrainCase{1, 1}, DrainCase{65535, 1}, DrainCase{65536, 0}));

TEST_F(UartHandshakeTest, DrainFlowControlWaitIsBoundedToo) {
  uart.modemStatus = 0x20;
  const uint8_t text[] = {'d'};
  EXPECT_EQ(UartSend(text, 0), 0u);
  EXPECT_EQ(uart.modemStatusReads, 65535u);
}

}  // namespace
