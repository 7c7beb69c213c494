// The target list and its start-up scan, and the three targets other than
// the debugger port: framed port output, direct serial output, UART.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "debug/debug_print.h"
#include "debug/debug_print_settings.h"
#include "diag/debug_output_targets.h"
#include "diag/debugger_port_target.h"
#include "diag/framed_port_target.h"
#include "diag/serial_direct_target.h"
#include "diag/uart_send.h"
#include "sim/debug_print_peer.h"
#include "sim/platform.h"
#include "sim/uart16550.h"

namespace {

using sim::Access;
using sim::Machine;
using sim::Op;

// The machine is one shared instance, so each test resets the platform first. Tests that compare
// the whole access log depend on starting from an empty one.
class DebugTargetsTest : public ::testing::Test {
 protected:
  void SetUp() override { sim::ResetPlatform(); }
  Machine &machine = Machine::Get();
};

std::vector<uint8_t> Bytes(const std::string &s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// --- the list ------------------------------------------------------------------

TEST(DebugOutputTargetListTest, HoldsTheFourTargetsInOrderThenNull) {
  // The order is part of the contract: the scan asks the targets in list order, and the null in
  // the fifth place ends it.
  EXPECT_EQ(DebugOutputTargetList[0], &FramedPortTarget);
  EXPECT_EQ(DebugOutputTargetList[1], &DebuggerPortTarget);
  EXPECT_EQ(DebugOutputTargetList[2], &SerialDirectTarget);
  EXPECT_EQ(DebugOutputTargetList[3], &UartTarget);
  EXPECT_EQ(DebugOutputTargetList[4], nullptr);
}

// Recording targets for the scan.
std::vector<int> asked;
// Each Id and Answer pair makes its own plain function, so it fits the function pointer in a
// DebugOutputTarget. Recording the Id lets a test check the order of the calls as well as the
// result.
template <int Id, BOOLEAN Answer>
BOOLEAN Ask() {
  asked.push_back(Id);
  return Answer;
}
void NoInit() {}
BOOLEAN NoFilter(UINT64 *) { return FALSE; }
void NoText(const UINT8 *, UINTN) {}

constexpr DebugOutputTarget No1 = {Ask<1, FALSE>, NoInit, NoFilter, NoText};
constexpr DebugOutputTarget Yes2 = {Ask<2, TRUE>, NoInit, NoFilter, NoText};
constexpr DebugOutputTarget No3 = {Ask<3, FALSE>, NoInit, NoFilter, NoText};
constexpr DebugOutputTarget Yes4 = {Ask<4, TRUE>, NoInit, NoFilter, NoText};

TEST(AnyDebugOutputTargetSupportedTest, AsksEveryTargetInOrder) {
  // Yes2 stands before two more targets on purpose. The scan already knows its answer there, but
  // it must still ask 3 and 4, so an early return on the first TRUE would fail the check of the
  // order.
  const DebugOutputTarget *const some[] = {&No1, &Yes2, &No3, &Yes4, nullptr};
  asked.clear();
  EXPECT_TRUE(AnyDebugOutputTargetSupported(some));
  EXPECT_EQ(asked, (std::vector<int>{1, 2, 3, 4}));

  const DebugOutputTarget *const none[] = {&No1, &No3, nullptr};
  asked.clear();
  EXPECT_FALSE(AnyDebugOutputTargetSupported(none));
  EXPECT_EQ(asked, (std::vector<int>{1, 3}));

  // A list holding just the terminator has nobody to ask, so the answer is FALSE.
  const DebugOutputTarget *const empty[] = {nullptr};
  EXPECT_FALSE(AnyDebugOutputTargetSupported(empty));
}

TEST_F(DebugTargetsTest, SupportAtStartUpIsFalseDebuggerTestFalseTrue) {
  // With DR2 at 0 the debugger port target answers FALSE, so the TRUE for the whole list comes
  // from the UART target.
  machine.dr2 = 0;
  EXPECT_TRUE(AnyDebugOutputTargetSupported(DebugOutputTargetList));
  // Only the debugger port test touches the machine.
  EXPECT_EQ(machine.Log(), (std::vector<Access>{{Op::Dr2Read, 0, 8, 0}}));
  EXPECT_FALSE(FramedPortTarget.IsSupported());
  EXPECT_FALSE(SerialDirectTarget.IsSupported());
  EXPECT_TRUE(UartTarget.IsSupported());
  // The log still holds the single DR2 read from the scan, which shows that the three direct
  // questions made no access.
  EXPECT_EQ(machine.Log().size(), 1u);
}

// The product's settings leave the driver's debug text to DebugPrintProtocol:
// after the start-up no line reaches a port, not even the UART's.
TEST_F(DebugTargetsTest, ProductSettingsWriteNoDebugLineToATarget) {
  // The checks below hold just for a build with this setting off, so a build with it on stops here
  // at compile time.
  static_assert(DebugTextToOutputTargets == FALSE);
  sim::Uart16550 uart;
  uart.MapPorts(machine, 0x3F8);
  sim::DebugPrintPeer peer;
  peer.Install();
  ASSERT_EQ(sim::LoadDriver(), EFI_SUCCESS);
  EXPECT_EQ(DebugTextEcho, nullptr);
  // Start-up makes register accesses of its own. Clearing the log makes the later emptiness check
  // speak for the DebugPrint call alone.
  machine.ClearLog();
  DebugPrint(DebugLevelError, "\nASSERT_EFI_ERROR (Status = %r)\n", EFI_NOT_FOUND);
  ASSERT_FALSE(peer.messages.empty());
  EXPECT_EQ(peer.messages.back().text, "\nASSERT_EFI_ERROR (Status = Not Found)\n");
  EXPECT_TRUE(machine.Log().empty());
  EXPECT_TRUE(uart.transmitted.empty());
}

TEST_F(DebugTargetsTest, OtherTargetsWorkWithoutAFilter) {
  for (const DebugOutputTarget *target : {&FramedPortTarget, &SerialDirectTarget, &UartTarget}) {
    // An arbitrary start value shows that a target answering FALSE also leaves the caller's filter
    // as it was.
    UINT64 filter = 0xABCD;
    EXPECT_FALSE(target->QueryFilter(&filter));
    EXPECT_EQ(filter, 0xABCDu);
  }
  EXPECT_TRUE(machine.Log().empty());
}

// --- framed port -----------------------------------------------------------------

TEST_F(DebugTargetsTest, FramedTextIsMarkedOnPort80) {
  const uint8_t text[] = {0x41, 0x42};
  FramedPortTarget.WriteText(text, 2);
  // The two markers are 4-byte writes and the text goes out as 1-byte writes to the same port, so
  // the access width is part of the expected signal.
  EXPECT_EQ(machine.Log(), (std::vector<Access>{{Op::PortWrite, 0x80, 4, 0x5F535452},
                                                {Op::PortWrite, 0x80, 1, 0x41},
                                                {Op::PortWrite, 0x80, 1, 0x42},
                                                {Op::PortWrite, 0x80, 4, 0x5F454E44}}));
  machine.ClearLog();
  // An empty text still produces both markers, with nothing between them.
  FramedPortTarget.WriteText(text, 0);
  EXPECT_EQ(machine.Log(), (std::vector<Access>{{Op::PortWrite, 0x80, 4, 0x5F535452},
                                                {Op::PortWrite, 0x80, 4, 0x5F454E44}}));
}

// --- direct serial -----------------------------------------------------------------

struct SerialCase {
  std::string text;
  std::string sent;
};

class SerialDirectTest : public DebugTargetsTest, public ::testing::WithParamInterface<SerialCase> {};

TEST_P(SerialDirectTest, LineFeedsGoOutAfterACarriageReturn) {
  const SerialCase &c = GetParam();
  sim::Uart16550 uart;
  uart.MapPorts(machine, 0x3F8);
  const std::vector<uint8_t> text = Bytes(c.text);
  SerialDirectTarget.WriteText(text.data(), text.size());
  EXPECT_EQ(uart.transmitted, Bytes(c.sent));
  // Each byte: status reads at 0x3FD until bit 5, then one write at 0x3F8.
  for (const Access &a : machine.Log()) {
    EXPECT_EQ(a.width, 1u);
    // The allowed accesses are status reads and data writes, so the target must not program the
    // line settings or other UART registers.
    EXPECT_TRUE((a.op == Op::PortRead && a.address == 0x3FD) || (a.op == Op::PortWrite && a.address == 0x3F8)) << a;
  }
}

// The CR is added before each LF without looking at the byte before it, so a text that already has
// "\r\n" goes out as "\r\r\n".
INSTANTIATE_TEST_SUITE_P(Texts, SerialDirectTest,
                         ::testing::Values(SerialCase{"a\nb", "a\r\nb"}, SerialCase{"\r\n", "\r\r\n"},
                                           SerialCase{"\n\n", "\r\n\r\n"}, SerialCase{"", ""},
                                           SerialCase{"xyz", "xyz"}));

TEST_F(DebugTargetsTest, SerialWaitsAtMost2000StatusReadsPerByte) {
  // Bit 5 only on the 2000th read: written. Then never: dropped after 2000
  // reads, and the next byte is tried with a fresh wait.
  machine.SetPort(0x3FD, 1, 0x00);
  // The 2000th read is the last one allowed, so this pins the limit from the inside: one read
  // fewer and 'k' would be dropped.
  machine.ScriptNthRead(Op::PortRead, 0x3FD, 2000, 0x20);
  EXPECT_TRUE(SerialDirectPutChar('k'));
  EXPECT_EQ(machine.CountOf(Op::PortRead), 2000u);
  EXPECT_EQ(machine.LogOf(Op::PortWrite), (std::vector<Access>{{Op::PortWrite, 0x3F8, 1, 'k'}}));

  machine.ClearLog();
  // 'm' uses up reads 1 to 2000 and is dropped. 'n' then succeeds on its first read, which is
  // number 2001, so a failed byte does not end the text.
  machine.ScriptNthRead(Op::PortRead, 0x3FD, 2001, 0x20);
  const uint8_t text[] = {'m', 'n'};
  SerialDirectTarget.WriteText(text, 2);
  EXPECT_EQ(machine.CountOf(Op::PortRead), 2001u);
  EXPECT_EQ(machine.LogOf(Op::PortWrite), (std::vector<Access>{{Op::PortWrite, 0x3F8, 1, 'n'}}));
}

TEST_F(DebugTargetsTest, SerialBaseAbove0xFFFFIsMemoryMapped) {
  // The registers are 4 bytes apart here, so the line status register, number 5, is at 0x10000 + 5
  // * 4 = 0x10014.
  sim::Uart16550 uart(4);
  uart.MapMmio(machine, 0x10000);
  EXPECT_TRUE(SerialDirectPutCharAt(0x10000, 'q'));
  EXPECT_EQ(machine.Log(), (std::vector<Access>{{Op::MmioRead, 0x10014, 1, 0x60}, {Op::MmioWrite, 0x10000, 1, 'q'}}));
  EXPECT_EQ(uart.transmitted, Bytes("q"));
}

// This is the highest base still treated as a port. The status address wraps from 0x10004 to
// 0x0004, while the data write stays at 0xFFFF.
TEST_F(DebugTargetsTest, SerialBase0xFFFFIsAPortBase) {
  machine.SetPort(0x0004, 1, 0x20);  // 0xFFFF + 5 in the 16-bit port space
  EXPECT_TRUE(SerialDirectPutCharAt(0xFFFF, 'r'));
  EXPECT_EQ(machine.Log(), (std::vector<Access>{{Op::PortRead, 0x0004, 1, 0x20}, {Op::PortWrite, 0xFFFF, 1, 'r'}}));
}

TEST_F(DebugTargetsTest, SerialDropsAByteWithoutWriting) {
  machine.SetPort(0x3FD, 1, 0xDF);  // everything but bit 5
  // The other status bits do not count as ready, so the full wait of 2000 reads runs before the
  // byte is given up and FALSE is returned.
  EXPECT_FALSE(SerialDirectPutChar('z'));
  EXPECT_EQ(machine.CountOf(Op::PortRead), 2000u);
  EXPECT_EQ(machine.CountOf(Op::PortWrite), 0u);
}

// --- UART --------------------------------------------------------------------------

TEST_F(DebugTargetsTest, UartTargetSendsThroughTheUartWriter) {
  sim::Uart16550 uart;
  uart.MapPorts(machine, 0x3F8);
  const std::vector<uint8_t> text = Bytes("boot\n");
  UartTarget.WriteText(text.data(), text.size());
  // The bytes arrive unchanged: the LF of "boot\n" gets no CR here, unlike in the direct serial
  // target.
  EXPECT_EQ(uart.transmitted, text);
  EXPECT_EQ(uart.overruns, 0u);
}

}  // namespace
