// Standard output written so that no byte is lost without a word: every
// write is checked, and so is the final close, and the first failure is kept
// with its errno. A write to a pipe whose reader has gone still ends the
// program by SIGPIPE, as a filter's output should.
#pragma once

#include <string>
#include <string_view>

namespace toolcli {

class CheckedOutput {
 public:
  // A descriptor that is not open counts as failed from the start, before
  // another file can take its number.
  explicit CheckedOutput(int fd);

  // Writes all of text; FALSE once any write has failed.
  bool Write(std::string_view text);
  // Closes the descriptor, so that a failure the writes could not see (a
  // delayed write error) shows too; FALSE on any failure so far.
  bool Close();
  bool Failed() const { return errno_ != 0; }
  // strerror of the first failure.
  std::string Reason() const;

 private:
  int fd_;
  int errno_ = 0;
  bool closed_ = false;
};

}  // namespace toolcli
