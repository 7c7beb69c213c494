// Basic UEFI types, calling convention and status values for x86-64.
#pragma once

#include <stddef.h>
#include <stdint.h>

// Every function that firmware or another driver calls uses the UEFI x64
// calling convention, in the firmware image and in the host build alike.
#define EFIAPI __attribute__((ms_abi))

using UINT8 = uint8_t;
using UINT16 = uint16_t;
using UINT32 = uint32_t;
using UINT64 = uint64_t;
using INT8 = int8_t;
using INT16 = int16_t;
using INT32 = int32_t;
using INT64 = int64_t;
using UINTN = uint64_t;
using INTN = int64_t;
using BOOLEAN = uint8_t;
using CHAR8 = char;
using CHAR16 = uint16_t;

using EFI_STATUS = UINTN;
using EFI_TPL = UINTN;
using EFI_HANDLE = void *;
using EFI_EVENT = void *;
using EFI_PHYSICAL_ADDRESS = UINT64;

static_assert(sizeof(UINTN) == 8 && sizeof(void *) == 8, "x86-64 only");
static_assert(sizeof(BOOLEAN) == 1 && sizeof(CHAR16) == 2, "UEFI widths");

inline constexpr BOOLEAN TRUE = 1;
inline constexpr BOOLEAN FALSE = 0;

// Variable arguments handed across a UEFI interface use the MS form.
using VA_LIST = __builtin_ms_va_list;
#define VA_START(Marker, Parameter) __builtin_ms_va_start(Marker, Parameter)
#define VA_END(Marker) __builtin_ms_va_end(Marker)

inline constexpr EFI_STATUS EfiErrorBit = 0x8000000000000000ULL;

inline constexpr EFI_STATUS EFI_SUCCESS = 0;
inline constexpr EFI_STATUS EFI_LOAD_ERROR = EfiErrorBit | 1;
inline constexpr EFI_STATUS EFI_INVALID_PARAMETER = EfiErrorBit | 2;
inline constexpr EFI_STATUS EFI_UNSUPPORTED = EfiErrorBit | 3;
inline constexpr EFI_STATUS EFI_BAD_BUFFER_SIZE = EfiErrorBit | 4;
inline constexpr EFI_STATUS EFI_BUFFER_TOO_SMALL = EfiErrorBit | 5;
inline constexpr EFI_STATUS EFI_NOT_READY = EfiErrorBit | 6;
inline constexpr EFI_STATUS EFI_DEVICE_ERROR = EfiErrorBit | 7;
inline constexpr EFI_STATUS EFI_OUT_OF_RESOURCES = EfiErrorBit | 9;
inline constexpr EFI_STATUS EFI_VOLUME_CORRUPTED = EfiErrorBit | 10;
inline constexpr EFI_STATUS EFI_NOT_FOUND = EfiErrorBit | 14;
inline constexpr EFI_STATUS EFI_ACCESS_DENIED = EfiErrorBit | 15;
inline constexpr EFI_STATUS EFI_TIMEOUT = EfiErrorBit | 18;
inline constexpr EFI_STATUS EFI_ALREADY_STARTED = EfiErrorBit | 20;
inline constexpr EFI_STATUS EFI_ABORTED = EfiErrorBit | 21;
inline constexpr EFI_STATUS EFI_INCOMPATIBLE_VERSION = EfiErrorBit | 25;

constexpr bool EfiError(EFI_STATUS Status) { return (Status & EfiErrorBit) != 0; }

inline constexpr EFI_TPL TPL_APPLICATION = 4;
inline constexpr EFI_TPL TPL_CALLBACK = 8;
inline constexpr EFI_TPL TPL_NOTIFY = 16;
inline constexpr EFI_TPL TPL_HIGH_LEVEL = 31;

inline constexpr UINT32 EVT_NOTIFY_SIGNAL = 0x00000200;
inline constexpr UINT32 EFI_NATIVE_INTERFACE = 0;

// LocateHandle search types.
inline constexpr UINT32 AllHandles = 0;
inline constexpr UINT32 ByRegisterNotify = 1;
inline constexpr UINT32 ByProtocol = 2;

// Memory types (a 32-bit enumeration in the interfaces that take one).
inline constexpr UINT32 EfiLoaderData = 2;
inline constexpr UINT32 EfiBootServicesData = 4;
inline constexpr UINT32 EfiRuntimeServicesData = 6;

// Reset types.
inline constexpr UINT32 EfiResetCold = 0;
inline constexpr UINT32 EfiResetWarm = 1;
inline constexpr UINT32 EfiResetShutdown = 2;
