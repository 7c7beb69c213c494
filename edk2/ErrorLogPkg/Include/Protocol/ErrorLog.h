/** @file
  ErrorLogProtocol: the nine error-report entries of ErrorLogDxe, with every
  input record they take in both record-variant layouts.

  Include it after the module's Uefi.h (or PiDxe.h), which gives the base
  types; the declarations are the driver's own, in ErrorLogInterface/.
**/

#ifndef ERRORLOG_PKG_PROTOCOL_ERROR_LOG_H_
#define ERRORLOG_PKG_PROTOCOL_ERROR_LOG_H_

#include <ErrorLogInterface/interface_guids.h>
#include <ErrorLogInterface/error_log_protocol.h>

extern EFI_GUID gErrorLogProtocolGuid;

#endif
