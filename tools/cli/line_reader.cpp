#include "tools/cli/line_reader.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace toolcli {

LineReader::LineReader(int fd, size_t maxLine, size_t bufferSize)
    : fd_(fd), maxLine_(maxLine), buffer_(bufferSize) {}

bool LineReader::Fill() {
  if (atEnd_ || readErrno_ != 0) return false;
  for (;;) {
    const ssize_t n = read(fd_, buffer_.data(), buffer_.size());
    if (n > 0) {
      start_ = 0;
      end_ = static_cast<size_t>(n);
      return true;
    }
    if (n == 0) {
      atEnd_ = true;
      return false;
    }
    if (errno != EINTR) {
      readErrno_ = errno;
      return false;
    }
  }
}

// Past the bound: nothing more of this line is kept.
void LineReader::Drop(std::string &line, bool &tooLong) {
  tooLong = true;
  line.clear();
  line.shrink_to_fit();
}

// The line is complete: within the bound, or one byte over it when that
// byte is the CR of a CR LF line end.
LineReader::Result LineReader::Ended(std::string &line, bool &tooLong) const {
  if (!tooLong && line.size() > maxLine_ && line.back() != '\r') Drop(line, tooLong);
  return tooLong ? Result::TooLong : Result::Line;
}

LineReader::Result LineReader::Next(std::string &line) {
  line.clear();
  bool tooLong = false;
  bool any = false;  // a byte of this line, or its newline, was read
  for (;;) {
    if (start_ == end_ && !Fill()) {
      if (readErrno_ != 0) return Result::Error;
      return any ? Ended(line, tooLong) : Result::End;
    }
    any = true;
    const char *from = buffer_.data() + start_;
    const size_t available = end_ - start_;
    const void *newline = std::memchr(from, '\n', available);
    const size_t take = newline != nullptr ? static_cast<size_t>(static_cast<const char *>(newline) - from) : available;
    if (!tooLong) {
      // One byte past the bound is kept for a CR that may end the line.
      if (line.size() + take > maxLine_ + 1) {
        Drop(line, tooLong);
      } else {
        line.append(from, take);
      }
    }
    start_ += take;
    if (newline != nullptr) {
      ++start_;
      return Ended(line, tooLong);
    }
  }
}

}  // namespace toolcli
