// The GUIDs that name this driver's interfaces, as initialisers of an
// EFI_GUID. A platform package declares the same values under the names
// gErrorLogProtocolGuid, gElogRedirectProtocolGuid,
// gHeapBufferRegistryProtocolGuid and gHeapBufferHobGuid.
#pragma once

// {1043461A-DA7B-4E9E-912B-5787CF1ADE8F}: produced, the error-report entries.
#define ERROR_LOG_PROTOCOL_GUID \
  {0x1043461A, 0xDA7B, 0x4E9E, {0x91, 0x2B, 0x57, 0x87, 0xCF, 0x1A, 0xDE, 0x8F}}

// {16D11030-71BA-4E5E-A9F9-B475A549048A}: consumed, the event loggers.
#define ELOG_REDIRECT_PROTOCOL_GUID \
  {0x16D11030, 0x71BA, 0x4E5E, {0xA9, 0xF9, 0xB4, 0x75, 0xA5, 0x49, 0x04, 0x8A}}

// {AF62673D-DEDA-43AE-8F03-9C2D89FD78DA}: produced or joined, the heap-buffer registry.
#define HEAP_BUFFER_REGISTRY_PROTOCOL_GUID \
  {0xAF62673D, 0xDEDA, 0x43AE, {0x8F, 0x03, 0x9C, 0x2D, 0x89, 0xFD, 0x78, 0xDA}}

// {D97D161A-16CD-4ADA-B9F6-AEC3F9FCCC2C}: name of the GUID HOBs carrying heap buffers.
#define HEAP_BUFFER_HOB_GUID \
  {0xD97D161A, 0x16CD, 0x4ADA, {0xB9, 0xF6, 0xAE, 0xC3, 0xF9, 0xFC, 0xCC, 0x2C}}
