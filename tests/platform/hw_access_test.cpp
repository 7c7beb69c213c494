// Width dispatch, read-modify-write forms and PCI configuration through the
// ECAM window, observed in the simulated machine's ordered access log.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/error_stop.h"
#include "platform/hw_access.h"
#include "sim/platform.h"

namespace {

using sim::Access;
using sim::Machine;
using sim::Op;

// The tests call the hardware access helpers and compare the simulated machine's whole log, so an
// extra, missing, reordered or wrongly sized access fails them. The width dispatchers are run from
// one table crossed with valid and invalid codes; the read-modify-write and PCI helpers have tests
// of their own. Read values come either from answers scripted for an address or from the modelled
// PCI registers. The platform is reset before each test, so neither scripts nor log entries carry
// over.
class HwAccessTest : public ::testing::Test {
 protected:
  void SetUp() override { sim::ResetPlatform(); }
  Machine &machine = Machine::Get();
};

// --- width dispatch --------------------------------------------------------

enum class DispatchKind { PortRead, PortWrite, MemRead, MemWrite };

// One row ties a dispatcher to the access it makes and to the stop code it raises, so the same two
// test bodies serve all four functions.
struct DispatchOp {
  const char *name;
  DispatchKind kind;
  Op access;        // what a valid code makes
  uint64_t target;  // port or address
  UINT32 stopCode;  // what an invalid code shows
};

constexpr uint16_t DispatchPort = 0x2F9;  // odd: alignment is not required
constexpr uint64_t DispatchAddress = 0xFED40003;

constexpr DispatchOp DispatchOps[] = {
    {"IoPortReadByWidth", DispatchKind::PortRead, Op::PortRead, DispatchPort, 0x10133},
    {"IoPortWriteByWidth", DispatchKind::PortWrite, Op::PortWrite, DispatchPort, 0x10170},
    {"MemIoReadByWidth", DispatchKind::MemRead, Op::MmioRead, DispatchAddress, 0x10314},
    {"MemIoWriteByWidth", DispatchKind::MemWrite, Op::MmioWrite, DispatchAddress, 0x10355},
};

// The buffer is the destination for the read kinds and the source for the write kinds. Port
// targets are narrowed to 16 bits, which loses nothing for DispatchPort.
void Dispatch(const DispatchOp &op, AccessWidthCode code, void *buffer) {
  switch (op.kind) {
    case DispatchKind::PortRead:
      IoPortReadByWidth(code, static_cast<UINT16>(op.target), buffer);
      break;
    case DispatchKind::PortWrite:
      IoPortWriteByWidth(code, static_cast<UINT16>(op.target), buffer);
      break;
    case DispatchKind::MemRead:
      MemIoReadByWidth(code, op.target, buffer);
      break;
    case DispatchKind::MemWrite:
      MemIoWriteByWidth(code, op.target, buffer);
      break;
  }
}

bool IsRead(const DispatchOp &op) { return op.kind == DispatchKind::PortRead || op.kind == DispatchKind::MemRead; }

struct WidthCase {
  AccessWidthCode code;
  uint8_t bytes;
};

// Codes 1, 2 and 3 select 1 << (code - 1) bytes, and setting bit 7 changes nothing: 3 and 0x83
// both mean four bytes.
constexpr WidthCase ValidWidths[] = {{1, 1}, {2, 2}, {3, 4}, {0x81, 1}, {0x82, 2}, {0x83, 4}};

class ValidWidthTest : public HwAccessTest,
                       public ::testing::WithParamInterface<std::tuple<DispatchOp, WidthCase>> {};

TEST_P(ValidWidthTest, MakesOneAccessOfTheSelectedWidth) {
  const auto &[op, width] = GetParam();
  // Eight different bytes, none equal to Fill, so a misplaced or surplus byte shows up in the
  // comparison.
  constexpr uint64_t Answer = 0x8877665544332211ULL;
  constexpr uint8_t Fill = 0xCC;
  // For two bytes this is 0xFFFF. The 64-bit constant is needed for four bytes, where the shift is
  // 32; a width of eight would shift by 64, which is undefined.
  const uint64_t mask = (1ULL << (8 * width.bytes)) - 1;
  if (op.kind == DispatchKind::PortRead) {
    machine.ScriptReads(Op::PortRead, op.target, {Answer & mask});
  } else if (op.kind == DispatchKind::MemRead) {
    machine.ScriptReads(Op::MmioRead, op.target, {Answer & mask});
  }
  uint8_t buffer[8];
  if (IsRead(op)) {
    std::memset(buffer, Fill, sizeof buffer);
  } else {
    // Writes get all eight bytes, of which only the lowest ones may reach the target: on a
    // little-endian host a two-byte write sends 0x2211.
    std::memcpy(buffer, &Answer, sizeof buffer);
  }

  Dispatch(op, width.code, buffer);

  const Access expected{op.access, op.target, width.bytes, Answer & mask};
  EXPECT_EQ(machine.Log(), std::vector<Access>{expected});
  if (IsRead(op)) {
    // The value lands in the first bytes; the rest of the buffer is untouched.
    for (unsigned i = 0; i < sizeof buffer; ++i) {
      // After a two-byte read the buffer holds 11 22 and then six bytes of CC.
      EXPECT_EQ(buffer[i], i < width.bytes ? static_cast<uint8_t>(Answer >> (8 * i)) : Fill) << "byte " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AllOpsAndCodes, ValidWidthTest,
                         ::testing::Combine(::testing::ValuesIn(DispatchOps), ::testing::ValuesIn(ValidWidths)),
                         [](const auto &info) {
                           // The code is printed in decimal, so 0x81 appears as _code129.
                           return std::string(std::get<0>(info.param).name) + "_code" +
                                  std::to_string(std::get<1>(info.param).code);
                         });

// 0 and 4 lie just outside the valid codes, 0x80 and 0x84 just outside those with bit 7. 0x101,
// 0x181 and 0x80000001 have a valid low byte, so they catch a dispatcher that looks at only part
// of the code.
constexpr AccessWidthCode InvalidWidths[] = {0, 4, 0x80, 0x84, 0x7F, 0x101, 0x181, 0x8000'0001, 0xFFFF'FFFF};

class InvalidWidthTest : public HwAccessTest,
                         public ::testing::WithParamInterface<std::tuple<DispatchOp, AccessWidthCode>> {};

TEST_P(InvalidWidthTest, StopsWithTheOperationsCodeAndMakesNoAccess) {
  const auto &[op, code] = GetParam();
  // With an answer of zero the stop would stay in its display loop and the test would never end.
  machine.exitProbeAnswer = 1;  // the stop returns
  uint8_t buffer[8];
  std::memset(buffer, 0xCC, sizeof buffer);

  Dispatch(op, code, buffer);

  // The stop's own writes and its probe, and nothing after them.
  const std::vector<Access> expected{
      {Op::PortWrite, 0xE0, 2, 0xDEAD},
      {Op::PortWrite, 0x80, 4, op.stopCode},
      {Op::ExitProbe, 0xBACCD00B, 2, 1},
  };
  EXPECT_EQ(machine.Log(), expected);
  // Matters for the read kinds: a rejected code must leave the caller's buffer as it was.
  for (uint8_t byte : buffer) {
    EXPECT_EQ(byte, 0xCC);
  }
}

INSTANTIATE_TEST_SUITE_P(AllOpsAndCodes, InvalidWidthTest,
                         ::testing::Combine(::testing::ValuesIn(DispatchOps), ::testing::ValuesIn(InvalidWidths)),
                         [](const auto &info) {
                           return std::string(std::get<0>(info.param).name) + "_code" +
                                  std::to_string(std::get<1>(info.param));
                         });

// --- read-modify-write forms -------------------------------------------------

TEST_F(HwAccessTest, MemIoOr16AndAnd16ReadOnceAndWriteOnce) {
  constexpr uint64_t Address = 0xFEC00011;
  // The second answer is deliberately not the 0x0106 written before it, so the AND has to work on
  // a fresh read.
  machine.ScriptReads(Op::MmioRead, Address, {0x0102, 0xF0F3});
  EXPECT_EQ(MemIoOr16(Address, 0x0004), 0x0106);
  // 0xF0F3 & 0x0FF1 is 0x00F1; the result is the value written, not the one read.
  EXPECT_EQ(MemIoAnd16(Address, 0x0FF1), 0x00F1);
  const std::vector<Access> expected{
      {Op::MmioRead, Address, 2, 0x0102},
      {Op::MmioWrite, Address, 2, 0x0106},
      {Op::MmioRead, Address, 2, 0xF0F3},
      {Op::MmioWrite, Address, 2, 0x00F1},
  };
  EXPECT_EQ(machine.Log(), expected);
}

TEST_F(HwAccessTest, MsrOr64ReadsOnceAndWritesTheOr) {
  constexpr uint32_t Index = 0xC001100A;
  // Bits are set in both halves, so an OR carried out in 32 bits would lose bit 63 or bit 32.
  machine.SetMsr(Index, 0x8000'0000'0000'0001ULL);
  EXPECT_EQ(MsrOr64(Index, 0x0000'0001'0000'0100ULL), 0x8000'0001'0000'0101ULL);
  const std::vector<Access> expected{
      {Op::MsrRead, Index, 8, 0x8000'0000'0000'0001ULL},
      {Op::MsrWrite, Index, 8, 0x8000'0001'0000'0101ULL},
  };
  EXPECT_EQ(machine.Log(), expected);
  EXPECT_EQ(machine.Msr(Index), 0x8000'0001'0000'0101ULL);
}

// --- PCI configuration through the ECAM window ------------------------------

static_assert(PciCfgAddressOf(0, 0x18, 1, 0x204) == 0xC1204);
// All fields at their maximum fill 28 bits without overlap: 0xFF << 20, 0x1F << 15, 7 << 12 and
// 0xFFF.
static_assert(PciCfgAddressOf(0xFF, 0x1F, 7, 0xFFF) == 0x0FFFFFFF);
static_assert(EcamBaseAddress == 0xE0000000);

TEST_F(HwAccessTest, PciCfgReadsAreOneAccessAtEcamBasePlusAddress) {
  // One queue of answers serves the address whatever the width, so the order of the calls below
  // must match it.
  machine.ScriptReads(Op::MmioRead, 0xE00C1204, {0xAB, 0xABCD, 0x89ABCDEF});
  EXPECT_EQ(PciCfgRead8(0xC1204), 0xAB);
  EXPECT_EQ(PciCfgRead16(0xC1204), 0xABCD);
  EXPECT_EQ(PciCfgRead32(0xC1204), 0x89ABCDEFu);
  const std::vector<Access> expected{
      {Op::MmioRead, 0xE00C1204, 1, 0xAB},
      {Op::MmioRead, 0xE00C1204, 2, 0xABCD},
      {Op::MmioRead, 0xE00C1204, 4, 0x89ABCDEF},
  };
  EXPECT_EQ(machine.Log(), expected);
}

TEST_F(HwAccessTest, PciCfgReadsTheModelledRegister) {
  machine.Pci().AddFunction(0, 0x18, 1);
  machine.Pci().Set32(0xC1204, 0x11223344);
  EXPECT_EQ(PciCfgRead32(0xC1204), 0x11223344u);
  // Registers are little-endian: the byte at offset 1 of 0x11223344 is 0x33, and the word at
  // offset 2 is 0x1122.
  EXPECT_EQ(PciCfgRead8(0xC1205), 0x33);
  EXPECT_EQ(PciCfgRead16(0xC1206), 0x1122);
}

TEST_F(HwAccessTest, PciCfgWrite32WritesThroughAndReturnsTheValue) {
  machine.Pci().AddFunction(1, 2, 3);
  const PciCfgAddress address = PciCfgAddressOf(1, 2, 3, 0x18);
  EXPECT_EQ(PciCfgWrite32(address, 0x00020100), 0x00020100u);
  // The address works out as 0xE0113018. No read is logged, so the returned value does not come
  // from the register.
  EXPECT_EQ(machine.Log(), (std::vector<Access>{{Op::MmioWrite, EcamBaseAddress + address, 4, 0x00020100}}));
  EXPECT_EQ(machine.Pci().Get32(address), 0x00020100u);
}

TEST_F(HwAccessTest, PciCfgOr16AndAnd16AreOneReadAndOneWrite) {
  machine.Pci().AddFunction(0, 0x18, 1);
  machine.Pci().Set16(0xC1204, 0x0102);
  EXPECT_EQ(PciCfgOr16(0xC1204, 0x0004), 0x0106);
  EXPECT_EQ(machine.Pci().Get16(0xC1204), 0x0106);
  // Unlike the scripted MMIO test, this reads back what the OR stored: 0x0106 & 0xFFFB clears bit
  // 2 and restores 0x0102.
  EXPECT_EQ(PciCfgAnd16(0xC1204, 0xFFFB), 0x0102);
  EXPECT_EQ(machine.Pci().Get16(0xC1204), 0x0102);
  // Set16 and Get16 go straight to the model and leave no entries, so only the helpers' four
  // accesses appear.
  const std::vector<Access> expected{
      {Op::MmioRead, 0xE00C1204, 2, 0x0102},
      {Op::MmioWrite, 0xE00C1204, 2, 0x0106},
      {Op::MmioRead, 0xE00C1204, 2, 0x0106},
      {Op::MmioWrite, 0xE00C1204, 2, 0x0102},
  };
  EXPECT_EQ(machine.Log(), expected);
}

TEST_F(HwAccessTest, PciAddressIsNotTested) {
  // Beyond the window: the access still goes to base + address.
  PciCfgRead32(0x10000000);
  PciCfgRead8(0x0FFFFFFF);
  const std::vector<Access> log = machine.Log();
  // The entries are indexed below, so a wrong count has to end the test here.
  ASSERT_EQ(log.size(), 2u);
  // 0xE0000000 + 0x10000000, the first address past the window; the second read hits its last
  // byte, 0xEFFFFFFF.
  EXPECT_EQ(log[0].address, 0xF0000000u);
  EXPECT_EQ(log[0].width, 4);
  EXPECT_EQ(log[1].address, 0xEFFFFFFFu);
  EXPECT_EQ(log[1].width, 1);
}

}  // namespace
