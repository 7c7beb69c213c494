// The simulated Data Fabric that the ECC classification tests and elogsim's
// --ecc-nodes run on: what its registers answer through the ECAM window.
#include <gtest/gtest.h>

#include "platform/hw_access.h"
#include "sim/data_fabric_model.h"
#include "sim/platform.h"

namespace {

using sim::DataFabricModel;

class DataFabricModelTest : public ::testing::Test {
 protected:
  void SetUp() override { sim::ResetPlatform(); }
};

TEST_F(DataFabricModelTest, CountBusesAndEccControlPerNode) {
  DataFabricModel::Install({0x480, 0x400, 0x680});
  EXPECT_EQ(PciCfgRead8(0xC1204), 3);
  const uint8_t buses[3] = {0x00, 0x20, 0x40};
  const uint32_t values[3] = {0x480, 0x400, 0x680};
  for (unsigned n = 0; n < 3; ++n) {
    EXPECT_EQ(PciCfgRead8(((0x18 + n) << 15) + 0x84), buses[n]);
    const uint64_t base = uint64_t{buses[n]} << 20;
    EXPECT_EQ(PciCfgWrite32(base + 0xB8, 0x5014C), 0x5014Cu);
    EXPECT_EQ(PciCfgRead32(base + 0xB8), 0x5014Cu);  // the latched index
    EXPECT_EQ(PciCfgRead32(base + 0xBC), values[n]);
    EXPECT_EQ(PciCfgRead32(base + 0xBC), values[n]);  // reads do not move the index
    PciCfgWrite32(base + 0xB8, 0x50150);
    EXPECT_EQ(PciCfgRead32(base + 0xBC), 0u);  // other SMN registers read 0
  }
  // A fourth node does not exist.
  EXPECT_EQ(PciCfgRead8((0x1Bu << 15) + 0x84), 0xFF);
}

TEST_F(DataFabricModelTest, NoNodesAndCountsBeyondTheNodeDevices) {
  DataFabricModel::Install({});
  EXPECT_EQ(PciCfgRead8(0xC1204), 0);
  EXPECT_EQ(PciCfgRead8((0x18u << 15) + 0x84), 0xFF);

  sim::ResetPlatform();
  DataFabricModel::Install(std::vector<uint32_t>(300, 0x400));
  EXPECT_EQ(PciCfgRead8(0xC1204), 0xFF);  // an 8-bit register
  EXPECT_EQ(PciCfgRead8((0x1Fu << 15) + 0x84), 0xE0);
  // Node 8 would be device 0x20, that is bus 1 device 0: nothing is there.
  EXPECT_EQ(PciCfgRead8((0x20u << 15) + 0x84), 0xFF);
}

TEST_F(DataFabricModelTest, MachineResetRemovesIt) {
  DataFabricModel::Install({0x480});
  sim::ResetPlatform();
  EXPECT_EQ(PciCfgRead8(0xC1204), 0xFF);
  EXPECT_EQ(PciCfgRead32(0xBC), 0xFFFFFFFFu);
}

}  // namespace
