// The Data Fabric of the simulated machine as the ECC classification sees it:
// the node count register, one bus-number register per node device, and on
// each node's bus the SMN index/data pair, which latches the index written to
// 0xB8 and answers reads of 0xBC from that bus's table of SMN registers.
// Everything lives in the machine's PCI configuration model, so a machine
// reset removes it.
#pragma once

#include <cstdint>
#include <vector>

namespace sim {

class DataFabricModel {
 public:
  // bus 0, device 0x18, function 1, register 0x204: 8 bits, the node count
  static constexpr uint64_t NodeCountRegister = 0xC1204;
  // register 0x84 of function 0 of node device 0x18 + n: the node's bus
  static constexpr uint32_t NodeBusRegister = 0x84;
  static constexpr uint32_t FirstNodeDevice = 0x18;
  // Devices 0x18 to 0x1F: nodes from 8 upwards are counted but have no device.
  static constexpr unsigned NodeDevices = 8;
  static constexpr uint32_t SmnIndexRegister = 0xB8;
  static constexpr uint32_t SmnDataRegister = 0xBC;
  // ECC control register of memory controller 0, in SMN space
  static constexpr uint32_t EccControlSmnAddress = 0x5014C;

  // The bus number that node n reports (node 0 on bus 0, then 0x20 apart).
  static constexpr uint8_t NodeBus(unsigned node) { return static_cast<uint8_t>(node * 0x20); }
  // PciCfgAddress of the node's bus-number register.
  static constexpr uint64_t NodeBusAddress(unsigned node) {
    return (uint64_t{FirstNodeDevice + node} << 15) + NodeBusRegister;
  }
  static constexpr uint64_t SmnIndexAddress(uint8_t bus) { return (uint64_t{bus} << 20) + SmnIndexRegister; }
  static constexpr uint64_t SmnDataAddress(uint8_t bus) { return (uint64_t{bus} << 20) + SmnDataRegister; }

  // One node per value (the count register reads their number, at most 255),
  // each answering the value for its ECC control register; other SMN
  // addresses read 0. An empty list gives a machine with zero nodes.
  static void Install(std::vector<uint32_t> eccControlPerNode);
};

}  // namespace sim
