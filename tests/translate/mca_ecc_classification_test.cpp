// The ECC symbol size read from the Data Fabric nodes, the multi-bit test at
// each size and the classification, with the exact hardware accesses.
#include <gtest/gtest.h>

#include <vector>

#include "sim/data_fabric_model.h"
#include "sim/platform.h"
#include "translate/mca_ecc_classification.h"

namespace {

using sim::Access;
using sim::DataFabricModel;
using sim::Machine;
using sim::Op;

// Base of the memory-mapped PCI configuration space: the bus is added at bit 20, the device at bit
// 15 and the function at bit 12.
constexpr uint64_t Ecam = 0xE0000000;

// What one walk over the nodes must do: the count, then per node visited its
// bus register, the SMN index write and the data read.
std::vector<Access> NodeWalk(const std::vector<uint32_t> &values, size_t visited) {
  std::vector<Access> log;
  // The count is read as one byte, hence the mask. Offset 0xC1204 is bus 0, device 0x18, function
  // 1, register 0x204.
  log.push_back({Op::MmioRead, Ecam + 0xC1204, 1, values.size() & 0xFF});
  // visited may not exceed values.size(), as values[n] is read for each node walked.
  for (size_t n = 0; n < visited; ++n) {
    const uint8_t bus = DataFabricModel::NodeBus(static_cast<unsigned>(n));
    // Node n is device 0x18 + n on bus 0: for node 1 the offset is (0x19 << 15) + 0x84 = 0xC8084.
    log.push_back({Op::MmioRead, Ecam + (((0x18 + n) << 15) + 0x84), 1, bus});
    // The index write must come before the data read, since register 0xBC returns the SMN register
    // last selected through 0xB8 on that bus.
    log.push_back({Op::MmioWrite, Ecam + ((uint64_t{bus} << 20) + 0xB8), 4, 0x5014C});
    log.push_back({Op::MmioRead, Ecam + ((uint64_t{bus} << 20) + 0xBC), 4, values[n]});
  }
  return log;
}

class EccHardwareTest : public ::testing::Test {
 protected:
  void SetUp() override { sim::ResetPlatform(); }
  void Nodes(std::vector<uint32_t> values) {
    // The copy must be taken before the move below, which leaves the parameter without a
    // dependable value. Tests later build the expected walk from this copy.
    nodes = values;
    DataFabricModel::Install(std::move(values));
    // Drops whatever was logged before, so that the log a test compares holds just the accesses of
    // the call under test.
    machine.ClearLog();
  }
  Machine &machine = Machine::Get();
  std::vector<uint32_t> nodes;
};

// Bus 0x20 belongs to the second node, so the value read is 0x400 and not the first node's 0x480.
// The registers lie at (0x20 << 20) + 0xB8 and + 0xBC.
TEST_F(EccHardwareTest, SmnReadWritesTheIndexThenReadsTheData) {
  Nodes({0x480, 0x400});
  UINT32 value = 0;
  SmnRead32(0x20, 0x5014C, &value);
  EXPECT_EQ(value, 0x400u);
  // value still holds 0x400 here, so the zero expected next proves that the output is overwritten.
  SmnRead32(0x20, 0x12345, &value);
  EXPECT_EQ(value, 0u);  // no such SMN register in the model
  EXPECT_EQ(machine.Log(), (std::vector<Access>{{Op::MmioWrite, Ecam + 0x20000B8, 4, 0x5014C},
                                                 {Op::MmioRead, Ecam + 0x20000BC, 4, 0x400},
                                                 {Op::MmioWrite, Ecam + 0x20000B8, 4, 0x12345},
                                                 {Op::MmioRead, Ecam + 0x20000BC, 4, 0}}));
}

struct SymbolSizeCase {
  const char *name;
  std::vector<uint32_t> nodes;
  // The two expected sizes differ only where the VariantF17M3 form reports 16; the VariantDefault
  // form reports 8 in those rows.
  UINT32 f17m3;
  UINT32 byDefault;
  // Nodes the walk touches before it stops, at most 8 even when more are installed.
  size_t visited;
};

class EccSymbolSizeTest : public EccHardwareTest, public ::testing::WithParamInterface<SymbolSizeCase> {};

// The whole log is compared and not just the size returned, so reading one node too many fails
// even if the answer is right. Both forms must make the same accesses.
TEST_P(EccSymbolSizeTest, BothFormsWalkTheNodesUntilOneDecides) {
  const SymbolSizeCase &c = GetParam();
  Nodes(c.nodes);
  EXPECT_EQ(VariantF17M3::GetEccSymbolSize(), c.f17m3);
  EXPECT_EQ(machine.Log(), NodeWalk(c.nodes, c.visited));
  machine.ClearLog();
  EXPECT_EQ(VariantDefault::GetEccSymbolSize(), c.byDefault);
  EXPECT_EQ(machine.Log(), NodeWalk(c.nodes, c.visited));
  EXPECT_EQ(machine.Log().size(), 1 + 3 * c.visited);
}

// A list of count equal values with the last one replaced, used to put the interesting node at a
// chosen position. count must be at least 1, because back() of an empty vector is undefined.
std::vector<uint32_t> Repeat(size_t count, uint32_t value, uint32_t last) {
  std::vector<uint32_t> v(count, value);
  v.back() = last;
  return v;
}

// In these rows a value with 0x400 set ends the walk. Without 0x80 it means size 4, whatever 0x200
// says. With 0x80 it means 8, or 16 in the VariantF17M3 form if 0x200 was set in this node or one
// before it. {0x200, 0x480} thus gives 16 and 8, while {0x480, 0x200} stops at the first node and
// gives 8 twice. If no node decides, the result is 8, or 16 in the VariantF17M3 form once 0x200
// was seen.
INSTANTIATE_TEST_SUITE_P(
    Nodes, EccSymbolSizeTest,
    ::testing::Values(SymbolSizeCase{"NoNodes", {}, 8, 8, 0},
                      SymbolSizeCase{"X8", {0x480}, 8, 8, 1},
                      SymbolSizeCase{"X4", {0x400}, 4, 4, 1},
                      SymbolSizeCase{"X16", {0x680}, 16, 8, 1},
                      SymbolSizeCase{"X16BitButX4", {0x600}, 4, 4, 1},
                      SymbolSizeCase{"X16SeenBeforeX8", {0x200, 0x480}, 16, 8, 2},
                      SymbolSizeCase{"X16SeenBeforeX4", {0x200, 0x400}, 4, 4, 2},
                      SymbolSizeCase{"ZeroOnlySkips", {0, 0x400}, 4, 4, 2},
                      SymbolSizeCase{"FirstDeciderEnds", {0x480, 0x400, 0x600}, 8, 8, 1},
                      SymbolSizeCase{"NoDecider", {0x080}, 8, 8, 1},
                      SymbolSizeCase{"NoDeciderX16Seen", {0x080, 0x200, 0}, 16, 8, 3},
                      SymbolSizeCase{"X16AfterDeciderIgnored", {0x480, 0x200}, 8, 8, 1},
                      SymbolSizeCase{"EightNodesLastDecides", Repeat(8, 0, 0x400), 4, 4, 8},
                      // Nodes beyond device 0x1F are not walked: the ninth never decides.
                      SymbolSizeCase{"NinthNodeNotWalked", Repeat(9, 0, 0x400), 8, 8, 8},
                      SymbolSizeCase{"CountOf255", Repeat(255, 0x080, 0x400), 8, 8, 8},
                      SymbolSizeCase{"X16OnNinthNotSeen", Repeat(9, 0x080, 0x680), 8, 8, 8}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(EccHardwareTest, NothingIsCachedBetweenWalks) {
  Nodes({0x480});
  EXPECT_EQ(VariantDefault::GetEccSymbolSize(), 8u);
  Nodes({0x400});
  EXPECT_EQ(VariantDefault::GetEccSymbolSize(), 4u);
  EXPECT_EQ(VariantF17M3::GetEccSymbolSize(), 4u);
  // Two walks of four accesses since the last Nodes call, which cleared the log.
  EXPECT_EQ(machine.Log().size(), 8u);
  // A value that changes between two reads of the same register is seen.
  machine.ScriptReads(Op::MmioRead, Ecam + 0xBC, {0x680, 0x400});
  machine.ClearLog();
  EXPECT_EQ(VariantF17M3::GetEccSymbolSize(), 16u);
  EXPECT_EQ(VariantF17M3::GetEccSymbolSize(), 4u);
  EXPECT_EQ(machine.Log().size(), 8u);
}

TEST_F(EccHardwareTest, NodeRegistersStayWithinDevices18To1F) {
  // Forty nodes that never decide make the walk go as far as it can. Device numbers have five
  // bits, so a ninth node at 0x18 + 8 = 0x20 would run over into the bus field.
  Nodes(std::vector<uint32_t>(40, 0));
  EXPECT_EQ(VariantF17M3::GetEccSymbolSize(), 8u);
  size_t busReads = 0;
  for (const Access &a : machine.Log()) {
    // Picks out the bus register reads: they are one byte wide, as is the count read excluded by
    // its address, while the SMN data reads are four bytes wide.
    if (a.op == Op::MmioRead && a.width == 1 && a.address != Ecam + 0xC1204) {
      ++busReads;
      const uint64_t cfg = a.address - Ecam;
      // Bits 27:20 of a configuration offset are the bus, bits 19:15 the device and bits 11:0 the
      // register.
      EXPECT_EQ(cfg >> 20, 0u);
      EXPECT_GE((cfg >> 15) & 0x1F, 0x18u);
      EXPECT_EQ(cfg & 0xFFF, 0x84u);
    }
  }
  EXPECT_EQ(busReads, 8u);
}

// --- IsMultiBitEcc -----------------------------------------------------------

enum class Form { Default, F17M3 };

struct MultiBitCase {
  Form form;
  uint32_t node;  // the one node's ECC control value, choosing the size
  UINT8 symbol;
  UINT32 syndrome;
  // 1 unless exactly one counted syndrome bit is set: no bit inside the symbol's mask also counts
  // as multi-bit. Symbols without a mask give 0.
  UINT8 multiBit;
};

class IsMultiBitEccTest : public EccHardwareTest, public ::testing::WithParamInterface<MultiBitCase> {};

// One node is enough here, as all the node values used decide at once. What varies is which
// syndrome bits the symbol selects.
TEST_P(IsMultiBitEccTest, CountsTheSyndromeBitsOfTheSymbol) {
  const MultiBitCase &c = GetParam();
  Nodes({c.node});
  const UINT8 result = c.form == Form::Default ? VariantDefault::IsMultiBitEcc(c.symbol, c.syndrome)
                                               : VariantF17M3::IsMultiBitEcc(c.symbol, c.syndrome);
  EXPECT_EQ(result, c.multiBit) << "symbol " << unsigned(c.symbol) << " syndrome " << std::hex << c.syndrome;
  // The size is read first, also where the symbol then decides alone.
  EXPECT_EQ(machine.Log(), NodeWalk(nodes, 1));
}

constexpr uint32_t Size4 = 0x400, Size8 = 0x480, Size16 = 0x680;

// Size-8 and size-4 rules, the same in both forms.
std::vector<MultiBitCase> SharedRules(Form f) {
  // At size 8, symbol 4 counts the low byte: 0x10 is one bit, 0x11 two, and 0x1000 none, which is
  // multi-bit. Symbols 8, 14 and 0x12 count bits 15:8 instead, and 15 has no mask, so even 0xFFFF
  // is single-bit. At size 4 the low nibble counts for every symbol listed: 0x80000001 has one bit
  // there, 0xF0 none.
  return {
      {f, Size8, 4, 0x10, 0},         {f, Size8, 4, 0x11, 1},         {f, Size8, 4, 0x1000, 1},
      {f, Size8, 0, 0x80, 0},         {f, Size8, 7, 0x01, 0},         {f, Size8, 0x11, 0x01, 0},
      {f, Size8, 0x11, 0x100, 1},     {f, Size8, 8, 0x0100, 0},       {f, Size8, 14, 0x8000, 0},
      {f, Size8, 14, 0x0080, 1},      {f, Size8, 0x12, 0x0300, 1},    {f, Size8, 0x12, 0x0200, 0},
      {f, Size8, 15, 0xFFFF, 0},      {f, Size8, 16, 0x3, 0},         {f, Size8, 0x3E, 0x0, 0},
      {f, Size4, 0, 0x8, 0},          {f, Size4, 40, 0xC, 1},         {f, Size4, 2, 0x10, 1},
      {f, Size4, 0x11, 0x80000001, 0}, {f, Size4, 62, 0xF0, 1},
  };
}

std::vector<MultiBitCase> AllMultiBitCases() {
  std::vector<MultiBitCase> all = SharedRules(Form::Default);
  const auto f17m3 = SharedRules(Form::F17M3);
  all.insert(all.end(), f17m3.begin(), f17m3.end());
  const Form d = Form::Default, f = Form::F17M3;
  // At size 16, symbol 15 counts the low half and 16 the high half, so syndrome 0x00010000 is
  // multi-bit for one and single-bit for the other. Symbol 22 counts fewer bits than a half: 0x2
  // is single-bit but 0x100 lies outside its mask.
  const std::vector<MultiBitCase> more = {
      // Size 16 exists only in the VariantF17M3 form.
      {f, Size16, 18, 0x00010000, 0}, {f, Size16, 18, 0x00030000, 1}, {f, Size16, 2, 0x00008000, 0},
      {f, Size16, 22, 0x2, 0},        {f, Size16, 22, 0x100, 1},      {f, Size16, 15, 0x00010000, 1},
      {f, Size16, 16, 0x00010000, 0}, {f, Size16, 0x1F, 0x1, 0},      {f, Size16, 0x20, 0x80000000, 0},
      {f, Size16, 20, 0x0000FFFF, 1}, {f, Size16, 21, 0x4, 0},        {f, Size16, 0, 0x00000000, 1},
      // The same node value is size 8 for the VariantDefault form.
      {d, Size16, 18, 0x00010000, 1}, {d, Size16, 2, 0x00008000, 1},  {d, Size16, 2, 0x01, 0},
  };
  all.insert(all.end(), more.begin(), more.end());
  return all;
}

INSTANTIATE_TEST_SUITE_P(Masks, IsMultiBitEccTest, ::testing::ValuesIn(AllMultiBitCases()));

// --- ClassifyEccError ----------------------------------------------------------

struct ClassifyCase {
  const char *name;
  Form form;
  std::vector<uint32_t> nodes;
  UINT64 synd;
  EccErrorClass expected;
  // False where the syndrome type is not 2 or the length is 0: the class is then settled before
  // the symbol size is needed.
  bool readsHardware;
};

class ClassifyEccErrorTest : public EccHardwareTest, public ::testing::WithParamInterface<ClassifyCase> {};

// An empty log in the other branch shows that type and length are tested before the hardware is
// touched.
TEST_P(ClassifyEccErrorTest, ClassifiesFromSymbolSyndromeAndSize) {
  const ClassifyCase &c = GetParam();
  Nodes(c.nodes);
  const EccErrorClass result =
      c.form == Form::Default ? VariantDefault::ClassifyEccError(c.synd) : VariantF17M3::ClassifyEccError(c.synd);
  EXPECT_EQ(result, c.expected);
  if (c.readsHardware) {
    EXPECT_EQ(machine.Log(), NodeWalk(c.nodes, 1));
  } else {
    EXPECT_TRUE(machine.Log().empty());
  }
}

// Packs the fields as the classifier unpacks them: syndrome in bits 63:32, type from bit 24,
// length in bits 23:18, information in bits 17:0. Synd(3, 2, 1, 0x300) is 0x0000000302040300.
// Nothing is masked, so a length above 0x3F or information above 0x3FFFF would spill into the next
// field.
constexpr UINT64 Synd(UINT32 syndrome, UINT8 type, UINT8 length, UINT32 info) {
  return (UINT64{syndrome} << 32) | (UINT64{type} << 24) | (UINT64{length} << 18) | info;
}

// The symbol comes from information bits 13:9 with bit 8 dropped, so 0x300 is symbol 2 and 0x2F00
// is 0x2E. Type 6 shares a set bit with type 2 and must still be rejected, so the whole field is
// compared. The last row puts its one bit at bit 31, which is lost if the syndrome is cut short.
INSTANTIATE_TEST_SUITE_P(
    Syndromes, ClassifyEccErrorTest,
    ::testing::Values(
        ClassifyCase{"Type1", Form::Default, {Size8}, Synd(1, 1, 1, 0x300), EccClassNone, false},
        ClassifyCase{"Type1F17M3", Form::F17M3, {Size8}, Synd(1, 1, 1, 0x300), EccClassNone, false},
        ClassifyCase{"Type2Length0", Form::Default, {Size8}, Synd(1, 2, 0, 0x300), EccClassNone, false},
        ClassifyCase{"Type2Length0F17M3", Form::F17M3, {Size8}, Synd(1, 2, 0, 0x300), EccClassNone, false},
        ClassifyCase{"Type6", Form::F17M3, {Size8}, Synd(1, 6, 1, 0), EccClassNone, false},
        ClassifyCase{"Syndrome3Size8", Form::Default, {Size8}, 0x0000000302040300, EccClassMultiBit, true},
        ClassifyCase{"Syndrome3Size4", Form::Default, {Size4}, 0x0000000302040300, EccClassMultiBit, true},
        ClassifyCase{"Syndrome1Size8", Form::Default, {Size8}, 0x0000000102040300, EccClassSingleBit, true},
        ClassifyCase{"Syndrome1Size16", Form::F17M3, {Size16}, 0x0000000102040300, EccClassSingleBit, true},
        ClassifyCase{"LengthBit23Only", Form::Default, {Size4}, Synd(0x8, 2, 0x20, 0), EccClassSingleBit, true},
        ClassifyCase{"LongestLength", Form::F17M3, {Size4}, Synd(0x8, 2, 0x3F, 0), EccClassSingleBit, true},
        // Info 0x2F00: symbol 0x2E, outside the size-8 table: single-bit at once.
        ClassifyCase{"Symbol2ESize8", Form::Default, {Size8}, Synd(0x3, 2, 1, 0x2F00), EccClassSingleBit, true},
        ClassifyCase{"Symbol2ESize4", Form::Default, {Size4}, Synd(0x3, 2, 1, 0x2F00), EccClassMultiBit, true},
        ClassifyCase{"Symbol2ESize16", Form::F17M3, {Size16}, Synd(0x1, 2, 1, 0x2F00), EccClassSingleBit, true},
        // Bit 8 of the information is not part of the symbol: 0x2100 is
        // symbol 0x20, whose size-16 mask is the high half.
        ClassifyCase{"Symbol20Size16", Form::F17M3, {Size16}, Synd(0x00010000, 2, 1, 0x2100), EccClassSingleBit,
                     true},
        // Bits 17:14 are not either: 0x3C100 is symbol 0, low byte at size 8.
        ClassifyCase{"HighInfoBitsIgnored", Form::Default, {Size8}, Synd(0x0100, 2, 1, 0x3C100), EccClassMultiBit,
                     true},
        ClassifyCase{"AllSyndromeBits", Form::F17M3, {Size16}, Synd(0x80000000, 2, 1, 0x1000), EccClassSingleBit,
                     true}),
    [](const auto &info) { return std::string(info.param.name); });

// These codes are the first descriptor byte of a DRAM ECC error. 0x03 is also what the builder
// tests expect when the syndrome cannot be used.
TEST(EccClassEventTypes, ParitySingleAndMultiBit) {
  EXPECT_EQ(SmbiosEventTypeOfEccClass(EccClassNone), 0x03);
  EXPECT_EQ(SmbiosEventTypeOfEccClass(EccClassSingleBit), 0x01);
  EXPECT_EQ(SmbiosEventTypeOfEccClass(EccClassMultiBit), 0x02);
}

}  // namespace
