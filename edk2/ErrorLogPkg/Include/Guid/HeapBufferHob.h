/** @file
  The GUID HOB that hands one heap buffer to DXE: a HeapBufferHeader followed
  at once by its payload, at the start of the HOB's data.

  Include it after the module's Uefi.h (or PiDxe.h), which gives the base
  types; the declarations are the driver's own, in ErrorLogInterface/.
**/

#ifndef ERRORLOG_PKG_GUID_HEAP_BUFFER_HOB_H_
#define ERRORLOG_PKG_GUID_HEAP_BUFFER_HOB_H_

#include <ErrorLogInterface/interface_guids.h>
#include <ErrorLogInterface/heap_buffer_registry_protocol.h>

extern EFI_GUID gHeapBufferHobGuid;

#endif
