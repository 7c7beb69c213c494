/*
 * Loads each GUID as two unaligned 64-bit halves and compares the second halves only if the first
 * match.
 */
#include "base/guid_compare.h"

#include "base/unaligned_access.h"

BOOLEAN GuidsEqual(const EFI_GUID *A, const EFI_GUID *B) {
  const UINT8 *BytesA = reinterpret_cast<const UINT8 *>(A);
  const UINT8 *BytesB = reinterpret_cast<const UINT8 *>(B);
  return LoadUnaligned64(BytesA) == LoadUnaligned64(BytesB) &&
         LoadUnaligned64(BytesA + 8) == LoadUnaligned64(BytesB + 8);
}
