// Check results of the boot test: each check prints "PASS name" or
// "FAIL name" with what differed; the totals become the summary line.
#pragma once

#include "efi_base.h"

bool Check(const CHAR8 *Name, bool Passed);
bool CheckStatus(const CHAR8 *Name, EFI_STATUS Actual, EFI_STATUS Expected);
bool CheckValue(const CHAR8 *Name, UINT64 Actual, UINT64 Expected);
bool CheckBytes(const CHAR8 *Name, const UINT8 *Actual, UINTN ActualLength, const UINT8 *Expected,
                UINTN ExpectedLength);

// The Length bytes at A and at B are the same.
bool BytesEqual(const void *A, const void *B, UINTN Length);

UINTN ChecksPassed();
UINTN ChecksFailed();
// "N passed, N failed" alone on its line.
void PrintCheckSummary();
