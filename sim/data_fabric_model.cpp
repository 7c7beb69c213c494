/*
 * Builds the whole model in one call: Install stores the fixed register values in the machine's
 * PCI space and hooks each node's index and data registers, and from then on the hooks alone
 * answer SMN traffic.
 */
#include "sim/data_fabric_model.h"

#include <algorithm>
#include <map>
#include <memory>

#include "sim/machine.h"

namespace sim {

namespace {
// One bus's SMN index/data pair and the registers behind it.
struct SmnPair {
  uint32_t index = 0;
  std::map<uint32_t, uint32_t> registers;
};
}  // namespace

void DataFabricModel::Install(std::vector<uint32_t> eccControlPerNode) {
  PciConfigSpace &pci = Machine::Get().Pci();
  // The count register has 8 bits, so without the limit 256 nodes would read as 0.
  const size_t count = std::min<size_t>(eccControlPerNode.size(), 0xFF);
  pci.Set8(NodeCountRegister, static_cast<uint8_t>(count));
  const size_t devices = std::min<size_t>(count, NodeDevices);
  for (size_t node = 0; node < devices; ++node) {
    const uint8_t bus = NodeBus(static_cast<unsigned>(node));
    pci.Set8(NodeBusAddress(static_cast<unsigned>(node)), bus);

    // The three hooks share ownership of the pair, which keeps it alive after this loop pass.
    auto pair = std::make_shared<SmnPair>();
    pair->registers[EccControlSmnAddress] = eccControlPerNode[node];
    pci.AddFunction(bus, 0, 0);
    pci.SetWriteHook(SmnIndexAddress(bus), [pair](unsigned, uint64_t value) {
      pair->index = static_cast<uint32_t>(value);
    });
    pci.SetReadHook(SmnIndexAddress(bus), [pair](unsigned) -> uint64_t { return pair->index; });
    pci.SetReadHook(SmnDataAddress(bus), [pair](unsigned) -> uint64_t {
      // A lookup with find leaves the table unchanged when the index is unknown.
      auto it = pair->registers.find(pair->index);
      return it == pair->registers.end() ? 0 : it->second;
    });
  }
}

}  // namespace sim
