// Reads the lines of an input file descriptor, one at a time, with a bound on
// a line's length: a longer line is reported as such and skipped up to its
// newline without being held in memory. Read errors are reported with their
// errno, never taken for the end of the input.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace toolcli {

// The longest line the tools read (an elogsim report, an elogdecode record),
// its newline and a CR just before it not counted.
inline constexpr size_t MaxLineBytes = size_t{1} << 20;

class LineReader {
 public:
  enum class Result {
    Line,     // line holds the next line, without its newline (a CR before it is kept)
    TooLong,  // the next line was longer than the bound; it is skipped, line is empty
    End,      // no more input
    Error,    // reading failed; ReadErrno() says why
  };

  explicit LineReader(int fd, size_t maxLine = MaxLineBytes, size_t bufferSize = 64 * 1024);

  Result Next(std::string &line);
  int ReadErrno() const { return readErrno_; }

 private:
  // Refills the buffer; FALSE at the end of the input or on an error.
  bool Fill();
  static void Drop(std::string &line, bool &tooLong);
  Result Ended(std::string &line, bool &tooLong) const;

  int fd_;
  size_t maxLine_;
  std::vector<char> buffer_;
  size_t start_ = 0;
  size_t end_ = 0;
  bool atEnd_ = false;
  int readErrno_ = 0;
};

}  // namespace toolcli
