/*
 * Decodes fuzz input into integers and byte runs, and turns a failed check into a message on
 * stderr and an abort. The snapshot copies the section between the two linker bounds when
 * constructed, and its check compares the live section with that copy; the heap buffer compares
 * its block with a baseline in the same way. Both end in Finding, so the first offending byte
 * stops the process.
 */
#include "fuzz/fuzz_support.h"

#include "fuzz/state_tail_canary.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
// Weak, so that a binary without the section still links; the bounds are then null, which the
// snapshot constructor tests for.
extern char __start_drvstate[] __attribute__((weak));
extern char __stop_drvstate[] __attribute__((weak));
}

namespace fuzz {

uint8_t InputReader::U8() { return AtEnd() ? 0 : data_[pos_++]; }

uint16_t InputReader::U16() { return static_cast<uint16_t>(U8() | (U8() << 8)); }

uint32_t InputReader::U32() { return U16() | (static_cast<uint32_t>(U16()) << 16); }

uint64_t InputReader::U64() { return U32() | (static_cast<uint64_t>(U32()) << 32); }

std::vector<uint8_t> InputReader::Bytes(size_t count) {
  std::vector<uint8_t> out(count, 0);
  const size_t available = count < Remaining() ? count : Remaining();
  // With 3 bytes left, a count of 8 yields those 3 and five zeros.
  if (available != 0) {
    std::memcpy(out.data(), data_ + pos_, available);
    pos_ += available;
  }
  return out;
}

bool Verbose() {
  // The environment is read once, at the first call.
  static const bool verbose = std::getenv("FUZZ_VERBOSE") != nullptr;
  return verbose;
}

void Finding(const char *file, int line, const char *format, ...) {
  std::fprintf(stderr, "\n==FINDING== %s:%d: ", file, line);
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fprintf(stderr, "\n");
  std::fflush(stderr);
  std::abort();
}

DriverStateSnapshot::DriverStateSnapshot() {
  // Without the section every comparison would pass unseen; without the
  // canary at its end a write past the last driver static would.
  FUZZ_CHECK(__start_drvstate != nullptr && +__stop_drvstate > +__start_drvstate,
             "the driver-state section is missing from this build");
  FUZZ_CHECK(reinterpret_cast<char *>(FuzzStateTailCanary + FuzzStateTailCanarySize) == +__stop_drvstate,
             "the canary does not end the driver-state section");
  bytes_.assign(__start_drvstate, __stop_drvstate);
}

void DriverStateSnapshot::CheckUnchangedExcept(std::initializer_list<Range> allowed, const char *when) const {
  const auto *now = reinterpret_cast<const uint8_t *>(__start_drvstate);
  for (size_t i = 0; i < bytes_.size(); ++i) {
    // Only values are compared: a write that stores the same value again goes unnoticed.
    if (now[i] == bytes_[i]) {
      continue;
    }
    bool permitted = false;
    for (const Range &r : allowed) {
      const auto *start = static_cast<const uint8_t *>(r.start);
      // Half-open: a range of size 4 permits offsets 0 to 3 from its start, and one of size 0
      // permits nothing.
      if (now + i >= start && now + i < start + r.size) {
        permitted = true;
        break;
      }
    }
    FUZZ_CHECK(permitted, "%s: driver state byte at drvstate+0x%zx (%p) changed from 0x%02x to 0x%02x", when, i,
               static_cast<const void *>(now + i), bytes_[i], now[i]);
  }
}

ExactBuffer::ExactBuffer(const std::vector<uint8_t> &bytes)
    : data_(new uint8_t[bytes.empty() ? 1 : bytes.size()]), size_(bytes.size()), original_(bytes) {
  if (!bytes.empty()) {
    std::memcpy(data_, bytes.data(), bytes.size());
  }
}

ExactBuffer::~ExactBuffer() { delete[] data_; }

// Call after intended writes, such as linking registry nodes, or CheckUnchanged reports them.
void ExactBuffer::Keep() { original_.assign(data_, data_ + size_); }

void ExactBuffer::CheckUnchanged(const char *what) const {
  for (size_t i = 0; i < size_; ++i) {
    FUZZ_CHECK(data_[i] == original_[i], "%s: byte 0x%zx changed from 0x%02x to 0x%02x", what, i, original_[i],
               data_[i]);
  }
}

}  // namespace fuzz
