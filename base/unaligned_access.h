// Loads from addresses of any alignment. The copy of a constant size becomes
// one plain load on x86-64.
#pragma once

#include "efi_base.h"

inline UINT16 LoadUnaligned16(const void *Address) {
  UINT16 Value;
  __builtin_memcpy(&Value, Address, sizeof Value);
  return Value;
}

inline UINT64 LoadUnaligned64(const void *Address) {
  UINT64 Value;
  __builtin_memcpy(&Value, Address, sizeof Value);
  return Value;
}
