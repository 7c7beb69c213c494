// The low-level debug output targets: the record of a target's four
// operations, the fixed list of targets probed and initialised as the last
// start-up step, and the writer that sends the driver's debug lines to them.
#pragma once

#include "efi_base.h"

// A static, read-only record of the four operations of a target.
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

// FramedPortTarget, DebuggerPortTarget, SerialDirectTarget, UartTarget, then NULL.
extern const DebugOutputTarget *const DebugOutputTargetList[];

// Asks every target of the NULL-ended list, without stopping at the first
// TRUE, and answers whether any is supported.
BOOLEAN AnyDebugOutputTargetSupported(const DebugOutputTarget *const *List);

// Start-up step (no arguments): initialises every supported target and, when
// DebugTextToOutputTargets is on, makes WriteDebugTextToTargets the writer of
// the driver's debug lines. Always EFI_SUCCESS.
EFI_STATUS InitDebugOutputTargets(void);

// The writer of the driver's debug lines when DebugTextToOutputTargets is on:
// Text goes through WriteText of every target of DebugOutputTargetList whose
// IsSupported answers TRUE now, in list order.
void WriteDebugTextToTargets(const UINT8 *Text, UINTN Length);
