/*
 * Drives a fixed, null-ended list of output targets, once at start-up and again for each piece of
 * debug text. Start-up initialises the supported targets first and hooks the writer into
 * DebugTextEcho last, so text coming through that hook finds them set up. Support is asked afresh
 * on every write, because an answer such as the debugger port's depends on a register that can
 * change.
 */
#include "diag/debug_output_targets.h"

#include "debug/debug_print.h"
#include "debug/debug_print_settings.h"
#include "diag/debugger_port_target.h"
#include "diag/framed_port_target.h"
#include "diag/serial_direct_target.h"
#include "diag/uart_send.h"

constinit const DebugOutputTarget *const DebugOutputTargetList[] = {
    &FramedPortTarget, &DebuggerPortTarget, &SerialDirectTarget, &UartTarget, nullptr,
};

BOOLEAN AnyDebugOutputTargetSupported(const DebugOutputTarget *const *List) {
  BOOLEAN Any = FALSE;
  for (; *List != nullptr; ++List) {
    if ((*List)->IsSupported()) {
      Any = TRUE;
    }
  }
  return Any;
}

EFI_STATUS InitDebugOutputTargets(void) {
  // With no supported target, DebugTextEcho keeps its earlier value.
  if (!AnyDebugOutputTargetSupported(DebugOutputTargetList)) {
    return EFI_SUCCESS;
  }
  for (const DebugOutputTarget *const *Target = DebugOutputTargetList; *Target != nullptr; ++Target) {
    if ((*Target)->IsSupported()) {
      (*Target)->Initialize();
    }
  }
  if constexpr (DebugTextToOutputTargets) {
    DebugTextEcho = WriteDebugTextToTargets;
  }
  return EFI_SUCCESS;
}

void WriteDebugTextToTargets(const UINT8 *Text, UINTN Length) {
  for (const DebugOutputTarget *const *Target = DebugOutputTargetList; *Target != nullptr; ++Target) {
    if ((*Target)->IsSupported()) {
      (*Target)->WriteText(Text, Length);
    }
  }
}
