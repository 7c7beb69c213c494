// DebugOutputTarget: a static, read-only record of the four operations of a
// low-level debug output target.
#pragma once

#include "efi_base.h"

struct DebugOutputTarget {
  // The target can be used.
  BOOLEAN (*IsSupported)(void);
  // Prepares the target; called only after IsSupported answered TRUE.
  void (*Initialize)(void);
  // Whether the target works with a filter word; may store it in *Filter.
  BOOLEAN (*QueryFilter)(UINT64 *Filter);
  // Outputs Length bytes of Text; no terminator is needed or sent.
  void (*WriteText)(const UINT8 *Text, UINTN Length);
};
static_assert(offsetof(DebugOutputTarget, IsSupported) == 0);
static_assert(offsetof(DebugOutputTarget, Initialize) == 8);
static_assert(offsetof(DebugOutputTarget, QueryFilter) == 16);
static_assert(offsetof(DebugOutputTarget, WriteText) == 24);
static_assert(sizeof(DebugOutputTarget) == 32);
