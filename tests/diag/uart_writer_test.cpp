// The UART writer as built for this system: I/O ports at 0x3F8, register
// spacing 1, FIFO setting 0x07 (bursts of 16), no flow control, empty PCI
// path. Exact register accesses, bursts, the bounded waits, the drain
// request; and the settings-independent BAR programming and window bounds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diag/uart_send.h"
#include "diag/uart_pci_discovery.h"
#include "diag/uart_settings.h"
#include "sim/platform.h"
#include "sim/uart16550.h"
#include "tests/diag/uart_test_support.h"

namespace {

using sim::Access;
using sim::Machine;
using sim::Op;

// The expected logs below spell out port numbers, access widths and burst sizes, so a build with
// other settings is refused here at compile time. Only the first path element is looked at: an end
// marker there means the path is empty.
static_assert(!UartMemoryMapped && UartRegisterSpacing == 1 && UartFifoSetting == 0x07 && !UartHandshakeOn &&
                  UartPciPath[0].Device == UartPciPathEnd,
              "these tests are for the writer as built for this system");

// The letters repeat every 26 bytes, which is no multiple of the burst size 16, so a burst that is
// repeated, lost or swapped shows up when the text is compared with what the model received.
std::vector<uint8_t> TextOf(size_t length) {
  std::vector<uint8_t> text(length);
  for (size_t i = 0; i < length; ++i) text[i] = static_cast<uint8_t>('a' + i % 26);
  return text;
}

class UartWriterTest : public ::testing::Test {
 protected:
  // The machine is shared by all tests of the process, so the platform is reset first and the
  // ports are mapped afterwards; the model itself is new for each test.
  void SetUp() override {
    sim::ResetPlatform();
    uart.MapPorts(machine, 0x3F8);
  }
  Machine &machine = Machine::Get();
  sim::Uart16550 uart;
};

TEST_F(UartWriterTest, EmptyPathGivesTheSerialPortBaseWithoutAnyAccess) {
  EXPECT_EQ(FindUartBase(), 0x3F8u);
  EXPECT_TRUE(machine.Log().empty());
}

TEST_F(UartWriterTest, NullTextAccessesNothing) {
  // The length is nonzero on purpose: with length 0 the call would be a drain request, which reads
  // the line status.
  EXPECT_EQ(UartSend(nullptr, 5), 0u);
  EXPECT_TRUE(machine.Log().empty());
}

TEST_F(UartWriterTest, OneByteIsAStatusReadAndAWrite) {
  const uint8_t text[] = {'Q'};
  EXPECT_EQ(UartSend(text, 1), 1u);
  // 0x3FD is the base plus 5, the line status. Its value 0x60 has bits 5 and 6 set, so a single
  // read is enough to let the byte go.
  EXPECT_EQ(machine.Log(), (std::vector<Access>{{Op::PortRead, 0x3FD, 1, 0x60}, {Op::PortWrite, 0x3F8, 1, 'Q'}}));
}

TEST_F(UartWriterTest, FortyBytesGoInBurstsOf16_16_8EachAfterTheTransmitterEmptied) {
  const std::vector<uint8_t> text = TextOf(40);
  EXPECT_EQ(UartSend(text.data(), text.size()), 40u);
  EXPECT_EQ(uart.transmitted, text);
  EXPECT_EQ(uart.overruns, 0u);
  const auto &log = machine.Log();
  // 40 bytes split into 16 + 16 + 8. The first burst finds the transmitter empty at its first
  // read; each later one waits out the 16 bytes before it.
  EXPECT_EQ(uarttest::Bursts(log, Op::PortWrite, 0x3F8), (std::vector<size_t>{16, 16, 8}));
  // Only the line status is read, and the read before each burst shows bit 6.
  for (size_t i = 0; i < log.size(); ++i) {
    const Access &a = log[i];
    ASSERT_EQ(a.width, 1u);
    if (a.op == Op::PortRead) {
      ASSERT_EQ(a.address, 0x3FDu);
    } else {
      ASSERT_EQ(a.op, Op::PortWrite);
      ASSERT_EQ(a.address, 0x3F8u);
      // A write straight after a read opens a burst and needs bit 6 in that read. A write after
      // another write is inside a burst, where no status is read.
      if (log[i - 1].op == Op::PortRead) {
        EXPECT_NE(log[i - 1].value & 0x40, 0u);
      }
    }
  }
  // The model empties 16 bytes in 17 status reads.
  EXPECT_EQ(uarttest::CountAt(log, Op::PortRead, 0x3FD), 1u + 17u + 17u);
}

TEST_F(UartWriterTest, BurstWaitsForTheTransmitterNotJustTheHoldingRegister) {
  // Bit 5 alone, shown twice, means only that the holding register is empty. The burst may start
  // at the third read, where bit 6 is set too, and both bytes then go without another read.
  uart.lineStatusScript = {0x20, 0x20, 0x60};
  const std::vector<uint8_t> text = TextOf(2);
  EXPECT_EQ(UartSend(text.data(), 2), 2u);
  EXPECT_EQ(uarttest::CountAt(machine.Log(), Op::PortRead, 0x3FD), 3u);
  EXPECT_EQ(uart.transmitted, text);
}

struct BoundCase {
  // Counted from 1. A value above 65535 stands for a bit that comes too late, since the wait has
  // ended by then.
  uint64_t readThatShowsBit6;
  UINTN result;
  size_t writes;
};

// The base fixture already derives from the gtest Test class, so only the parameter interface is
// added; TestWithParam would bring in a second Test base.
class UartWaitBoundTest : public UartWriterTest, public ::testing::WithParamInterface<BoundCase> {};

// A wait gives up after 65535 reads without the bit; a success on the
// 65535th read goes on.
TEST_P(UartWaitBoundTest, TransmitterWaitTakesAtMost65535Reads) {
  const BoundCase &c = GetParam();
  // Every read shows bit 5 without bit 6, except the scripted one, which shows bit 6 alone. A wait
  // that accepted bit 5 would finish at read 1 and fail the count.
  uart.stuckLineStatus = 0x20;
  machine.ScriptNthRead(Op::PortRead, 0x3FD, c.readThatShowsBit6, 0x40);
  const uint8_t text[] = {'x', 'y'};
  EXPECT_EQ(UartSend(text, 2), c.result);
  const auto &log = machine.Log();
  // With 65536 the minimum is 65535: the wait stops one read before the bit would appear, and
  // nothing is written.
  EXPECT_EQ(uarttest::CountAt(log, Op::PortRead, 0x3FD), std::min<uint64_t>(c.readThatShowsBit6, 65535));
  EXPECT_EQ(uart.transmitted.size(), c.writes);
}

INSTANTIATE_TEST_SUITE_P(Limits, UartWaitBoundTest,
                         ::testing::Values(BoundCase{1, 2, 2}, BoundCase{65534, 2, 2}, BoundCase{65535, 2, 2},
                                           BoundCase{65536, 0, 0}));

TEST_F(UartWriterTest, TimeoutAfterABurstReturnsZeroAndKeepsWhatWasSent) {
  // The script is used up first: one read of 0x60 releases 16 of the 20 bytes, then the stuck
  // value keeps the last 4 waiting until the limit.
  uart.lineStatusScript = {0x60};
  uart.stuckLineStatus = 0x20;
  const std::vector<uint8_t> text = TextOf(20);
  // The result is 0 and not 16, so a caller can't learn from it that part of the text went out.
  EXPECT_EQ(UartSend(text.data(), text.size()), 0u);
  EXPECT_EQ(uart.transmitted, std::vector<uint8_t>(text.begin(), text.begin() + 16));
  // The limit applies to each wait by itself: the read spent before the first burst does not
  // shorten the second wait.
  EXPECT_EQ(uarttest::CountAt(machine.Log(), Op::PortRead, 0x3FD), 1u + 65535u);
}

TEST_F(UartWriterTest, DrainRequestWaitsForBothBitsAndSendsNothing) {
  // Each bit alone and neither bit must all keep the drain waiting; only 0x60 ends it.
  uart.lineStatusScript = {0x20, 0x40, 0x00, 0x60};
  const uint8_t text[] = {'n'};
  EXPECT_EQ(UartSend(text, 0), 0u);
  EXPECT_EQ(machine.Log(), (std::vector<Access>{{Op::PortRead, 0x3FD, 1, 0x20},
                                                {Op::PortRead, 0x3FD, 1, 0x40},
                                                {Op::PortRead, 0x3FD, 1, 0x00},
                                                {Op::PortRead, 0x3FD, 1, 0x60}}));
  // The script is used up now and the idle model shows 0x60. Clearing the log lets the second
  // request be compared alone.
  machine.ClearLog();
  EXPECT_EQ(UartSend(text, 0), 0u);  // both bits at once
  EXPECT_EQ(machine.Log(), (std::vector<Access>{{Op::PortRead, 0x3FD, 1, 0x60}}));
  EXPECT_TRUE(uart.transmitted.empty());
}

TEST_F(UartWriterTest, DrainGivesUpAfter65535Reads) {
  // Bit 6 alone would satisfy the wait before a burst but not a drain, which needs bit 5 as well.
  uart.stuckLineStatus = 0x40;
  const uint8_t text[] = {'n'};
  EXPECT_EQ(UartSend(text, 0), 0u);
  // A drain returns 0 whether it succeeds or gives up, so the log is the evidence. Its whole size
  // is checked, which also rules out any write.
  EXPECT_EQ(machine.Log().size(), 65535u);
}

TEST_F(UartWriterTest, WithoutFlowControlTheModemStatusIsNeverRead) {
  uart.modemStatus = 0x20;  // DSR without CTS: would hold transmission back
  EXPECT_TRUE(UartMayTransmit(0x3F8));
  const std::vector<uint8_t> text = TextOf(3);
  EXPECT_EQ(UartSend(text.data(), 3), 3u);
  // The model counts these reads, because a true result alone would not show that the register was
  // left untouched.
  EXPECT_EQ(uart.modemStatusReads, 0u);
  EXPECT_EQ(UartBurstLength(), 16u);
}

TEST_F(UartWriterTest, RegistersAreSingleByteAccessesAtBasePlusIndex) {
  EXPECT_EQ(UartGetRegister(0x3F8, 6), 0x30u);
  UartSetRegister(0x3F8, 2, 0x01);
  UartSetRegister(0x3F8, 7, 0x5A);
  EXPECT_EQ(UartGetRegister(0x3F8, 7), 0x5Au);
  // An I/O base uses the low 16 bits of the address.
  EXPECT_EQ(UartGetRegister(0x100003F8, 5), 0x60u);
  // The last entry comes from base 0x100003F8: its low 16 bits are 0x3F8, and index 5 gives port
  // 0x3FD.
  EXPECT_EQ(machine.Log(), (std::vector<Access>{{Op::PortRead, 0x3FE, 1, 0x30},
                                                {Op::PortWrite, 0x3FA, 1, 0x01},
                                                {Op::PortWrite, 0x3FF, 1, 0x5A},
                                                {Op::PortRead, 0x3FF, 1, 0x5A},
                                                {Op::PortRead, 0x3FD, 1, 0x60}}));
  EXPECT_EQ(uart.badAccesses, 0u);
}

// --- independent of the settings ----------------------------------------------

// A BAR as the function implements it (type bits and the bits below its
// size read-only), what it holds, and what ProgramBarIfEmpty must make of it.
struct BarCase {
  // Becomes part of the gtest name, so it must be unique in the suite and use only letters, digits
  // and underscores.
  const char *name;
  bool implemented;
  sim::PciConfigSpace::BarKind kind;
  uint64_t size;
  uint32_t current;      // as earlier firmware left it (type bits included)
  uint32_t defaultBase;
  // Clears the type bits, both from the default before it is written and from the result. A BAR
  // counts as empty when nothing is left under the mask: 0x1 with 0xFFFFFFF8 gives 0.
  uint32_t mask;
  uint32_t result;
  bool written;
  uint32_t after;        // what the BAR reads afterwards
};

class ProgramBarTest : public UartWriterTest, public ::testing::WithParamInterface<BarCase> {};

// Only an empty BAR is written; the result is what it holds afterwards, read
// back, so a BAR that cannot take the default gives its own alignment or 0.
TEST_P(ProgramBarTest, ProgramsOnlyAnEmptyBarAndReadsItBack) {
  const BarCase &c = GetParam();
  constexpr PciCfgAddress Function = PciCfgAddressOf(3, 4, 5, 0);
  // Offset 0x14 is the second BAR, which matches index 1 in the endpoint description below.
  constexpr PciCfgAddress Bar = Function + 0x14;
  if (c.implemented) {
    machine.Pci().AddEndpoint(3, 4, 5, {{1, c.kind, c.size}});
  } else {
    machine.Pci().AddEndpoint(3, 4, 5, {});
  }
  machine.Pci().Set32(Bar, c.current);
  EXPECT_EQ(ProgramBarIfEmpty(Bar, c.defaultBase, c.mask), c.result);
  // A BAR that is kept costs one 4-byte read. An empty one costs a read, a write and a read back,
  // in that order.
  std::vector<Access> expected{{Op::MmioRead, 0xE0000000 + Bar, 4, c.current}};
  if (c.written) {
    expected.push_back({Op::MmioWrite, 0xE0000000 + Bar, 4, c.defaultBase & c.mask});
    expected.push_back({Op::MmioRead, 0xE0000000 + Bar, 4, c.after});
  }
  EXPECT_EQ(machine.Log(), expected);
  EXPECT_EQ(machine.Pci().Get32(Bar), c.after);
}

using Kind = sim::PciConfigSpace::BarKind;

// The size decides what sticks. The default 0x3F8 in a 32-byte I/O BAR becomes 0x3E0, read as
// 0x3E1 with its type bit; in a 0x1000-byte memory BAR no address bit survives, so the result is
// 0.
INSTANTIATE_TEST_SUITE_P(
    Bars, ProgramBarTest,
    ::testing::Values(
        BarCase{"EmptyIoBarTakesTheDefault", true, Kind::Io, 8, 0x1, 0x3F8, 0xFFFFFFF8, 0x3F8, true, 0x3F9},
        BarCase{"AssignedIoBarIsKept", true, Kind::Io, 8, 0x2F9, 0x3F8, 0xFFFFFFF8, 0x2F8, false, 0x2F9},
        BarCase{"LargerIoBarAlignsTheDefault", true, Kind::Io, 32, 0x1, 0x3F8, 0xFFFFFFF8, 0x3E0, true, 0x3E1},
        BarCase{"EmptyMemoryBarTakesTheDefault", true, Kind::Memory32, 0x100000, 0x0, 0xFEB00000, 0xFFFFFFF0,
                0xFEB00000, true, 0xFEB00000},
        BarCase{"AssignedMemoryBarIsKept", true, Kind::Memory64, 0x1000, 0xFEB0000C, 0x3F8, 0xFFFFFFF0, 0xFEB00000,
                false, 0xFEB0000C},
        BarCase{"SmallMemoryBarHoldsTheDefault", true, Kind::Memory32, 16, 0x0, 0x3F8, 0xFFFFFFF0, 0x3F0, true,
                0x3F0},
        BarCase{"MemoryBarTooLargeForTheDefaultDecodesNothing", true, Kind::Memory32, 0x1000, 0x0, 0x3F8, 0xFFFFFFF0,
                0x0, true, 0x0},
        BarCase{"UnimplementedBarDropsTheWrite", false, Kind::Memory32, 0, 0x0, 0xFEB00000, 0xFFFFFFF0, 0x0, true,
                0x0}),
    [](const auto &info) { return std::string(info.param.name); });

struct BoundWordCase {
  uint8_t byte;
  // Counts only when the low four bits of the byte are 1, the mark of 32-bit I/O decoding; with 0
  // there it must be ignored, even if it is 0xFFFF.
  uint16_t upper;
  uint32_t bound;
};

class IoWindowBoundTest : public ::testing::TestWithParam<BoundWordCase> {};

TEST_P(IoWindowBoundTest, InFourKibUnits) {
  EXPECT_EQ(BridgeIoWindowBound(GetParam().byte, GetParam().upper), GetParam().bound);
}

// The high four bits of the byte are the lowest digit of the bound, with the upper word above it:
// 0x01 with 0x0002 gives 0x20, while 0x20 with 0xFFFF stays 0x2.
INSTANTIATE_TEST_SUITE_P(Bytes, IoWindowBoundTest,
                         ::testing::Values(BoundWordCase{0x11, 0x0001, 0x11}, BoundWordCase{0x20, 0xFFFF, 0x2},
                                           BoundWordCase{0x20, 0x0000, 0x2}, BoundWordCase{0x01, 0x0002, 0x20},
                                           BoundWordCase{0xF0, 0x1234, 0xF}, BoundWordCase{0xF1, 0xFFFF, 0xFFFFF},
                                           BoundWordCase{0x00, 0x0000, 0x0}));

}  // namespace
