// EFI_GUID and the GUIDs this driver produces, consumes or looks up. Those
// of its own interfaces take their values from interface/interface_guids.h.
#pragma once

#include "efi_base.h"
#include "interface/interface_guids.h"

struct EFI_GUID {
  UINT32 Data1;
  UINT16 Data2;
  UINT16 Data3;
  UINT8 Data4[8];
};
static_assert(sizeof(EFI_GUID) == 16);
static_assert(offsetof(EFI_GUID, Data2) == 4);
static_assert(offsetof(EFI_GUID, Data3) == 6);
static_assert(offsetof(EFI_GUID, Data4) == 8);

// {5B1B31A1-9562-11D2-8E3F-00A0C969723B}
inline constexpr EFI_GUID LoadedImageProtocolGuid = {
    0x5B1B31A1, 0x9562, 0x11D2, {0x8E, 0x3F, 0x00, 0xA0, 0xC9, 0x69, 0x72, 0x3B}};

// {36232936-0E76-31C8-A13A-3AF2FC1C3932}: consumed, formatted debug output.
inline constexpr EFI_GUID DebugPrintProtocolGuid = {
    0x36232936, 0x0E76, 0x31C8, {0xA1, 0x3A, 0x3A, 0xF2, 0xFC, 0x1C, 0x39, 0x32}};

// {7739F24C-93D7-11D4-9A3A-0090273FC14D}: the PI HOB list configuration table.
inline constexpr EFI_GUID HobListGuid = {
    0x7739F24C, 0x93D7, 0x11D4, {0x9A, 0x3A, 0x00, 0x90, 0x27, 0x3F, 0xC1, 0x4D}};

// This driver's own interfaces.
inline constexpr EFI_GUID ErrorLogProtocolGuid = ERROR_LOG_PROTOCOL_GUID;
inline constexpr EFI_GUID ElogRedirectProtocolGuid = ELOG_REDIRECT_PROTOCOL_GUID;
inline constexpr EFI_GUID HeapBufferRegistryProtocolGuid = HEAP_BUFFER_REGISTRY_PROTOCOL_GUID;
inline constexpr EFI_GUID HeapBufferHobGuid = HEAP_BUFFER_HOB_GUID;
