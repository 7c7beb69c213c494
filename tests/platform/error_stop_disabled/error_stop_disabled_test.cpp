// ErrorStop built with ErrorStopEnabled FALSE: it returns TRUE at once and
// touches no port, so a fatal condition falls straight to its caller's path.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/error_stop.h"
#include "platform/hw_access.h"
#include "sim/platform.h"

namespace {

using sim::Machine;

static_assert(ErrorStopEnabled == FALSE);

class ErrorStopDisabledTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::ResetPlatform();
    machine.exitProbeAnswer = 1;  // an enabled stop would show its writes and return
  }
  Machine &machine = Machine::Get();
};

TEST_F(ErrorStopDisabledTest, ReturnsTrueWithoutAnyAccess) {
  constexpr UINT32 Codes[] = {0x10133, 0x10170, 0x10314, 0x10355, 0x70177, 0x70180, 0x70268};
  for (UINT32 code : Codes) {
    EXPECT_EQ(ErrorStop(code), TRUE);
  }
  EXPECT_TRUE(machine.Log().empty());
}

TEST_F(ErrorStopDisabledTest, InvalidWidthMakesNoAccessAtAll) {
  UINT32 buffer = 0xCCCCCCCC;
  IoPortReadByWidth(4, 0x3F8, &buffer);
  IoPortWriteByWidth(0, 0x3F8, &buffer);
  MemIoReadByWidth(0x84, 0xFED00000, &buffer);
  MemIoWriteByWidth(0x80, 0xFED00000, &buffer);
  EXPECT_EQ(buffer, 0xCCCCCCCCu);
  EXPECT_TRUE(machine.Log().empty());
}

}  // namespace
