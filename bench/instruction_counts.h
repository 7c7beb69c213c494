// Instructions per entry call, counted by valgrind's callgrind. The benchmark
// runs itself under callgrind with collection switched on only inside the
// ErrorLogProtocol entries, DriverEntry and the logger notification
// (--toggle-collect), so that neither its own loop nor its set-up is counted;
// the loggers and the debug-print protocol that the driver calls return at
// once and are counted as part of the call. The simulated boot services and
// processor primitives are the simulator's share, not the driver's:
// collection is switched off inside them (and on again inside the
// notification the boot services dispatch). Each case is
// called once to check its path and once more to warm it (the first debug
// print looks its protocol up), the counters are zeroed, the case is called a
// fixed number of times and the counters are dumped under its name.
#pragma once

#include <map>
#include <string>

namespace bench {

inline constexpr const char *CallgrindChildFlag = "--callgrind-child";

// Runs inside callgrind: every report case of both variants, then every
// start-up case. Returns the exit code:
// 0, or 1 when a case's path was not the expected one (reported on stderr).
int RunCallgrindChild(unsigned calls);

struct InstructionCount {
  unsigned long long perCall;  // rounded up
  bool uniform;                // every measured call cost the same
};

enum class CaseGroup : unsigned { Report, Startup };

// A report case: (Report, variant, index in ReportCases(variant)); a start-up
// case: (Startup, its variant, index in StartupCases()).
struct CaseId {
  CaseGroup group;
  unsigned variant;
  unsigned index;
  auto operator<=>(const CaseId &) const = default;
};

using InstructionCounts = std::map<CaseId, InstructionCount>;

// Runs this program (self) under callgrind in child mode and collects the
// counts. False with the reason in *problem when the run or a check failed.
// With keepDir, the dumps (with instruction-level data, for callgrind_annotate)
// are written there and kept; otherwise they go to a temporary directory.
bool CountInstructions(const std::string &self, unsigned calls, const std::string &keepDir,
                       InstructionCounts *counts, std::string *problem);

}  // namespace bench
