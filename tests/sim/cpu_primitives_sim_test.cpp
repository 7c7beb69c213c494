// The simulated machine behind the host instance of the processor
// primitives: a register written through a primitive reads back what was
// written, one logged access per read.
#include <gtest/gtest.h>

#include <vector>

#include "platform/cpu_primitives.h"
#include "sim/platform.h"

namespace {

TEST(CpuPrimitivesSimTest, RegistersReadBackWhatWasWritten) {
  sim::ResetPlatform();
  sim::Machine &machine = sim::Machine::Get();
  MsrWrite64(0xC0010064, 0x8000000000000888ULL);
  Cr4Write(0x00000000000406E0ULL);
  Dr2Write(0xFFFFFFFF00001234ULL);
  Dr7Write(0x0000000000000401ULL);
  machine.ClearLog();
  EXPECT_EQ(Cr4Read(), 0x00000000000406E0ULL);
  EXPECT_EQ(Dr2Read(), 0xFFFFFFFF00001234ULL);
  EXPECT_EQ(Dr7Read(), 0x0000000000000401ULL);
  EXPECT_EQ(MsrRead64(0xC0010064), 0x8000000000000888ULL);
  EXPECT_EQ(machine.Log(), (std::vector<sim::Access>{{sim::Op::Cr4Read, 0, 8, 0x00000000000406E0ULL},
                                                     {sim::Op::Dr2Read, 0, 8, 0xFFFFFFFF00001234ULL},
                                                     {sim::Op::Dr7Read, 0, 8, 0x0000000000000401ULL},
                                                     {sim::Op::MsrRead, 0xC0010064, 8, 0x8000000000000888ULL}}));
}

}  // namespace
