/** @file
  ElogRedirectProtocol: what an event logger installs for ErrorLogDxe to find,
  the log types and the records it is handed (the event descriptor, log type 0,
  and the SEL record, log type 1).

  Include it after the module's Uefi.h (or PiDxe.h), which gives the base
  types; the declarations are the driver's own, read in place.
**/

#ifndef ERRORLOG_PKG_PROTOCOL_ELOG_REDIRECT_H_
#define ERRORLOG_PKG_PROTOCOL_ELOG_REDIRECT_H_

#include "../../../../include/interface/interface_guids.h"
#include "../../../../include/interface/elog_redirect_protocol.h"
#include "../../../../include/interface/logger_records.h"

extern EFI_GUID gElogRedirectProtocolGuid;

#endif
