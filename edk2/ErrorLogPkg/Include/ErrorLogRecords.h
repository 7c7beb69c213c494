/** @file
  Every record of ErrorLogDxe's interfaces: the input records of the entries
  (machine-check banks in both record-variant layouts, the memory channel
  location, the PCIe, memory-test and OEM records) and the records the event
  loggers are handed (the event descriptor and the SEL record).

  Include it after the module's Uefi.h (or PiDxe.h), which gives the base
  types; the declarations are the driver's own, in ErrorLogInterface/.
**/

#ifndef ERRORLOG_PKG_ERROR_LOG_RECORDS_H_
#define ERRORLOG_PKG_ERROR_LOG_RECORDS_H_

#include <ErrorLogInterface/mca_error_record.h>
#include <ErrorLogInterface/error_records.h>
#include <ErrorLogInterface/logger_records.h>

#endif
