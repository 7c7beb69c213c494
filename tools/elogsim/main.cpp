// elogsim: runs the real error-log driver on the simulated platform and shows
// what its two event loggers receive for each error report.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "tools/elogsim/checked_output.h"
#include "tools/elogsim/driver_session.h"
#include "tools/elogsim/line_reader.h"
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

int WriteError(const elogsim::CheckedOutput &out) { return Fail("write error: " + out.Reason()); }

// The input as a descriptor: FILE opened, or standard input; -1 with the
// reason when it cannot be read. A directory is refused here, before any
// line, whichever way it is given.
int OpenInput(const std::optional<std::string> &file, const std::string &name, std::string &reason) {
  const bool fromFile = file && *file != "-";
  const int fd = fromFile ? open(file->c_str(), O_RDONLY | O_CLOEXEC) : STDIN_FILENO;
  struct stat st{};
  if (fd < 0 || fstat(fd, &st) != 0) {
    reason = "cannot read " + name + ": " + std::strerror(errno);
    return -1;
  }
  if (S_ISDIR(st.st_mode)) {
    reason = "cannot read " + name + ": " + std::strerror(EISDIR);
    if (fromFile) close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

int main(int argc, char **argv) {
  using namespace elogsim;
  // Before any file is opened, so that none can take a closed output's number.
  CheckedOutput out(STDOUT_FILENO);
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
    out.Write(HelpText());
    return out.Close() ? ExitAllProcessed : WriteError(out);
  }
  if (out.Failed()) return WriteError(out);

  const std::string inputName = options.file && *options.file != "-" ? *options.file : "standard input";
  std::string reason;
  const int inputFd = OpenInput(options.file, inputName, reason);
  if (inputFd < 0) return Fail(reason);

  DriverSession session;
  const std::string started = session.Start(options.variant, options.eccNodes);
  if (!started.empty()) return Fail(started);

  const bool json = options.format == OutputFormat::Json;
  int status = ExitAllProcessed;
  LineReader input(inputFd);
  std::string line;
  size_t number = 0;
  for (;;) {
    const LineReader::Result next = input.Next(line);
    if (next == LineReader::Result::End) break;
    if (next == LineReader::Result::Error) {
      const std::string why = std::strerror(input.ReadErrno());
      return Fail(number == 0 ? "cannot read " + inputName + ": " + why
                              : "reading " + inputName + " failed after line " + std::to_string(number) + ": " + why);
    }
    ++number;
    std::string error;
    if (next == LineReader::Result::TooLong) {
      error = "line longer than " + std::to_string(MaxLineBytes) + " bytes";
    } else if (IsSkippedLine(line)) {
      continue;
    }
    ParsedReport report;
    if (error.empty()) {
      report = ParseReportLine(line, options.variant);
      error = report.error;
    }
    if (!error.empty()) {
      status = ExitBadLine;
      std::cerr << "elogsim: line " << number << ": " << error << "\n";
      out.Write(json ? JsonErrorLine(number, error) + "\n" : TextErrorBlock(number, error));
    } else {
      const ReportOutcome outcome = session.Run(EncodeReport(report.report, options.variant));
      out.Write(json ? JsonReportLine(number, report.report.kind, outcome, options.trace) + "\n"
                     : TextReportBlock(number, report.report.kind, outcome, options.trace));
    }
    if (out.Failed()) return WriteError(out);
  }
  return out.Close() ? status : WriteError(out);
}
