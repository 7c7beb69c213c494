// What the driver relies on from the processor primitives, whichever
// instance is linked, checked on the host's: every write returns the value
// written and makes one access of its width, and CPUID stores only through
// the pointers it is given.
#include <gtest/gtest.h>

#include <vector>

#include "platform/cpu_primitives.h"
#include "sim/platform.h"

namespace {

using sim::Access;
using sim::Machine;
using sim::Op;

// Runs processor primitives against the simulated machine and checks both what they return and
// what they leave in its access log. The fixture resets the platform before each test, because the
// log is compared whole or by exact size and a leftover entry would fail it. The CPUID tests build
// on the same fixture: they load an answer for one leaf, then query it once per combination of
// pointers.
class CpuPrimitivesTest : public ::testing::Test {
 protected:
  void SetUp() override { sim::ResetPlatform(); }
  Machine &machine = Machine::Get();
};

TEST_F(CpuPrimitivesTest, WritesReturnTheValueWritten) {
  EXPECT_EQ(IoPortWrite8(0x80, 0xA5), 0xA5);
  EXPECT_EQ(IoPortWrite16(0xE1, 0xBEEF), 0xBEEF);
  EXPECT_EQ(IoPortWrite32(0xCF9, 0x12345678u), 0x12345678u);
  EXPECT_EQ(MemIoWrite8(0xFED00001, 0x5A), 0x5A);
  EXPECT_EQ(MemIoWrite16(0xFED00003, 0xCAFE), 0xCAFE);
  EXPECT_EQ(MemIoWrite32(0xFED00005, 0x89ABCDEFu), 0x89ABCDEFu);
  // Bits are set in both 32-bit halves, so a write that dropped either half would return a
  // different value.
  EXPECT_EQ(MsrWrite64(0xC0010064, 0x8000000000000888ULL), 0x8000000000000888ULL);
  EXPECT_EQ(Cr4Write(0x00000000000406E0ULL), 0x00000000000406E0ULL);
  EXPECT_EQ(Dr2Write(0xFFFFFFFF00001234ULL), 0xFFFFFFFF00001234ULL);
  EXPECT_EQ(Dr7Write(0x0000000000000401ULL), 0x0000000000000401ULL);

  // Entries are operation, address, width in bytes and value, in call order; registers without an
  // address log 0. The 2- and 4-byte accesses use odd addresses, so one split into smaller pieces
  // would add entries.
  const std::vector<Access> expected{
      {Op::PortWrite, 0x80, 1, 0xA5},
      {Op::PortWrite, 0xE1, 2, 0xBEEF},
      {Op::PortWrite, 0xCF9, 4, 0x12345678},
      {Op::MmioWrite, 0xFED00001, 1, 0x5A},
      {Op::MmioWrite, 0xFED00003, 2, 0xCAFE},
      {Op::MmioWrite, 0xFED00005, 4, 0x89ABCDEF},
      {Op::MsrWrite, 0xC0010064, 8, 0x8000000000000888ULL},
      {Op::Cr4Write, 0, 8, 0x00000000000406E0ULL},
      {Op::Dr2Write, 0, 8, 0xFFFFFFFF00001234ULL},
      {Op::Dr7Write, 0, 8, 0x0000000000000401ULL},
  };
  EXPECT_EQ(machine.Log(), expected);
}

struct CpuidCase {
  const char *name;
  bool eax, ebx, ecx, edx;  // which pointers are given
};

constexpr CpuidCase CpuidCases[] = {
    {"All", true, true, true, true},         {"None", false, false, false, false},
    {"EaxEbxOnly", true, true, false, false}, {"EbxOnly", false, true, false, false},
    {"EcxEdxOnly", false, false, true, true},
};

class CpuidQueryTest : public CpuPrimitivesTest, public ::testing::WithParamInterface<CpuidCase> {};

TEST_P(CpuidQueryTest, StoresOnlyThroughTheGivenPointers) {
  const CpuidCase &c = GetParam();
  machine.SetCpuid(0x80000001, 0x00830F10, 0x40000000, 0x75C237FF, 0x2FD3FBFF);
  // Differs from all four loaded answers, so a variable that was stored to can't pass for an
  // untouched one.
  constexpr UINT32 Untouched = 0xCCCCCCCC;
  UINT32 eax = Untouched, ebx = Untouched, ecx = Untouched, edx = Untouched;

  CpuidQuery(0x80000001, c.eax ? &eax : nullptr, c.ebx ? &ebx : nullptr, c.ecx ? &ecx : nullptr,
             c.edx ? &edx : nullptr);

  // For EbxOnly, ebx becomes 0x40000000 and the other three keep 0xCCCCCCCC.
  EXPECT_EQ(eax, c.eax ? 0x00830F10u : Untouched);
  EXPECT_EQ(ebx, c.ebx ? 0x40000000u : Untouched);
  EXPECT_EQ(ecx, c.ecx ? 0x75C237FFu : Untouched);
  EXPECT_EQ(edx, c.edx ? 0x2FD3FBFFu : Untouched);
  // One CPUID of the leaf, whatever was asked for.
  ASSERT_EQ(machine.Log().size(), 1u);
  EXPECT_EQ(machine.Log()[0].op, Op::Cpuid);
  EXPECT_EQ(machine.Log()[0].address, 0x80000001u);
}

INSTANTIATE_TEST_SUITE_P(Pointers, CpuidQueryTest, ::testing::ValuesIn(CpuidCases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
