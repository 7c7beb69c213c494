// elogsim: runs the real error-log driver on the simulated platform and shows
// what its two event loggers receive for each error report.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "tools/cli/checked_output.h"
#include "tools/cli/input_file.h"
#include "tools/cli/line_reader.h"
#include "tools/elogsim/driver_session.h"
#include "tools/elogsim/options.h"
#include "tools/elogsim/output_writer.h"
#include "tools/elogsim/record_encoder.h"
#include "tools/elogsim/report_parser.h"

namespace {

constexpr int ExitAllProcessed = 0;
constexpr int ExitBadLine = 1;
constexpr int ExitBadCommandLine = 2;

// Prints the message and returns the exit status for main to pass on, so it serves failures that
// end the run, not bad lines.
int Fail(const std::string &message) {
  std::cerr << "elogsim: " << message << "\n";
  return ExitBadCommandLine;
}

int WriteError(const toolcli::CheckedOutput &out) { return Fail("write error: " + out.Reason()); }

}  // namespace

// Runs every report on one driver session. A bad line is reported and the loop goes on, with
// status 1 at the end; a failure of the input, the driver's start or the output ends the run at
// once with 2, even after bad lines.
int main(int argc, char **argv) {
  using namespace elogsim;
  using toolcli::LineReader;
  // Before any file is opened, so that none can take a closed output's number.
  toolcli::CheckedOutput out(STDOUT_FILENO);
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
  // Checked before the input is opened, so a run whose output has already failed does no work.
  if (out.Failed()) return WriteError(out);

  const toolcli::InputFile inputFile = toolcli::OpenInput(options.file);
  if (inputFile.fd < 0) return Fail(inputFile.error);

  DriverSession session;
  const std::string started = session.Start(options.variant, options.eccNodes);
  if (!started.empty()) return Fail(started);

  const bool json = options.format == OutputFormat::Json;
  int status = ExitAllProcessed;
  LineReader input(inputFile.fd);
  std::string line;
  size_t number = 0;
  for (;;) {
    const LineReader::Result next = input.Next(line);
    if (next == LineReader::Result::End) break;
    if (next == LineReader::Result::Error) {
      return Fail(inputFile.ReadFailure(input.ReadErrno(), number == 0 ? "" : "line " + std::to_string(number)));
    }
    ++number;
    std::string error;
    // A line that is too long is an error even if it starts with #, and the set error keeps it
    // from the parser.
    if (next == LineReader::Result::TooLong) {
      error = "line longer than " + std::to_string(toolcli::MaxLineBytes) + " bytes";
    } else if (IsSkippedLine(line)) {
      continue;
    }
    ParsedReport report;
    if (error.empty()) {
      report = ParseReportLine(line, options.variant);
      error = report.error;
    }
    if (!error.empty()) {
      // Later good lines do not reset this.
      status = ExitBadLine;
      std::cerr << "elogsim: line " << number << ": " << error << "\n";
      out.Write(json ? JsonErrorLine(number, error) + "\n" : TextErrorBlock(number, error));
    } else {
      // The encoded report is a temporary that lives until Run returns, so the record pointers the
      // driver gets stay valid during the call.
      const ReportOutcome outcome = session.Run(EncodeReport(report.report, options.variant));
      out.Write(json ? JsonReportLine(number, report.report.kind, outcome, options.trace) + "\n"
                     : TextReportBlock(number, report.report.kind, outcome, options.trace));
    }
    if (out.Failed()) return WriteError(out);
  }
  // Closing can bring up a write error that was not seen before, so the status counts only once
  // Close succeeds.
  return out.Close() ? status : WriteError(out);
}
