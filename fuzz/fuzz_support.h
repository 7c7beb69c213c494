// Shared pieces of the fuzz targets: a reader that decodes the input into
// structured values, the check that turns a broken promise into a finding,
// and a snapshot of the driver's statics to show what a call wrote.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace fuzz {

// Reads the input front to back. Past its end every value reads 0, so that
// every input, however short, decodes to a complete case.
class InputReader {
 public:
  InputReader(const uint8_t *data, size_t size) : data_(data), size_(size) {}

  uint8_t U8();
  uint16_t U16();
  uint32_t U32();
  uint64_t U64();
  // count bytes: what the input still has, then zeros.
  std::vector<uint8_t> Bytes(size_t count);
  bool AtEnd() const { return pos_ >= size_; }
  size_t Remaining() const { return AtEnd() ? 0 : size_ - pos_; }

 private:
  const uint8_t *data_;
  size_t size_;
  size_t pos_ = 0;
};

// Reports a broken promise and aborts, so that libFuzzer keeps the input.
[[noreturn]] void Finding(const char *file, int line, const char *format, ...)
    __attribute__((format(printf, 3, 4)));

#define FUZZ_CHECK(condition, ...)                               \
  do {                                                           \
    if (!(condition)) {                                          \
      ::fuzz::Finding(__FILE__, __LINE__, __VA_ARGS__);          \
    }                                                            \
  } while (0)

#define FUZZ_CHECK_EQ(actual, expected, what)                                                            \
  do {                                                                                                   \
    const unsigned long long actual_ = static_cast<unsigned long long>(actual);                          \
    const unsigned long long expected_ = static_cast<unsigned long long>(expected);                      \
    if (actual_ != expected_) {                                                                          \
      ::fuzz::Finding(__FILE__, __LINE__, "%s: 0x%llx, expected 0x%llx", (what), actual_, expected_);    \
    }                                                                                                    \
  } while (0)

// FUZZ_VERBOSE set in the environment: the targets describe each case on
// stderr (for checking what a seed reaches).
bool Verbose();

// A stretch of memory that a check allows to change.
struct Range {
  const void *start;
  size_t size;
};

// A copy of the driver's whole drvstate section (every mutable static).
class DriverStateSnapshot {
 public:
  DriverStateSnapshot();
  // Finding unless every byte outside the allowed ranges is as it was.
  void CheckUnchangedExcept(std::initializer_list<Range> allowed, const char *when) const;

 private:
  std::vector<uint8_t> bytes_;
};

// A heap copy of exactly the given bytes, so that AddressSanitizer reports
// any read or write past them.
class ExactBuffer {
 public:
  explicit ExactBuffer(const std::vector<uint8_t> &bytes);
  ExactBuffer(const ExactBuffer &) = delete;
  ExactBuffer &operator=(const ExactBuffer &) = delete;
  ~ExactBuffer();

  uint8_t *Data() { return data_; }
  size_t Size() const { return size_; }
  // Finding unless the bytes still equal the ones it was made from, or
  // those it held at the last Keep().
  void CheckUnchanged(const char *what) const;
  void Keep();

 private:
  uint8_t *data_;
  size_t size_;
  std::vector<uint8_t> original_;
};

}  // namespace fuzz
