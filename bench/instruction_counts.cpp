/*
 * Counts instructions by running the benchmark a second time under callgrind. CountInstructions
 * builds the valgrind command line, forks and waits; in that process RunCallgrindChild checks,
 * warms and repeats each case, then dumps the counters under a CaseKey text. The parent finds the
 * dumps by file name prefix, and ReadDump turns the text back into a CaseId and reads the total,
 * which is divided by the number of calls. Both sides must agree on the key format and on calls,
 * which travels on the command line.
 */
#include "bench/instruction_counts.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include "bench/bench_peers.h"
#include "bench/bench_platform.h"
#include "bench/report_cases.h"
#include "bench/startup_cases.h"

namespace bench {

namespace {

constexpr const char *DumpPrefix = "callgrind.out";
// The trailing space ends the tag, so that ReadDump can read it as one word; it adds the space
// back before comparing.
constexpr const char *CaseTag = "errorlog-case ";

// Start-up case 4 of variant 0 gives "errorlog-case 1 0 4", as Startup is 1 in CaseGroup. ReadDump
// reads the numbers in this order.
std::string CaseKey(CaseId id) {
  return std::string(CaseTag) + std::to_string(static_cast<unsigned>(id.group)) + " " + std::to_string(id.variant) +
         " " + std::to_string(id.index);
}

// The functions whose calls are counted beside the entries, and what runs
// inside them that is not the driver's: the simulated boot services and the
// simulated processor primitives (one instruction each on the processor).
const char *const CountedFunctions[] = {"DriverEntry", "OnElogRedirectInstalled(*"};
// The toggle flips collection on entry and flips it back on return, so a function listed here is
// left out when it is called from a counted one.
const char *const UncountedFunctions[] = {
    "sim::(anonymous namespace)::*Thunk(*",
    "IoPortRead8", "IoPortRead16", "IoPortRead32", "IoPortWrite8", "IoPortWrite16", "IoPortWrite32",
    "MemIoRead8", "MemIoRead16", "MemIoRead32", "MemIoWrite8", "MemIoWrite16", "MemIoWrite32",
    "MsrRead64", "MsrWrite64", "CpuidQuery", "TscRead", "CpuPause", "Cr4Read", "Cr4Write",
    "Dr2Read", "Dr2Write", "Dr3Read", "Dr7Read", "Dr7Write", "DebuggerPortOutput", "ErrorStopExitProbe",
};

// Reads one dump: the case it belongs to (from the client request's
// description) and its total instruction count.
bool ReadDump(const std::string &path, CaseId *id, unsigned long long *total) {
  std::ifstream in(path);
  std::string line;
  bool haveCase = false;
  // A "totals:" line wins over "summary:": it overwrites an earlier value, and "summary:" is used
  // only while no total was read.
  bool haveTotal = false;
  while (std::getline(in, line)) {
    const std::string trigger = "desc: Trigger: Client Request: ";
    if (line.rfind(trigger, 0) == 0) {
      std::istringstream key(line.substr(trigger.size()));
      std::string tag;
      unsigned group = 0;
      key >> tag >> group >> id->variant >> id->index;
      id->group = static_cast<CaseGroup>(group);
      // The tag must match and all three numbers must parse. A dump without a client request line,
      // such as the one callgrind writes at program end, never gets here and is rejected.
      haveCase = !key.fail() && tag + " " == CaseTag;
    } else if (line.rfind("totals:", 0) == 0 || (!haveTotal && line.rfind("summary:", 0) == 0)) {
      *total = std::strtoull(line.c_str() + line.find(':') + 1, nullptr, 10);
      haveTotal = true;
    }
  }
  return haveCase && haveTotal;
}

}  // namespace

// A failing variant or case sets the exit code and is skipped without a dump, and the run goes on
// with the next.
int RunCallgrindChild(unsigned calls) {
  int status = 0;
  for (UINT8 variant : BenchVariants) {
    std::string problem;
    const ErrorLogProtocol *protocol = LoadDriverFor(variant, &problem);
    if (protocol == nullptr) {
      std::cerr << "bench: " << VariantName(variant) << ": " << problem << "\n";
      status = 1;
      continue;
    }
    const std::vector<ReportCase> &cases = ReportCases(variant);
    for (unsigned index = 0; index < cases.size(); ++index) {
      const ReportCase &c = cases[index];
      ReportInputs inputs;
      FillInputs(c, variant, inputs);
      problem = CheckCase(*protocol, c, inputs);
      if (!problem.empty()) {
        std::cerr << "bench: " << VariantName(variant) << " " << EntryName(c.entry) << " (" << c.name
                  << "): " << problem << "\n";
        status = 1;
        continue;
      }
      CallEntry(*protocol, c, inputs);
      // Drops what the check and the warm-up call cost, so that the dump covers just the calls of
      // the loop.
      CALLGRIND_ZERO_STATS;
      for (unsigned k = 0; k < calls; ++k) {
        CallEntry(*protocol, c, inputs);
      }
      // The macro takes the address into a local array: the text must outlive it.
      const std::string key = CaseKey({CaseGroup::Report, variant, index});
      CALLGRIND_DUMP_STATS_AT(key.c_str());
    }
  }
  const std::vector<StartupCase> &startup = StartupCases();
  for (unsigned index = 0; index < startup.size(); ++index) {
    const StartupCase &c = startup[index];
    const StartupEffects checked = CheckStartup(c);
    std::string problem = checked.problem.empty() ? PrepareStartup(c) : checked.problem;
    if (!problem.empty()) {
      std::cerr << "bench: " << VariantName(c.variant) << " " << c.name << ": " << problem << "\n";
      status = 1;
      continue;
    }
    // DriverEntry needs a fresh platform for every call; its preparation
    // runs outside the counted functions.
    const bool fresh = c.kind == StartupKind::DriverEntry;
    // This warm-up uses the preparation made above. A DriverEntry case is then prepared again
    // before each measured call, while other kinds keep running on the first one.
    RunStartup(c);
    CALLGRIND_ZERO_STATS;
    for (unsigned k = 0; k < calls; ++k) {
      if (fresh) PrepareStartup(c);
      RunStartup(c);
    }
    const std::string key = CaseKey({CaseGroup::Startup, c.variant, index});
    CALLGRIND_DUMP_STATS_AT(key.c_str());
  }
  return status;
}

// calls must not be 0, as the totals are divided by it. Dumps are read even after a failed run, so
// *counts may hold some cases when false is returned.
bool CountInstructions(const std::string &self, unsigned calls, const std::string &keepDir,
                       InstructionCounts *counts, std::string *problem) {
  // mkdtemp writes the final name into this array, and dir then points into it.
  char dirTemplate[] = "/tmp/errorlog-bench.XXXXXX";
  const bool keep = !keepDir.empty();
  if (keep) {
    mkdir(keepDir.c_str(), 0755);
    // Dumps of an earlier run would be read as this run's.
    if (DIR *d = opendir(keepDir.c_str())) {
      while (dirent *e = readdir(d)) {
        if (std::string(e->d_name).rfind(DumpPrefix, 0) == 0) std::remove((keepDir + "/" + e->d_name).c_str());
      }
      closedir(d);
    }
  }
  const char *dir = keep ? keepDir.c_str() : mkdtemp(dirTemplate);
  if (dir == nullptr) {
    *problem = "cannot make a directory for the callgrind dumps";
    return false;
  }
  const std::string outFile = std::string(dir) + "/" + DumpPrefix;
  const std::string logFile = std::string(dir) + "/valgrind.log";
  const std::string childLog = std::string(dir) + "/child.log";

  std::vector<std::string> args = {"valgrind",
                                   "--tool=callgrind",
                                   "--collect-atstart=no",
                                   keep ? "--dump-instr=yes" : "--dump-instr=no",
                                   "--compress-strings=no",
                                   "--compress-pos=no",
                                   "--callgrind-out-file=" + outFile,
                                   "--log-file=" + logFile};
  for (Entry entry : AllEntries) {
    // EntryName doubles as the function name to match; "(*" accepts any parameter list.
    args.push_back(std::string("--toggle-collect=") + EntryName(entry) + "(*");
  }
  for (const char *function : CountedFunctions) {
    args.push_back(std::string("--toggle-collect=") + function);
  }
  for (const char *function : UncountedFunctions) {
    args.push_back(std::string("--toggle-collect=") + function);
  }
  args.push_back(self);
  args.push_back(CallgrindChildFlag);
  args.push_back(std::to_string(calls));

  // argv points into the strings of args, so args must not change from here until execvp.
  std::vector<char *> argv;
  for (std::string &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid == 0) {
    // The child's own reports go to its log: the checks are reported by the caller.
    if (FILE *log = std::freopen(childLog.c_str(), "w", stderr)) dup2(fileno(log), STDOUT_FILENO);
    execvp(argv[0], argv.data());
    // The parent tests for 127 below to tell that valgrind could not be started.
    _exit(127);
  }
  int waitStatus = 0;
  if (pid < 0 || waitpid(pid, &waitStatus, 0) != pid) {
    *problem = "cannot run valgrind";
    return false;
  }
  const bool ran = WIFEXITED(waitStatus);
  const int code = ran ? WEXITSTATUS(waitStatus) : -1;

  bool ok = true;
  if (code == 127) {
    *problem = "valgrind is not installed (apt-get install valgrind)";
    ok = false;
  } else if (code != 0) {
    *problem = "a checked path differed under callgrind (exit code " + std::to_string(code) + ", see " + childLog +
               " and " + logFile + ")";
    ok = false;
  }

  std::vector<std::string> files;
  if (DIR *d = opendir(dir)) {
    while (dirent *e = readdir(d)) {
      const std::string name = e->d_name;
      if (name.rfind(DumpPrefix, 0) == 0) files.push_back(std::string(dir) + "/" + name);
    }
    closedir(d);
  }
  for (const std::string &file : files) {
    CaseId id{};
    unsigned long long total = 0;
    // The count is rounded up: with 10 calls a total of 1003 gives 101 and uniform false, while
    // 1000 gives 100 and true.
    if (ReadDump(file, &id, &total)) {
      (*counts)[id] = {(total + calls - 1) / calls, total % calls == 0};
    }
    if (!keep) std::remove(file.c_str());
  }
  // After a failure the logs stay, since *problem may name them. rmdir needs the directory empty,
  // so it comes last.
  if (ok && !keep) {
    std::remove(logFile.c_str());
    std::remove(childLog.c_str());
    rmdir(dir);
  }
  return ok;
}

}  // namespace bench
