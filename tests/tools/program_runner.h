// Runs the built host programs (elogsim, elogdecode) with arguments and
// standard input, and captures their exit status, standard output and
// standard error; or with their standard streams set up otherwise (closed,
// a directory, a device, a pipe whose reader goes away, a terminal whose
// reads fail).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace elogsim_test {

struct ProgramResult {
  int exitStatus = -1;  // -1 when the program did not exit normally
  int termSignal = 0;   // the signal that ended it, if one did
  std::string out;
  std::string err;
};

ProgramResult RunElogsim(const std::vector<std::string> &args, const std::string &input = "");
ProgramResult RunElogdecode(const std::vector<std::string> &args, const std::string &input = "");
ProgramResult RunProgram(const std::string &program, const std::vector<std::string> &args,
                         const std::string &input = "");

// Where a standard stream of the program comes from or goes to.
struct Stream {
  enum class How {
    Captured,
    Closed,
    Path,            // opened read-only for input, write-only for output
    WrongDirection,  // a file opened write-only for input, read-only for output
    // Input only: a terminal whose other side wrote the input and closed;
    // reads give the input, then fail with EIO. The input must be short.
    FailingAfterInput,
    // Output only: a pipe whose reader takes the first line and closes it,
    // as `| head -1` does; out holds that line.
    PipeClosedAfterLine,
  };
  How how = How::Captured;
  std::string path;  // How::Path
};

struct Streams {
  std::string input;  // standard input when it is Captured or FailingAfterInput
  Stream in;
  Stream out;
  bool ignoreSigpipe = false;  // started with SIGPIPE ignored, as a parent shell may leave it
};

ProgramResult RunProgramWith(const std::string &program, const std::vector<std::string> &args,
                             const Streams &streams);
ProgramResult RunElogsimWith(const std::vector<std::string> &args, const Streams &streams);

// The master side of a new terminal whose other side wrote text and closed:
// reading it gives the text byte for byte, then fails with EIO.
int TerminalAfter(const std::string &text);

// Writes text to a new temporary file and returns its path. The file is in a
// folder of this process's own in $TMPDIR (else /tmp), removed with the
// files in it when the process exits or is ended by SIGINT, SIGTERM or SIGHUP.
std::string TemporaryFile(const std::string &text);

// The lines of a text, without their newlines.
std::vector<std::string> Lines(const std::string &text);

}  // namespace elogsim_test
