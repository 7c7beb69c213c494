// The footprint and cost benchmark of the driver: prints one line per budget
// figure and variant, "FIGURE: MEASURED (budget BUDGET) ok" or "... over",
// and exits non-zero when any figure is over its budget or could not be
// measured (the EDK2-built image's row, a reference, aside). See
// bench/README.md and scripts/bench.
//
//   errorlog_bench [--image ErrorLogDxe.efi] [--edk2-image ErrorLogDxe.efi] [--stack-usage DIR]... [--calls N]
//                  [--keep-dumps DIR] [--verbose]
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_platform.h"
#include "bench/ecc_accesses.h"
#include "bench/firmware_figures.h"
#include "bench/instruction_counts.h"
#include "bench/report_cases.h"
#include "bench/startup_cases.h"
#include "base/record_variant.h"
#include "sim/firmware.h"

namespace {

using namespace bench;

constexpr unsigned long long EntryBudget = 200;
constexpr unsigned long long McaBudgetF17M3 = 1000;
constexpr unsigned long long McaBudgetDefault = 2500;
// What size optimisation across the driver's files (-Oz -flto and the link's
// code generation settings), a 32-byte file alignment, read-only data merged
// into the code section, zero state in .bss, the DOS stub blanked and dropping
// unreferenced code reach (bench/README.md, "Why these budgets"), with the debug
// directory naming the PDB: 8,160 bytes, 4,797 compressed, each rounded up
// as before (to the KiB, to 64 bytes).
constexpr long long ImageBudget = 8 * 1024;
constexpr long long CompressedImageBudget = 4800;
// The section alignment has to equal this value; a larger alignment fails ImageRow as well.
constexpr unsigned PageSize = 4096;
// Limits the largest single frame, not the sum along a call chain.
constexpr unsigned long long StackFrameBudget = 256;
// Unchecked calls made after the checked one of each case, so a case counts as four reports.
constexpr unsigned PoolRepeats = 3;

struct Options {
  std::string image;
  std::string edk2Image;  // the same sources built by an EDK2 platform build
  std::vector<std::string> stackUsageDirs;
  unsigned calls = 100;
  std::string keepDumps;
  bool verbose = false;
};

// Raised by Row and by Problem, so one defect may count twice. Only zero or non-zero matters, for
// the exit code of main.
int failures = 0;

// Prints a figure whose verdict the caller has already reached: the strings are never compared, so
// ok must be worked out from the same numbers they show.
void Row(const std::string &figure, const std::string &measured, const std::string &budget, bool ok) {
  std::cout << figure << ": " << measured << " (budget " << budget << ") " << (ok ? "ok" : "over") << "\n";
  if (!ok) ++failures;
}

// Goes to stderr, which keeps stdout to the rows and the verbose details, and makes the run fail
// even if each row is within its budget.
void Problem(const std::string &text) {
  std::cerr << "bench: " << text << "\n";
  ++failures;
}

void Detail(const Options &options, const std::string &text) {
  if (options.verbose) std::cout << "  " << text << "\n";
}

// Puts a blank before each value but the first: {1, 4, 7} becomes "1 4 7", and an empty list an
// empty string.
std::string Join(const std::vector<size_t> &values) {
  std::string out;
  for (size_t v : values) out += (out.empty() ? "" : " ") + std::to_string(v);
  return out;
}

// Every case once with the peers checking, outside callgrind, counting the
// pool allocations the firmware sees while the entries run.
void CheckPathsAndPool(UINT8 variant) {
  const std::string name = VariantName(variant);
  std::string problem;
  const ErrorLogProtocol *protocol = LoadDriverFor(variant, &problem);
  const std::string figure = "pool allocations while handling a report, " + name;
  if (protocol == nullptr) {
    Problem(name + ": " + problem);
    // The row is printed even without a driver, so that the figure shows up as failed instead of
    // going missing.
    Row(figure, "not measured", "0", false);
    return;
  }
  sim::Firmware &firmware = sim::Firmware::Get();
  // All three baselines are taken after the driver has loaded, so that allocations made during its
  // start-up are not charged to the reports.
  const uint64_t allocationsBefore = firmware.AllocationCount();
  const size_t poolCallsBefore = firmware.CallCount(sim::Service::AllocatePool);
  const size_t outstandingBefore = firmware.OutstandingCount();
  const std::vector<ReportCase> &cases = ReportCases(variant);
  unsigned reports = 0;
  for (const ReportCase &c : cases) {
    ReportInputs inputs;
    FillInputs(c, variant, inputs);
    // CheckCase makes the first report of the case, and its finding is kept apart from the pool
    // figures; the repeats below reuse the same inputs.
    problem = CheckCase(*protocol, c, inputs);
    ++reports;
    if (!problem.empty()) {
      Problem(name + " " + EntryName(c.entry) + " (" + c.name + "): " + problem);
    }
    // Counts each repeat in the loop header: with the checked call, 5 cases would give 5 * (1 + 3)
    // = 20 reports.
    for (unsigned i = 0; i < PoolRepeats; ++i, ++reports) CallEntry(*protocol, c, inputs);
  }
  const uint64_t allocations = firmware.AllocationCount() - allocationsBefore;
  const size_t poolCalls = firmware.CallCount(sim::Service::AllocatePool) - poolCallsBefore;
  // Tests for any difference, so a block from before the reports that was freed meanwhile fails
  // the row just like one left behind.
  const bool leaked = firmware.OutstandingCount() != outstandingBefore;
  if (leaked) Problem(name + ": pool blocks outstanding changed while handling reports");
  // Shows the larger of the two counts, but passes only if both are zero and the outstanding
  // blocks are unchanged.
  Row(figure + ", " + std::to_string(reports) + " reports of " + std::to_string(cases.size()) + " cases",
      std::to_string(std::max<uint64_t>(allocations, poolCalls)), "0", allocations == 0 && poolCalls == 0 && !leaked);
}

// Looks up each count by group, variant and index in ReportCases(variant). The counting run must
// number the cases in the same order, or costs would be booked under the wrong case.
void InstructionRows(const Options &options, const InstructionCounts &counts, bool measured) {
  for (Entry entry : AllEntries) {
    for (UINT8 variant : BenchVariants) {
      const std::vector<ReportCase> &cases = ReportCases(variant);
      unsigned long long budget = EntryBudget;
      std::string figure = std::string(EntryName(entry)) + " instructions per call, " + VariantName(variant);
      if (entry == Entry::Mca) {
        budget = variant == RecordVariantF17M3 ? McaBudgetF17M3 : McaBudgetDefault;
        figure += variant == RecordVariantF17M3 ? ", any bank kind without a hardware read"
                                                 : ", 23 entries of which none can be encoded";
      }
      unsigned long long worst = 0;
      const char *worstName = nullptr;
      unsigned considered = 0;
      // Starts out false when the counting run failed, so that a partly filled map cannot yield a
      // passing row.
      bool complete = measured;
      for (unsigned index = 0; index < cases.size(); ++index) {
        if (cases[index].entry != entry) continue;
        ++considered;
        const auto it = counts.find({CaseGroup::Report, variant, index});
        if (it == counts.end()) {
          // One case without a count spoils the whole row, because the worst of the remaining
          // cases might not be the true worst.
          complete = false;
          continue;
        }
        Detail(options, std::string(VariantName(variant)) + " " + EntryName(entry) + " (" + cases[index].name +
                            "): " + std::to_string(it->second.perCall) +
                            (it->second.uniform ? "" : " (calls differed; rounded up)"));
        // The test for a null name lets the first case in even at a cost of 0. On a tie the
        // earlier case keeps its name in the row.
        if (worstName == nullptr || it->second.perCall > worst) {
          worst = it->second.perCall;
          worstName = cases[index].name;
        }
      }
      // The name is still null when the variant has no case for this entry; that too is reported
      // as not measured.
      if (!complete || worstName == nullptr) {
        Row(figure, "not measured", std::to_string(budget), false);
        continue;
      }
      figure += ", worst of " + std::to_string(considered) + (considered == 1 ? " case (" : " cases (") +
                worstName + ")";
      Row(figure, std::to_string(worst), std::to_string(budget), worst <= budget);
    }
  }
}

// Prints one row per variant. The three lists run in layout order, so the same position in
// visited, measured and expected belongs to the same layout.
void EccRows(const Options &options) {
  for (UINT8 variant : BenchVariants) {
    const std::vector<EccLayoutResult> results = MeasureEccAccesses(variant);
    std::vector<size_t> visited, measured, expected;
    bool ok = true;
    for (const EccLayoutResult &r : results) {
      visited.push_back(r.visited);
      measured.push_back(r.measured);
      expected.push_back(r.expected);
      std::string nodes;
      for (uint32_t v : r.nodes) {
        std::ostringstream hex;
        hex << std::hex << "0x" << v;
        nodes += (nodes.empty() ? "" : " ") + hex.str();
      }
      Detail(options, std::string(VariantName(variant)) + " nodes {" + nodes + "}: " + std::to_string(r.measured) +
                          " accesses, expected " + std::to_string(r.expected));
      if (!r.problem.empty()) {
        Problem(std::string(VariantName(variant)) + " ECC classification on nodes {" + nodes + "}: " + r.problem);
        ok = false;
      }
      // Demands equality, so too few accesses fail as well as too many. A problem found in one
      // layout keeps the row failed for all later ones.
      ok = ok && r.measured == r.expected;
    }
    // The lists begin with layouts of 0, 1 and 1 visited nodes, so the budget starts "exactly 1 4
    // 4": one access plus three per node.
    Row("hardware accesses of one ECC classification, " + std::string(VariantName(variant)) + ", " +
            std::to_string(results.size()) + " node layouts visiting " + Join(visited) + " nodes",
        Join(measured), "exactly " + Join(expected), ok);
  }
}

const std::string BothVariants = "one image for VariantF17M3 and VariantDefault";

// The size counts only in the layout loaders need: sections aligned to pages
// in memory, and none both writable and executable.
void ImageRow(const Options &options) {
  std::string figure = "ErrorLogDxe.efi size, " + BothVariants;
  const std::string budget = std::to_string(ImageBudget) + " bytes, sections " +
                             std::to_string(PageSize) + "-byte aligned in memory, none writable and executable";
  // A missing path is turned into -1, so it takes the same way out as a file whose size is
  // negative.
  const long long size = options.image.empty() ? -1 : FileSize(options.image);
  PeLayout layout;
  std::string problem;
  // The layout is read only once the size is known. With no size, problem stays empty and the
  // message ends after the path.
  if (size < 0 || !ReadPeLayout(options.image, &layout, &problem)) {
    Problem("no driver image to measure (--image " + options.image + ")" + (problem.empty() ? "" : ": " + problem));
    Row(figure, "not measured", budget, false);
    return;
  }
  // Three conditions share this row: size, page alignment in memory and no writable code. The text
  // shows each of them, so a failed row tells which one it was.
  Row(figure,
      std::to_string(size) + " bytes, sections " + std::to_string(layout.sectionAlignment) +
          "-byte aligned in memory (" + std::to_string(layout.fileAlignment) + " in the file)" +
          (layout.writableCode ? ", a writable executable section" : ""),
      budget, size <= ImageBudget && layout.sectionAlignment == PageSize && !layout.writableCode);
}

// The EDK2 platform build's image of the same sources (GCC5, GenFw) beside
// the project's own: a reference, with no budget of its own.
void Edk2ImageRow(const Options &options) {
  const std::string figure = "ErrorLogDxe.efi built by EDK2 from the same sources (GCC5, GenFw), bytes and LZMA bytes";
  const std::string budget = "none, a reference for the two rows above";
  std::string problem;
  const long long size = options.edk2Image.empty() ? -1 : FileSize(options.edk2Image);
  const long long packed = size < 0 ? -1 : LzmaCompressedSize(options.edk2Image, &problem);
  if (packed < 0) {
    // A reference without a budget: its absence is said, not counted as a
    // failure (scripts/bench names the stage that builds it).
    Row(figure, "not measured, no EDK2-built image at '" + options.edk2Image + "'" +
                    (problem.empty() ? "" : ": " + problem),
        budget, true);
    return;
  }
  Row(figure, std::to_string(size) + " bytes, " + std::to_string(packed) + " LZMA bytes", budget, true);
}

void CompressedImageRow(const Options &options) {
  const std::string figure = "ErrorLogDxe.efi LZMA-compressed size as a firmware volume stores it, " + BothVariants;
  const std::string budget = std::to_string(CompressedImageBudget) + " bytes";
  std::string problem;
  const long long size = options.image.empty() ? -1 : LzmaCompressedSize(options.image, &problem);
  // Covers both a missing path, where problem is empty, and a failed compression, where it holds
  // the reason.
  if (size < 0) {
    Problem("cannot compress the driver image (--image " + options.image + "): " + problem);
    Row(figure, "not measured", budget, false);
    return;
  }
  Row(figure, std::to_string(size) + " bytes", budget, size <= CompressedImageBudget);
}

// Ties a printed name to one member of StartupCosts. The member pointer picks the same cost from
// the measured values and from the budget, so the two cannot get out of step.
struct StartupFigure {
  const char *name;
  bool fromCallgrind;  // known only when callgrind counted the case
  unsigned long long StartupCosts::*cost;
};

constexpr StartupFigure StartupFigures[] = {
    {"instructions", true, &StartupCosts::instructions},
    {"boot-service calls", false, &StartupCosts::serviceCalls},
    {"hardware accesses (port and memory-mapped)", false, &StartupCosts::hardwareAccesses},
};

// DriverEntry: one row per figure and variant. The discovery passes: one row
// per figure with every logger count.
void StartupRows(const Options &options, const InstructionCounts &counts, bool measured) {
  // Works in two passes: the first runs each case and collects its effects, the second prints the
  // figures. The vectors results and counted have one element per case, at the same index.
  const std::vector<StartupCase> &cases = StartupCases();
  std::vector<StartupEffects> results;
  std::vector<bool> counted;
  for (unsigned index = 0; index < cases.size(); ++index) {
    const StartupCase &c = cases[index];
    // Runs the case in this process, which supplies the service calls and hardware accesses; the
    // instruction count is put in below from the counting run.
    StartupEffects effects = CheckStartup(c);
    const auto it = counts.find({CaseGroup::Startup, c.variant, index});
    // Also guards the next line, which may dereference the iterator only when the case was found.
    counted.push_back(measured && it != counts.end());
    if (counted.back()) effects.costs.instructions = it->second.perCall;
    if (!effects.problem.empty()) {
      Problem(std::string(VariantName(c.variant)) + " " + c.name + ": " + effects.problem);
    }
    Detail(options, std::string(VariantName(c.variant)) + " " + c.name + ", " + std::to_string(c.loggers) +
                        " loggers: " + (counted.back() ? std::to_string(effects.costs.instructions) : "?") +
                        " instructions, " + std::to_string(effects.costs.serviceCalls) + " boot-service calls, " +
                        std::to_string(effects.costs.hardwareAccesses) + " hardware accesses, " +
                        std::to_string(effects.otherAccesses) + " CPUID, MSR and register accesses");
    results.push_back(effects);
  }
  const auto add = [](std::string &list, const std::string &item) { list += (list.empty() ? "" : " ") + item; };
  for (const StartupFigure &figure : StartupFigures) {
    std::string passMeasured, passBudget, loggers;
    bool passOk = true;
    for (unsigned index = 0; index < cases.size(); ++index) {
      const StartupCase &c = cases[index];
      // A problem in the case makes all of its figures unknown, while a missing instruction count
      // spoils just the instructions; calls and accesses are still judged.
      const bool known = results[index].problem.empty() && (counted[index] || !figure.fromCallgrind);
      const unsigned long long value = results[index].costs.*figure.cost;
      const unsigned long long budget = c.budget.*figure.cost;
      // DriverEntry cases get a row of their own at once and stay out of the joined lists for the
      // discovery passes.
      if (c.kind == StartupKind::DriverEntry) {
        Row(std::string("DriverEntry ") + figure.name + " until it returns, " + VariantName(c.variant),
            known ? std::to_string(value) : "not measured", std::to_string(budget), known && value <= budget);
        continue;
      }
      add(loggers, std::to_string(c.loggers));
      add(passMeasured, known ? std::to_string(value) : "?");
      add(passBudget, std::to_string(budget));
      // The row passes only if each logger count is known and within its own budget; an unknown
      // value appears as "?" at its place in the list.
      passOk = passOk && known && value <= budget;
    }
    Row(std::string(figure.name) + " of one discovery pass, either variant, with " + loggers + " loggers",
        passMeasured, passBudget, passOk);
  }
}

void StackRow(const Options &options) {
  const StackUsage usage = ReadStackUsage(options.stackUsageDirs);
  const std::string budget = std::to_string(StackFrameBudget) + " bytes, no dynamic allocation";
  const StackFrame *largest = usage.Largest();
  std::string figure = "largest stack frame of any driver function, " + BothVariants;
  // Without a single frame to read there is nothing to judge, and that must not pass as a small
  // stack.
  if (largest == nullptr) {
    Problem("no -fstack-usage reports of the firmware build to read");
    Row(figure, "not measured", budget, false);
    return;
  }
  // Each dynamic allocation is named and counted as a failure of its own, and the row below fails
  // too: its frame has no fixed size for the budget to bound.
  for (const StackFrame *f : usage.Dynamic()) {
    Problem("dynamic stack allocation in " + Demangle(f->function) + " (" + f->file + "): " + f->kind);
  }
  figure += ", " + std::to_string(usage.frames.size()) + " functions in " + std::to_string(usage.files) + " objects";
  Row(figure,
      std::to_string(largest->bytes) + " bytes in " + Demangle(largest->function) +
          (usage.Dynamic().empty() ? ", no dynamic allocation"
                                   : ", " + std::to_string(usage.Dynamic().size()) + " dynamic allocations"),
      budget, largest->bytes <= StackFrameBudget && usage.Dynamic().empty());
  if (options.verbose) {
    // Sorts pointers into usage.frames instead of copying the frames; usage outlives them. At most
    // the ten largest are printed.
    std::vector<const StackFrame *> sorted;
    for (const StackFrame &f : usage.frames) sorted.push_back(&f);
    std::sort(sorted.begin(), sorted.end(), [](auto *a, auto *b) { return a->bytes > b->bytes; });
    for (size_t i = 0; i < sorted.size() && i < 10; ++i) {
      Detail(options, std::to_string(sorted[i]->bytes) + " " + Demangle(sorted[i]->function));
    }
  }
}

bool ParseOptions(int argc, char **argv, Options *options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--image" && i + 1 < argc) {
      options->image = argv[++i];
    } else if (arg == "--edk2-image" && i + 1 < argc) {
      options->edk2Image = argv[++i];
    } else if (arg == "--stack-usage" && i + 1 < argc) {
      options->stackUsageDirs.push_back(argv[++i]);
    } else if (arg == "--calls" && i + 1 < argc) {
      options->calls = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
    } else if (arg == "--keep-dumps" && i + 1 < argc) {
      options->keepDumps = argv[++i];
    } else if (arg == "--verbose" || arg == "-v") {
      options->verbose = true;
    } else {
      std::cerr << "usage: " << argv[0]
                << " [--image ErrorLogDxe.efi] [--edk2-image ErrorLogDxe.efi] [--stack-usage DIR]... [--calls N]"
                   " [--keep-dumps DIR] [--verbose]\n";
      return false;
    }
  }
  return options->calls > 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 3 && std::string(argv[1]) == CallgrindChildFlag) {
    return RunCallgrindChild(static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)));
  }
  Options options;
  if (!ParseOptions(argc, argv, &options)) return 2;

  char self[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  InstructionCounts counts;
  std::string problem;
  bool measured = false;
  if (length <= 0) {
    Problem("cannot find this program's own path");
  } else {
    self[length] = '\0';
    measured = CountInstructions(self, options.calls, options.keepDumps, &counts, &problem);
    if (!measured) Problem(problem);
  }

  InstructionRows(options, counts, measured);
  StartupRows(options, counts, measured);
  EccRows(options);
  ImageRow(options);
  CompressedImageRow(options);
  Edk2ImageRow(options);
  StackRow(options);
  for (UINT8 variant : BenchVariants) CheckPathsAndPool(variant);
  return failures == 0 ? 0 : 1;
}
