// elogsim: runs the real error-log driver on the simulated platform and shows
// what its two event loggers receive for each error report.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "tools/elogsim/driver_session.h"
#include "tools/elogsim/options.h"
#include "tools/elogsim/output_writer.h"
#include "tools/elogsim/record_encoder.h"
#include "tools/elogsim/report_parser.h"

namespace {

constexpr int ExitAllProcessed = 0;
constexpr int ExitBadLine = 1;
constexpr int ExitBadCommandLine = 2;

int Fail(const std::string &message) {
  std::cerr << "elogsim: " << message << "\n";
  return ExitBadCommandLine;
}

}  // namespace

int main(int argc, char **argv) {
  using namespace elogsim;
  const ParsedCommandLine parsed = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.error.empty()) {
    std::cerr << "elogsim: " << parsed.error << "\n"
              << "Usage: elogsim [--variant default|f17m3] [--ecc-nodes LIST|none] [--format text|json] "
                 "[--trace] [FILE]\n"
              << "Try 'elogsim --help'.\n";
    return ExitBadCommandLine;
  }
  const Options &options = parsed.options;
  if (options.help) {
    std::cout << HelpText();
    return ExitAllProcessed;
  }

  std::ifstream file;
  std::istream *input = &std::cin;
  if (options.file && *options.file != "-") {
    struct stat st{};
    if (stat(options.file->c_str(), &st) != 0) {
      return Fail("cannot read " + *options.file + ": " + std::strerror(errno));
    }
    if (S_ISDIR(st.st_mode)) return Fail("cannot read " + *options.file + ": " + std::strerror(EISDIR));
    file.open(*options.file, std::ios::binary);
    if (!file) return Fail("cannot read " + *options.file + ": " + std::strerror(errno));
    input = &file;
  }

  DriverSession session;
  const std::string started = session.Start(options.variant, options.eccNodes);
  if (!started.empty()) {
    std::cerr << "elogsim: " << started << "\n";
    return ExitBadCommandLine;
  }

  int status = ExitAllProcessed;
  std::string line;
  size_t number = 0;
  while (std::getline(*input, line)) {
    ++number;
    if (IsSkippedLine(line)) continue;
    const ParsedReport report = ParseReportLine(line, options.variant);
    if (!report.error.empty()) {
      status = ExitBadLine;
      std::cerr << "elogsim: line " << number << ": " << report.error << "\n";
      std::cout << (options.format == OutputFormat::Json ? JsonErrorLine(number, report.error) + "\n"
                                                         : TextErrorBlock(number, report.error));
      std::cout.flush();
      continue;
    }
    const ReportOutcome outcome = session.Run(EncodeReport(report.report, options.variant));
    std::cout << (options.format == OutputFormat::Json
                      ? JsonReportLine(number, report.report.kind, outcome, options.trace) + "\n"
                      : TextReportBlock(number, report.report.kind, outcome, options.trace));
    std::cout.flush();
  }
  if (input->bad()) {
    std::cerr << "elogsim: reading " << (options.file ? *options.file : std::string("standard input"))
              << " failed after line " << number << "\n";
    return ExitBadCommandLine;
  }
  return status;
}
