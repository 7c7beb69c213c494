// TscFrequencyHz from the P-state MSRs, and the tick counts of the busy-wait.
#include <gtest/gtest.h>

#include <vector>

#include "platform/delay.h"
#include "sim/platform.h"

namespace {

using sim::Access;
using sim::Machine;
using sim::Op;

// Checks the frequency calculation and the busy-wait by their results and by the exact sequence of
// simulated accesses. A delay first reads the P-state status MSR and the definition it selects,
// turns the frequency into ticks, then polls the time-stamp counter until it has passed the end.
// Each test therefore sets the MSRs, the counter or both before the call, on a freshly reset
// platform.
constexpr uint32_t PStateStatusMsr = 0xC0010063;
constexpr uint32_t PStateDefinitionMsr0 = 0xC0010064;

class DelayTest : public ::testing::Test {
 protected:
  void SetUp() override { sim::ResetPlatform(); }
  Machine &machine = Machine::Get();
};

struct FrequencyCase {
  const char *name;
  uint64_t status;      // P-state status MSR
  uint64_t definition;  // the definition MSR it selects
  uint32_t definitionMsr;
  uint64_t hz;
};

// The frequency is 200 MHz times bits 0-7 of the definition, divided by bits 8-13: 0x0888 gives
// 200 MHz * 136 / 8 = 3.4 GHz. The low three status bits pick the MSR, so a status ending in 9
// selects number 1, 0xC0010065. LargestIds, 200 MHz * 255 / 63, shows that the fraction is
// dropped.
constexpr FrequencyCase FrequencyCases[] = {
    {"Fid88Did8", 0, 0x0888, 0xC0010064, 3400000000ULL},
    {"PState2", 2, 0x0888, 0xC0010066, 3400000000ULL},
    {"PState7", 7, 0x0414, 0xC001006B, 1000000000ULL},
    {"StatusHighBitsIgnored", 0xFFFFFFFFFFFFFFF9ULL, 0x0A64, 0xC0010065, 2000000000ULL},
    {"DivisorZeroIsOne", 0, 0x0020, 0xC0010064, 6400000000ULL},
    {"FrequencyZero", 0, 0x0800, 0xC0010064, 0},
    {"DefinitionBitsAbove13Ignored", 0, 0xFFFFFFFFFFFFC888ULL, 0xC0010064, 3400000000ULL},
    {"HighHalfIgnored", 1, 0x0000000100000201ULL, 0xC0010065, 100000000ULL},
    {"LargestIds", 3, 0x3FFF, 0xC0010067, 809523809ULL},
};

class FrequencyTest : public DelayTest, public ::testing::WithParamInterface<FrequencyCase> {};

TEST_P(FrequencyTest, ReadsStatusThenTheSelectedDefinition) {
  const FrequencyCase &c = GetParam();
  machine.SetMsr(PStateStatusMsr, c.status);
  // Every other definition answers a different frequency.
  for (uint32_t n = 0; n < 8; ++n) {
    machine.SetMsr(PStateDefinitionMsr0 + n, 0x0101);
  }
  // Must follow the loop, which would otherwise overwrite it with 0x0101, or 200 MHz, a result
  // that none of the cases expects.
  machine.SetMsr(c.definitionMsr, c.definition);

  EXPECT_EQ(TscFrequencyHz(), c.hz);
  const std::vector<Access> expected{
      {Op::MsrRead, PStateStatusMsr, 8, c.status},
      {Op::MsrRead, c.definitionMsr, 8, c.definition},
  };
  EXPECT_EQ(machine.Log(), expected);
}

INSTANTIATE_TEST_SUITE_P(PStates, FrequencyTest, ::testing::ValuesIn(FrequencyCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(DelayTest, FrequencyIsNotCached) {
  machine.SetMsr(PStateStatusMsr, 0);
  machine.SetMsr(PStateDefinitionMsr0, 0x0888);
  machine.SetMsr(PStateDefinitionMsr0 + 1, 0x0A64);
  EXPECT_EQ(TscFrequencyHz(), 3400000000ULL);
  machine.SetMsr(PStateStatusMsr, 1);
  EXPECT_EQ(TscFrequencyHz(), 2000000000ULL);
  // Two reads per call, status and definition, so the second call went back to both MSRs.
  EXPECT_EQ(machine.CountOf(Op::MsrRead), 4u);
}

// A counter that starts at `start` and advances `step` per read ends a wait of
// `ticks` at the first read past start + ticks: floor(ticks / step) + 1 reads
// after the first, with a PAUSE between readings.
struct WaitCase {
  const char *name;
  uint64_t definition;  // P-state 0
  uint64_t microseconds;
  uint64_t start;
  uint64_t step;
  uint64_t ticks;
};

// Definition 0x0001 has divisor 0, taken as 1, hence 200 MHz and 200 ticks per microsecond.
// FractionalMicrosecondTicks needs the multiplication before the division: 3174603 / 1000000 cut
// to 3 first would give 21 ticks, not 22.
constexpr WaitCase WaitCases[] = {
    {"OneMicrosecondAt200MHz", 0x0001, 1, 0, 1, 200},
    {"ZeroMicroseconds", 0x0888, 0, 1000, 1, 0},
    {"FrequencyZero", 0x0800, 2500000, 5, 1, 0},
    {"FractionalMicrosecondTicks", 0x3F01, 7, 0, 1, 22},  // 3174603 Hz * 7 / 1e6 = 22.2
    {"DisplayStepAt3_4GHz", 0x0888, 2500000, 0x100000000ULL, 1000000000ULL, 8500000000ULL},
    {"StepDividesTicks", 0x0001, 5, 0, 250, 1000},
    {"StepLargerThanWait", 0x0888, 1, 0, 1000000, 3400},
};

class MicroDelayTest : public DelayTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(MicroDelayTest, WaitsPastTheTickCountWithPauses) {
  const WaitCase &c = GetParam();
  machine.SetMsr(PStateStatusMsr, 0);
  machine.SetMsr(PStateDefinitionMsr0, c.definition);
  machine.SetTsc(c.start, c.step);

  EXPECT_EQ(MicroDelay(c.microseconds), c.microseconds);

  // StepDividesTicks gives 1000 / 250 + 1 = 5, since the fourth reading only equals the end. The
  // step must not be 0.
  const uint64_t readsAfterStart = c.ticks / c.step + 1;
  const std::vector<Access> log = machine.Log();
  // Two MSR reads, the starting reading, the later readings and one PAUSE fewer than those: 2 + 1
  // + 5 + 4 = 12 for StepDividesTicks. A wrong size stops the test here, before the indexing below
  // could run past the log.
  ASSERT_EQ(log.size(), 2 + 1 + readsAfterStart + (readsAfterStart - 1));
  EXPECT_EQ(log[0].op, Op::MsrRead);
  EXPECT_EQ(log[1].op, Op::MsrRead);
  EXPECT_EQ(log[2], (Access{Op::TscRead, 0, 8, c.start}));
  // Reading, PAUSE, reading, ..., and the last reading is past the end.
  for (uint64_t k = 1; k <= readsAfterStart; ++k) {
    // Readings sit at 3, 5, 7 and so on, with the pauses between them at 4, 6 and so on.
    const size_t at = 3 + 2 * (k - 1);
    EXPECT_EQ(log[at], (Access{Op::TscRead, 0, 8, c.start + k * c.step})) << k;
    if (k < readsAfterStart) {
      EXPECT_EQ(log[at + 1].op, Op::Pause) << k;
      EXPECT_LE(log[at].value, c.start + c.ticks);
    } else {
      EXPECT_GT(log[at].value, c.start + c.ticks);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Waits, MicroDelayTest, ::testing::ValuesIn(WaitCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(DelayTest, TscWaitTicksEndsOnlyPastTheEnd) {
  // end = 110: the reading equal to the end does not end the wait.
  machine.SetTsc(100, 5);
  // Takes ticks directly, so the log starts with the counter and holds no MSR reads.
  TscWaitTicks(10);
  const std::vector<Access> expected{
      {Op::TscRead, 0, 8, 100}, {Op::TscRead, 0, 8, 105}, {Op::Pause, 0, 0, 0},
      {Op::TscRead, 0, 8, 110}, {Op::Pause, 0, 0, 0},     {Op::TscRead, 0, 8, 115},
  };
  EXPECT_EQ(machine.Log(), expected);
}

}  // namespace
