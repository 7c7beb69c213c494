/*
 * Fans one piece of text out to the listed targets, asking each about support at every call.
 */
#include "diag/debug_text_targets.h"

#include "diag/debug_output_targets.h"

void WriteDebugTextToTargets(const UINT8 *Text, UINTN Length) {
  for (const DebugOutputTarget *const *Target = DebugOutputTargetList; *Target != nullptr; ++Target) {
    if ((*Target)->IsSupported()) {
      (*Target)->WriteText(Text, Length);
    }
  }
}
