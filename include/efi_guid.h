// EFI_GUID and the GUIDs this driver produces, consumes or looks up.
#pragma once

#include "efi_base.h"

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

// {1043461A-DA7B-4E9E-912B-5787CF1ADE8F}: produced, the error-report entries.
inline constexpr EFI_GUID ErrorLogProtocolGuid = {
    0x1043461A, 0xDA7B, 0x4E9E, {0x91, 0x2B, 0x57, 0x87, 0xCF, 0x1A, 0xDE, 0x8F}};

// {16D11030-71BA-4E5E-A9F9-B475A549048A}: consumed, the event loggers.
inline constexpr EFI_GUID ElogRedirectProtocolGuid = {
    0x16D11030, 0x71BA, 0x4E5E, {0xA9, 0xF9, 0xB4, 0x75, 0xA5, 0x49, 0x04, 0x8A}};

// {36232936-0E76-31C8-A13A-3AF2FC1C3932}: consumed, formatted debug output.
inline constexpr EFI_GUID DebugPrintProtocolGuid = {
    0x36232936, 0x0E76, 0x31C8, {0xA1, 0x3A, 0x3A, 0xF2, 0xFC, 0x1C, 0x39, 0x32}};

// {7739F24C-93D7-11D4-9A3A-0090273FC14D}: the PI HOB list configuration table.
inline constexpr EFI_GUID HobListGuid = {
    0x7739F24C, 0x93D7, 0x11D4, {0x9A, 0x3A, 0x00, 0x90, 0x27, 0x3F, 0xC1, 0x4D}};

// {D97D161A-16CD-4ADA-B9F6-AEC3F9FCCC2C}: name of the GUID HOBs carrying heap buffers.
inline constexpr EFI_GUID HeapBufferHobGuid = {
    0xD97D161A, 0x16CD, 0x4ADA, {0xB9, 0xF6, 0xAE, 0xC3, 0xF9, 0xFC, 0xCC, 0x2C}};

// {AF62673D-DEDA-43AE-8F03-9C2D89FD78DA}: produced or joined, the heap-buffer registry.
inline constexpr EFI_GUID HeapBufferRegistryProtocolGuid = {
    0xAF62673D, 0xDEDA, 0x43AE, {0x8F, 0x03, 0x9C, 0x2D, 0x89, 0xFD, 0x78, 0xDA}};
