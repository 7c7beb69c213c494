// Debug print through DebugPrintProtocol, its switches, and the assertion forms.
//
// DebugMessage, AssertStatus and DebugCheck are macros that stand at their
// call sites. DebugMessage and DebugCheck evaluate their arguments only when
// switched on; AssertStatus evaluates its status once in every build, so that
// a call written inside it, AssertStatus(Step(...)), runs whatever the switches.
#pragma once

#include "debug/debug_print_settings.h"
#include "debug/debug_text_format.h"
#include "debug_print_protocol.h"
#include "efi_base.h"

inline constexpr UINTN DebugLevelError = 0x80000000;
inline constexpr UINTN DebugLevelErrorReport = 0x40;

// A level passes a mask when level AND the mask (zero-extended) is not 0.
constexpr bool LevelPasses(UINTN Level, UINT32 Mask) { return (Level & static_cast<UINTN>(Mask)) != 0; }

constexpr BOOLEAN IsAssertOn() { return (DebugSwitches & 0x01) != 0; }
constexpr BOOLEAN IsDebugPrintOn() { return (DebugSwitches & 0x02) != 0; }
constexpr BOOLEAN IsMessageLevelOn(UINTN Level) { return LevelPasses(Level, MessageLevelMask); }

// Cached lookup of DebugPrintProtocol; NULL while it cannot be found.
DebugPrintProtocol *FindDebugPrintProtocol(void);

void EFIAPI DebugPrint(UINTN ErrorLevel, const CHAR8 *Format, ...);

// Where DebugPrint also writes the lines it hands to DebugPrintProtocol when
// DebugTextToOutputTargets is on: the debug output targets' writer, which
// their start-up step puts here. NULL until then, and always in the product.
extern DebugTextSink DebugTextEcho;

// The level is evaluated once, and only when printing is on.
#define DebugMessage(Level, ...)                              \
  do {                                                        \
    if (IsDebugPrintOn()) {                                   \
      const UINTN DebugMessageLevel_ = (Level);               \
      if (IsMessageLevelOn(DebugMessageLevel_)) {             \
        DebugPrint(DebugMessageLevel_, __VA_ARGS__);          \
      }                                                       \
    }                                                         \
  } while (0)

#define AssertStatus(StatusValue)                                                          \
  do {                                                                                     \
    const EFI_STATUS AssertedStatus_ = (StatusValue);                                      \
    if (IsAssertOn() && EfiError(AssertedStatus_)) {                                       \
      DebugMessage(DebugLevelError, "\nASSERT_EFI_ERROR (Status = %r)\n", AssertedStatus_);   \
    }                                                                                      \
  } while (0)

#define DebugCheck(Expression)          \
  do {                                  \
    if (IsAssertOn()) {                 \
      static_cast<void>(Expression);    \
    }                                   \
  } while (0)
