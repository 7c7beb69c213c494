// Runs the built elogsim program with arguments and standard input, and
// captures its exit status, standard output and standard error.
#pragma once

#include <string>
#include <vector>

namespace elogsim_test {

struct ProgramResult {
  int exitStatus = -1;  // -1 when the program did not exit normally
  std::string out;
  std::string err;
};

ProgramResult RunElogsim(const std::vector<std::string> &args, const std::string &input = "");

// Writes text to a new temporary file and returns its path.
std::string TemporaryFile(const std::string &text);

// The lines of a text, without their newlines.
std::vector<std::string> Lines(const std::string &text);

}  // namespace elogsim_test
