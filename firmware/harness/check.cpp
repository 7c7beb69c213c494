/*
 * Counts and prints check results. The typed checks compare first and hand the outcome to Check,
 * the one place that updates the two totals, then print the differing values beneath a FAIL line.
 * Each check returns its outcome, so a caller can stop early.
 */
#include "firmware/harness/check.h"

#include "firmware/harness/console.h"

namespace {
constinit UINTN PassedCount = 0;
constinit UINTN FailedCount = 0;

void PrintHex(const UINT8 *Bytes, UINTN Length) {
  // The space goes before every byte but the first, so 0x0A, 0xFF prints as "0a ff".
  for (UINTN I = 0; I < Length; ++I) ConsolePrint(I == 0 ? "%02x" : " %02x", Bytes[I]);
}
}  // namespace

bool Check(const CHAR8 *Name, bool Passed) {
  if (Passed) {
    ++PassedCount;
  } else {
    ++FailedCount;
  }
  ConsolePrint("%a %a\n", Passed ? "PASS" : "FAIL", Name);
  return Passed;
}

bool CheckStatus(const CHAR8 *Name, EFI_STATUS Actual, EFI_STATUS Expected) {
  bool Passed = Check(Name, Actual == Expected);
  if (!Passed) ConsolePrint("     got %r, expected %r\n", Actual, Expected);
  return Passed;
}

bool CheckValue(const CHAR8 *Name, UINT64 Actual, UINT64 Expected) {
  bool Passed = Check(Name, Actual == Expected);
  if (!Passed) ConsolePrint("     got 0x%lx, expected 0x%lx\n", Actual, Expected);
  return Passed;
}

// A Length of 0 gives true without reading either pointer.
bool BytesEqual(const void *A, const void *B, UINTN Length) {
  const UINT8 *X = static_cast<const UINT8 *>(A);
  const UINT8 *Y = static_cast<const UINT8 *>(B);
  for (UINTN I = 0; I < Length; ++I) {
    if (X[I] != Y[I]) return false;
  }
  return true;
}

bool CheckBytes(const CHAR8 *Name, const UINT8 *Actual, UINTN ActualLength, const UINT8 *Expected,
                UINTN ExpectedLength) {
  // The lengths are compared first: when they differ, BytesEqual is not called, so it cannot read
  // past the shorter buffer.
  bool Passed = Check(Name, ActualLength == ExpectedLength && BytesEqual(Actual, Expected, ExpectedLength));
  if (!Passed) {
    ConsoleWrite("     got      ");
    PrintHex(Actual, ActualLength);
    ConsoleWrite("\n     expected ");
    PrintHex(Expected, ExpectedLength);
    ConsoleWrite("\n");
  }
  return Passed;
}

UINTN ChecksPassed() { return PassedCount; }
UINTN ChecksFailed() { return FailedCount; }

void PrintCheckSummary() { ConsolePrint("%u passed, %u failed\n", PassedCount, FailedCount); }
