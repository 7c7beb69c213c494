// The driver's fatal stop: shows a code on the POST-code port and, on a real
// processor, never returns. Callers continue with their own failure path when
// it does return.
#pragma once

#include "efi_base.h"
#include "platform/error_stop_settings.h"

// Codes, one per raising site.
inline constexpr UINT32 ErrorStopIoPortReadWidth = 0x10133;
inline constexpr UINT32 ErrorStopIoPortWriteWidth = 0x10170;
inline constexpr UINT32 ErrorStopMemIoReadWidth = 0x10314;
inline constexpr UINT32 ErrorStopMemIoWriteWidth = 0x10355;
inline constexpr UINT32 ErrorStopRuntimePoolExhausted = 0x70177;
inline constexpr UINT32 ErrorStopBootPoolExhausted = 0x70180;
inline constexpr UINT32 ErrorStopRegistryInstallFailed = 0x70268;

BOOLEAN ErrorStop(UINT32 Code);
void ErrorStopDisplay(UINT32 Code);
