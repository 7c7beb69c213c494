/** @file
  HeapBufferRegistryProtocol: the list of heap buffers imported from the
  pre-DXE phase's GUID HOBs, published by the first driver that imports them
  and joined by every later one.

  Include it after the module's Uefi.h (or PiDxe.h), which gives the base
  types; the declarations are the driver's own, in ErrorLogInterface/.
**/

#ifndef ERRORLOG_PKG_PROTOCOL_HEAP_BUFFER_REGISTRY_H_
#define ERRORLOG_PKG_PROTOCOL_HEAP_BUFFER_REGISTRY_H_

#include <ErrorLogInterface/interface_guids.h>
#include <ErrorLogInterface/heap_buffer_registry_protocol.h>

extern EFI_GUID gHeapBufferRegistryProtocolGuid;

#endif
