// The fixed list of low-level debug output targets, probed and initialised
// as the last start-up step.
#pragma once

#include "diag/debug_output_target.h"

// FramedPortTarget, DebuggerPortTarget, SerialDirectTarget, UartTarget, then NULL.
extern const DebugOutputTarget *const DebugOutputTargetList[];

// Asks every target of the NULL-ended list, without stopping at the first
// TRUE, and answers whether any is supported.
BOOLEAN AnyDebugOutputTargetSupported(const DebugOutputTarget *const *List);

// Start-up step (no arguments): initialises every supported target and, when
// DebugTextToOutputTargets is on, makes WriteDebugTextToTargets the writer of
// the driver's debug lines. Always EFI_SUCCESS.
EFI_STATUS InitDebugOutputTargets(void);
