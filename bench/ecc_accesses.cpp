/*
 * Loads the driver anew for each node layout, reports one bank that needs an ECC classification,
 * and compares the logged hardware accesses with a predicted sequence. The prediction is one read
 * of the node count plus three accesses per visited node.
 */
#include "bench/ecc_accesses.h"

#include <sstream>

#include "bench/bench_platform.h"
#include "bench/report_cases.h"
#include "base/record_variant.h"
#include "sim/data_fabric_model.h"
#include "sim/machine.h"

namespace bench {

namespace {

using sim::DataFabricModel;

// The first node with bit 10 set decides the size; without one, every node is visited.
const std::vector<std::vector<uint32_t>> Layouts = {
    {},
    {0x480},
    {0x400},
    {0x680},
    {0x600},
    {0x200, 0x480},
    {0x000, 0x400},
    {0x080},
    {0x080, 0x200, 0x000, 0x480, 0x400},
    {0x080, 0x280, 0x000, 0x200, 0x080, 0x280, 0x000, 0x200},
};

// Counts up to and including the first node with bit 10 (0x400) set: {0x200, 0x480} gives 2, while
// the last layout has no such node and gives all 8.
unsigned NodesVisited(const std::vector<uint32_t> &nodes) {
  for (unsigned n = 0; n < nodes.size(); ++n) {
    if ((nodes[n] & 0x400) != 0) return n + 1;
  }
  return static_cast<unsigned>(nodes.size());
}

// The comparison covers order, width and value. For {0x480} it expects four accesses: the count
// read as 1, the bus read, the index write and the data read as 0x480.
std::vector<sim::Access> ExpectedAccesses(const std::vector<uint32_t> &nodes, unsigned visited) {
  const uint64_t ecam = sim::Machine::EcamBase;
  std::vector<sim::Access> expected = {
      {sim::Op::MmioRead, ecam + DataFabricModel::NodeCountRegister, 1, nodes.size()}};
  for (unsigned n = 0; n < visited; ++n) {
    const uint8_t bus = DataFabricModel::NodeBus(n);
    expected.push_back({sim::Op::MmioRead, ecam + DataFabricModel::NodeBusAddress(n), 1, bus});
    expected.push_back(
        {sim::Op::MmioWrite, ecam + DataFabricModel::SmnIndexAddress(bus), 4, DataFabricModel::EccControlSmnAddress});
    // Comes after the index write, which selects the register that the data address then shows.
    expected.push_back({sim::Op::MmioRead, ecam + DataFabricModel::SmnDataAddress(bus), 4, nodes[n]});
  }
  return expected;
}

// A DRAM ECC bank with a usable syndrome (type 2, length 1, symbol 2,
// syndrome 3): its descriptor builder classifies it, nothing else reads
// hardware. Both records are sent, and the VariantF17M3 SEL builder prints
// its memory-controller line.
ReportCase ClassifiedBank(UINT8 variant) {
  constexpr uint64_t Val = 1ull << 63;
  constexpr uint64_t Synd = 0x0000000302040300;
  ReportCase c{};
  c.name = "DRAM ECC with a usable syndrome";
  c.entry = Entry::Mca;
  if (variant == RecordVariantF17M3) {
    c.bank = {0, Val, 0, 0x0000009600150F00, Synd};
    c.lines = 1;
  } else {
    c.bank = {15, Val, 0, 0, Synd};
  }
  c.oddBank = {};
  c.descriptors = 1;
  c.sels = 1;
  return c;
}

}  // namespace

std::vector<EccLayoutResult> MeasureEccAccesses(UINT8 variant) {
  std::vector<EccLayoutResult> results;
  const ReportCase c = ClassifiedBank(variant);
  for (const std::vector<uint32_t> &nodes : Layouts) {
    EccLayoutResult r{nodes, NodesVisited(nodes), 0, 0, {}};
    // Must agree with the length of ExpectedAccesses: 4 visited nodes give 1 + 3 * 4 = 13.
    r.expected = 1 + 3 * size_t{r.visited};
    const ErrorLogProtocol *protocol = LoadDriverFor(variant, &r.problem);
    if (protocol == nullptr) {
      results.push_back(r);
      continue;
    }
    // Has to follow LoadDriverFor, which resets the platform.
    DataFabricModel::Install(nodes);
    ReportInputs inputs;
    FillInputs(c, variant, inputs);
    sim::Machine &machine = sim::Machine::Get();
    // Drops the accesses made while loading, so that the log holds those of the report alone.
    machine.ClearLog();
    r.problem = CheckCase(*protocol, c, inputs);
    const std::vector<sim::Access> log = machine.IoLog();
    r.measured = log.size();
    // Skipped when CheckCase already found a problem, so that the first reason is not overwritten.
    if (r.problem.empty() && log != ExpectedAccesses(nodes, r.visited)) {
      std::ostringstream out;
      out << "access sequence differs:";
      for (const sim::Access &a : log) out << " [" << a << "]";
      r.problem = out.str();
    }
    results.push_back(r);
  }
  return results;
}

}  // namespace bench
