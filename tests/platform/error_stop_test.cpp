// ErrorStop: the marker and code writes, the single exit probe, and the
// display loop, observed until a simulated port write ends it.
#include <gtest/gtest.h>

#include <vector>

#include "platform/error_stop.h"
#include "sim/platform.h"

namespace {

using sim::Access;
using sim::Machine;
using sim::Op;

// These tests run the fatal stop on the simulated machine and compare the ordered access log with
// the exact sequence expected. A nonzero answer to the exit probe makes the stop return; with an
// answer of zero it goes on to cycle display values, so the fixture installs an access hook that
// throws once enough POST-code writes have been made. The log outlives the throw and is examined
// afterwards. The assertion here ties the file to a build whose settings enable the stop.
static_assert(ErrorStopEnabled == TRUE);

constexpr uint32_t PStateStatusMsr = 0xC0010063;
constexpr uint32_t PStateDefinitionMsr0 = 0xC0010064;
// The fixture puts 0x0888 in the definition register: 0x88 is 136, and 136 * 200 MHz / 8 gives
// 3400 MHz.
constexpr uint64_t Hz = 3400000000ULL;              // fid 0x88, did 8
constexpr uint64_t DisplayStepTicks = 8500000000ULL;  // 2.5 s at 3.4 GHz
// Much coarser than a real counter, so that a 2.5 s wait takes only a few reads: 8.5 steps, hence
// nine reads after the start value.
constexpr uint64_t TscStep = 1000000000ULL;

constexpr UINT32 StopCodes[] = {0x10133, 0x10170, 0x10314, 0x10355, 0x70177, 0x70180, 0x70268};

class ErrorStopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::ResetPlatform();
    machine.SetMsr(PStateStatusMsr, 0);
    machine.SetMsr(PStateDefinitionMsr0, 0x0888);
    machine.SetTsc(0x1000, TscStep);
  }

  // Lets the display loop run until the given number of writes to the
  // POST-code port has been made, then ends it.
  void EndAfterPostCodeWrites(size_t writes) {
    // Zero keeps the stop from returning, so the display loop is entered and only the hook can end
    // it.
    machine.exitProbeAnswer = 0;
    postCodeWrites_ = 0;
    // The hook outlives this call, so the limit is captured by value and the count is kept in the
    // fixture.
    machine.SetAccessHook([this, writes](const Access &a) {
      // The write that reaches the limit is already in the log when the hook throws, so tests
      // count it among the expected values.
      if (a.op == Op::PortWrite && a.address == 0x80 && ++postCodeWrites_ >= writes) {
        throw sim::MachineStopped{"display observed"};
      }
    });
  }

  std::vector<uint64_t> PostCodeValues() const {
    std::vector<uint64_t> values;
    for (const Access &a : machine.LogOf(Op::PortWrite)) {
      if (a.address == 0x80) {
        EXPECT_EQ(a.width, 4);
        values.push_back(a.value);
      }
    }
    return values;
  }

  Machine &machine = Machine::Get();

 private:
  size_t postCodeWrites_ = 0;
};

TEST_F(ErrorStopTest, ReturningProbeLeavesOnlyMarkerAndCode) {
  for (UINT32 code : StopCodes) {
    machine.ClearLog();
    machine.exitProbeAnswer = 0x8001;
    // The result is TRUE and not the probe's own 0x8001.
    EXPECT_EQ(ErrorStop(code), TRUE);
    const std::vector<Access> expected{
        {Op::PortWrite, 0xE0, 2, 0xDEAD},
        {Op::PortWrite, 0x80, 4, code},
        {Op::ExitProbe, 0xBACCD00B, 2, 0x8001},
    };
    EXPECT_EQ(machine.Log(), expected) << std::hex << code;
  }
}

TEST_F(ErrorStopTest, DisplayReturnsOnlyWhenTheProbeAnswers) {
  machine.exitProbeAnswer = 1;
  ErrorStopDisplay(0x70268);
  // The three entries are marker, code and probe; no display value and no delay follow.
  EXPECT_EQ(machine.Log().size(), 3u);
  EXPECT_EQ(machine.CountOf(Op::TscRead), 0u);
}

TEST_F(ErrorStopTest, DisplayCyclesTheSixValuesOf0x70177) {
  // Each value is a four-byte window over the ring 00 00 DE AD 00 07 01 77, moved on by one byte.
  // The windows 07017700 and 01770000 are left out before the cycle restarts.
  constexpr uint64_t Cycle[] = {0x770000DE, 0x0000DEAD, 0x00DEAD00, 0xDEAD0007, 0xAD000701, 0x00070177};
  // One write of the code before the probe, then three passes of six values.
  EndAfterPostCodeWrites(1 + 3 * 6);
  EXPECT_THROW(ErrorStop(0x70177), sim::MachineStopped);

  std::vector<uint64_t> expected{0x00070177};
  for (int pass = 0; pass < 3; ++pass) {
    expected.insert(expected.end(), std::begin(Cycle), std::end(Cycle));
  }
  EXPECT_EQ(PostCodeValues(), expected);
  // The marker once, first; the probe once, before any display value.
  const std::vector<Access> &log = machine.Log();
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[0], (Access{Op::PortWrite, 0xE0, 2, 0xDEAD}));
  EXPECT_EQ(log[1], (Access{Op::PortWrite, 0x80, 4, 0x70177}));
  EXPECT_EQ(log[2], (Access{Op::ExitProbe, 0xBACCD00B, 2, 0}));
  EXPECT_EQ(machine.CountOf(Op::ExitProbe), 1u);
  size_t markerWrites = 0;
  for (const Access &a : machine.LogOf(Op::PortWrite)) {
    markerWrites += a.address == 0xE0;
  }
  EXPECT_EQ(markerWrites, 1u);
}

TEST_F(ErrorStopTest, DisplayValuesFollowTheRotationForAnyCode) {
  constexpr UINT32 Codes[] = {0, 0xFFFFFFFF, 0x12345678, 0x10133, 0x80000001};
  for (UINT32 k : Codes) {
    // Run again by hand so that each code starts from a fresh machine and log.
    SetUp();
    EndAfterPostCodeWrites(1 + 2 * 6);
    EXPECT_THROW(ErrorStopDisplay(k), sim::MachineStopped);
    // For 0x12345678 this gives 780000DE, 0000DEAD, 00DEAD12, DEAD1234, AD123456 and 12345678.
    const uint64_t cycle[] = {((k & 0xFFu) << 24) | 0xDE, 0x0000DEAD,   0x00DEAD00u | (k >> 24),
                              0xDEAD0000u | (k >> 16),    0xAD000000u | (k >> 8), k};
    std::vector<uint64_t> expected{k};
    for (int pass = 0; pass < 2; ++pass) {
      expected.insert(expected.end(), std::begin(cycle), std::end(cycle));
    }
    EXPECT_EQ(PostCodeValues(), expected) << std::hex << k;
  }
}

TEST_F(ErrorStopTest, EachDisplayValueIsHeldForTwoAndAHalfSeconds) {
  // The eighth write is needed only to close the interval after the sixth display value.
  EndAfterPostCodeWrites(1 + 6 + 1);
  EXPECT_THROW(ErrorStop(0x70177), sim::MachineStopped);

  // After each display write: one 2.5 s delay, freshly calibrated.
  const std::vector<Access> &log = machine.Log();
  std::vector<size_t> writes;
  for (size_t i = 0; i < log.size(); ++i) {
    if (log[i].op == Op::PortWrite && log[i].address == 0x80) {
      writes.push_back(i);
    }
  }
  ASSERT_EQ(writes.size(), 8u);
  const uint64_t readsAfterStart = DisplayStepTicks / TscStep + 1;
  // Starts at 1 because the first write is the code itself, which is followed by the probe and not
  // by a delay.
  for (size_t w = 1; w + 1 < writes.size(); ++w) {
    const std::vector<Access> between(log.begin() + writes[w] + 1, log.begin() + writes[w + 1]);
    // Two MSR reads, the start value, nine later counter reads and eight further entries make 20.
    ASSERT_EQ(between.size(), 2 + 1 + readsAfterStart + (readsAfterStart - 1)) << w;
    EXPECT_EQ(between[0], (Access{Op::MsrRead, PStateStatusMsr, 8, 0}));
    EXPECT_EQ(between[1], (Access{Op::MsrRead, PStateDefinitionMsr0, 8, 0x0888}));
    const uint64_t start = between[2].value;
    const uint64_t last = between.back().value;
    EXPECT_EQ(between.back().op, Op::TscRead);
    EXPECT_GT(last, start + DisplayStepTicks);
    // With the check above, this says the loop stopped at the first read past the deadline: 9
    // steps after the start, where 8 steps were still short of 8.5.
    EXPECT_LE(last - TscStep, start + DisplayStepTicks);
    EXPECT_EQ(DisplayStepTicks, Hz / 1000000 * 2500000);
  }
}

}  // namespace
