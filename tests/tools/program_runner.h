// Runs the built host programs (elogsim, elogdecode) with arguments and
// standard input, and captures their exit status, standard output and
// standard error; or elogsim with its standard streams set up otherwise
// (closed, a directory, a device, a pipe).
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
ProgramResult RunProgram(const std::string &program, const std::vector<std::string> &args,
                         const std::string &input = "");

// Where a standard stream of the program comes from or goes to.
struct Stream {
  // WrongDirection: a file opened write-only for input, read-only for output.
  enum class How { Captured, Closed, Path, WrongDirection };
  How how = How::Captured;
  std::string path;  // How::Path: opened read-only for input, write-only for output
};

struct Streams {
  std::string input;  // standard input when it is Captured
  Stream in;
  Stream out;
};

ProgramResult RunElogsimWith(const std::vector<std::string> &args, const Streams &streams);

// Runs elogsim writing into a pipe that is closed after the first line has
// been read from it (as `elogsim | head -1` does), with SIGPIPE at its default
// or ignored. out holds the first line.
ProgramResult RunElogsimIntoClosedPipe(const std::vector<std::string> &args, const std::string &input,
                                       bool ignoreSigpipe);

// Writes text to a new temporary file and returns its path.
std::string TemporaryFile(const std::string &text);

// The lines of a text, without their newlines.
std::vector<std::string> Lines(const std::string &text);

}  // namespace elogsim_test
