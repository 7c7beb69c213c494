#include "diag/debug_output_targets.h"

// Placeholder until the targets are built: the step does nothing.
EFI_STATUS InitDebugOutputTargets(void) { return EFI_SUCCESS; }
