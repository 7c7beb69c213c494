// The PCI configuration model behaves as hardware where the driver depends
// on it: BAR type and size bits, absent functions, a bridge's bus-number and
// window registers. Each case writes through the ECAM path (masked, as the
// driver's accesses are) and reads back what a real function would show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/pci_config_space.h"

namespace {

using sim::PciConfigSpace;
using Kind = PciConfigSpace::BarKind;

// Each test builds its own configuration space, adds an endpoint or a bridge, writes a register
// and checks what reads back. Write goes through the model's read-only masks, while the Set calls
// place a value directly, as reset or firmware would leave it. Tables cover the BAR and bridge
// registers; separate tests cover absent functions, the header type and how the ways of adding a
// function interact.
constexpr uint64_t Endpoint = PciConfigSpace::FunctionAddress(1, 2, 3);
constexpr uint64_t Bridge = PciConfigSpace::FunctionAddress(0, 5, 0);

// A BAR layout, the value written to it and the value that the type bits and size mask should
// leave.
struct BarCase {
  const char *name;
  PciConfigSpace::Bar bar;
  uint32_t written;
  uint32_t readBack;
};

class PciBarTest : public ::testing::TestWithParam<BarCase> {};

TEST_P(PciBarTest, TypeBitsAndBitsBelowTheSizeAreReadOnly) {
  const BarCase &c = GetParam();
  PciConfigSpace pci;
  pci.AddEndpoint(1, 2, 3, {c.bar});
  // BARs are four bytes apart from offset 0x10, so index 3 is at 0x1C.
  const uint64_t at = Endpoint + 0x10 + 4 * c.bar.index;
  pci.Write(at, 4, c.written);
  EXPECT_EQ(pci.Read(at, 4), c.readBack);
}

// A BAR reads back as the written value with the bits below its size cleared and the type bits put
// in. For the 32-byte I/O BAR, 0x3F8 & 0xFFFFFFE0 is 0x3E0, and I/O bit 0 makes it 0x3E1. In
// memory BARs bit 3 marks prefetchable and the value 4 a 64-bit BAR.
INSTANTIATE_TEST_SUITE_P(
    Bars, PciBarTest,
    ::testing::Values(
        // Sizing: all ones read back as the size mask with the type bits.
        BarCase{"IoSizing", {0, Kind::Io, 8}, 0xFFFFFFFF, 0xFFFFFFF9},
        BarCase{"IoAddress", {1, Kind::Io, 8}, 0x000002F8, 0x000002F9},
        BarCase{"IoTypeBitCannotBeCleared", {1, Kind::Io, 8}, 0x00000000, 0x00000001},
        BarCase{"IoAddressBelowTheSizeIsDropped", {2, Kind::Io, 32}, 0x000003F8, 0x000003E1},
        BarCase{"MemorySizing", {0, Kind::Memory32, 0x1000}, 0xFFFFFFFF, 0xFFFFF000},
        BarCase{"MemoryPrefetchableSizing", {0, Kind::Memory32, 0x100000, true}, 0xFFFFFFFF, 0xFFF00008},
        BarCase{"MemoryTypeBitsCannotBeSet", {3, Kind::Memory32, 16}, 0xFEB0000F, 0xFEB00000},
        BarCase{"Memory64LowHalfSizing", {4, Kind::Memory64, 0x4000}, 0xFFFFFFFF, 0xFFFFC004}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PciConfigSpaceTest, Memory64UpperHalfHoldsTheHighAddress) {
  PciConfigSpace pci;
  pci.AddEndpoint(1, 2, 3, {{0, Kind::Memory64, 0x4000}});
  // BAR 0 takes two registers, and 0x14 is its upper half. With a size below 4 GiB every bit there
  // is an address bit, so all ones read back unchanged.
  pci.Write(Endpoint + 0x14, 4, 0xFFFFFFFF);
  EXPECT_EQ(pci.Read(Endpoint + 0x14, 4), 0xFFFFFFFFu);
  pci.Write(Endpoint + 0x14, 4, 0x00000012);
  EXPECT_EQ(pci.Read(Endpoint + 0x14, 4), 0x00000012u);
}

TEST(PciConfigSpaceTest, UnimplementedBarsReadZeroAndIgnoreWrites) {
  PciConfigSpace pci;
  pci.AddEndpoint(1, 2, 3, {{1, Kind::Io, 8}});
  // 0x14 is missing from the list because it is BAR 1, the one implemented.
  for (uint32_t bar : {0x10u, 0x18u, 0x1Cu, 0x20u, 0x24u}) {
    pci.Write(Endpoint + bar, 4, 0xFFFFFFFF);
    EXPECT_EQ(pci.Read(Endpoint + bar, 4), 0u) << bar;
  }
}

TEST(PciConfigSpaceTest, AbsentFunctionReadsAllOnesAndDropsWrites) {
  PciConfigSpace pci;
  for (unsigned width : {1u, 2u, 4u}) {
    pci.Write(Endpoint + 0x10, width, 0x12345678);
    // Four bytes are treated apart because shifting a 32-bit one by 32 is undefined; widths 1 and
    // 2 give 0xFF and 0xFFFF.
    EXPECT_EQ(pci.Read(Endpoint + 0x10, width), width == 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1) << width;
  }
  EXPECT_FALSE(pci.Present(Endpoint));
  pci.AddEndpoint(1, 2, 3, {});
  // A removed function must behave like one that was never added, including dropping the write
  // below.
  pci.Remove(1, 2, 3);
  pci.Write(Endpoint + 0x04, 2, 0x0007);
  EXPECT_EQ(pci.Read(Endpoint + 0x04, 2), 0xFFFFu);
}

TEST(PciConfigSpaceTest, HeaderTypeIsReadOnly) {
  PciConfigSpace pci;
  pci.AddEndpoint(1, 2, 3, {});
  pci.AddBridge(0, 5, 0);
  // This one write covers 0x0C to 0x0F, so the model must protect the header type at 0x0E byte by
  // byte and still store the cache line size.
  pci.Write(Endpoint + 0x0C, 4, 0xFFFFFFFF);
  pci.Write(Bridge + 0x0E, 1, 0x00);
  EXPECT_EQ(pci.Read(Endpoint + 0x0E, 1), 0x00u);
  EXPECT_EQ(pci.Read(Bridge + 0x0E, 1), 0x01u);
  EXPECT_EQ(pci.Read(Endpoint + 0x0C, 1), 0xFFu);  // cache line size: plain storage
}

// The io32 flag chooses a bridge with 32-bit I/O decoding, which changes the result for the I/O
// registers.
struct BridgeCase {
  const char *name;
  bool io32;
  uint32_t reg;
  unsigned width;
  uint64_t written;
  uint64_t readBack;
};

class PciBridgeTest : public ::testing::TestWithParam<BridgeCase> {};

TEST_P(PciBridgeTest, RegistersAsOnARealBridge) {
  const BridgeCase &c = GetParam();
  PciConfigSpace pci;
  pci.AddBridge(0, 5, 0, c.io32);
  pci.Write(Bridge + c.reg, c.width, c.written);
  EXPECT_EQ(pci.Read(Bridge + c.reg, c.width), c.readBack);
}

// The low four bits of each I/O base and limit byte report the decoding: 0 for 16-bit, 1 for
// 32-bit, so 0x2030 reads back as 0x2131. Memory base and limit drop the low four bits of each
// half: 0xFEFFFE0F becomes 0xFEF0FE00. In the prefetchable pair those bits read 1, for 64-bit
// addressing.
INSTANTIATE_TEST_SUITE_P(
    Registers, PciBridgeTest,
    ::testing::Values(
        BridgeCase{"BusNumbers", false, 0x18, 4, 0x00050201, 0x00050201},
        BridgeCase{"IoBaseAndLimit16Bit", false, 0x1C, 2, 0xFFFF, 0xF0F0},
        BridgeCase{"IoBaseAndLimit32Bit", true, 0x1C, 2, 0x2030, 0x2131},
        BridgeCase{"IoUpperAbsentWith16BitDecoding", false, 0x30, 4, 0xFFFFFFFF, 0},
        BridgeCase{"IoUpperWith32BitDecoding", true, 0x30, 4, 0x00020001, 0x00020001},
        BridgeCase{"MemoryBaseAndLimitKeepBits3To0Clear", false, 0x20, 4, 0xFEFFFE0F, 0xFEF0FE00},
        BridgeCase{"Prefetchable64Bit", false, 0x24, 4, 0xFFFFFFFF, 0xFFF1FFF1},
        BridgeCase{"PrefetchableUpper", false, 0x28, 4, 0x00000001, 0x00000001},
        BridgeCase{"BarsNotImplemented", false, 0x10, 4, 0xFFFFFFFF, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PciConfigSpaceTest, BackDoorHoldsWhatResetOrFirmwareLeft) {
  PciConfigSpace pci;
  pci.AddEndpoint(1, 2, 3, {{0, Kind::Io, 8}});
  pci.Set32(Endpoint + 0x10, 0x00002001);
  EXPECT_EQ(pci.Read(Endpoint + 0x10, 4), 0x2001u);
  // A register set on an absent function makes it present as plain storage.
  pci.Set8(Bridge + 0x19, 3);
  EXPECT_TRUE(pci.Present(Bridge));
  // Plain storage keeps the full value, whereas a function added as a bridge reads zero here.
  pci.Write(Bridge + 0x10, 4, 0x12345678);
  EXPECT_EQ(pci.Read(Bridge + 0x10, 4), 0x12345678u);
}

TEST(PciConfigSpaceTest, AddFunctionKeepsAPresentFunction) {
  PciConfigSpace pci;
  pci.AddBridge(0, 5, 0);
  pci.Set8(Bridge + 0x19, 4);
  pci.AddFunction(0, 5, 0);
  EXPECT_EQ(pci.Read(Bridge + 0x19, 1), 4u);
  // Shows that the bridge's masks survived as well as its data: plain storage would return 0xFFFF.
  pci.Write(Bridge + 0x20, 2, 0xFFFF);
  EXPECT_EQ(pci.Read(Bridge + 0x20, 2), 0xFFF0u);
}

}  // namespace
