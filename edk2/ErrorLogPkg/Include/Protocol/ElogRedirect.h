/** @file
  ElogRedirectProtocol: what an event logger installs for ErrorLogDxe to find,
  the log types and the records it is handed (the event descriptor, log type 0,
  and the SEL record, log type 1).

  How ErrorLogDxe calls a logger:

  - ActivateLog (This, LogType, EnableLog, &LogStatus) with EnableLog NULL:
    a logger must not write *EnableLog. LogStatus points at the driver's own
    UINT32, which the logger may write. It is called in every discovery pass,
    at TPL_CALLBACK: one right after the driver installs ErrorLogProtocol, and
    one each time an ElogRedirectProtocol instance is installed later. A pass
    probes every installed instance again with log types 0 to 4 in order and
    records the instance under the first type it does not answer with
    EFI_NOT_FOUND; an instance that answers EFI_NOT_FOUND to all five is not
    used. At most 5 instances are recorded, in LocateHandle order.
  - WriteLogData (This, Data, LogType, Alert, DataSize, RecordId) goes to the
    first recorded instance of the record's log type only, with Alert FALSE:
      LogTypeSmbios (0): Data is an SmbiosEventDescriptor, DataSize 4
                         (McaDescriptorSize) for LogMcaError's descriptors,
                         3 (ShortDescriptorSize, no EventExtra) for the others;
      LogTypeIpmi (1):   Data is a 16-byte SelRecord, DataSize 0
                         (SelRecordDataSize); its two RecordId bytes are
                         not written by the driver (the SEL's to assign).
    RecordId points at the driver's UINT64, 0 before a report's first record
    and shared by its two records. Data is the driver's one record buffer:
    valid for the call only. A logger of both types installs two instances,
    one answering EFI_SUCCESS for each type.

  Include it after the module's Uefi.h (or PiDxe.h), which gives the base
  types; the declarations are the driver's own, in ErrorLogInterface/.
**/

#ifndef ERRORLOG_PKG_PROTOCOL_ELOG_REDIRECT_H_
#define ERRORLOG_PKG_PROTOCOL_ELOG_REDIRECT_H_

#include <ErrorLogInterface/interface_guids.h>
#include <ErrorLogInterface/elog_redirect_protocol.h>
#include <ErrorLogInterface/logger_records.h>

extern EFI_GUID gElogRedirectProtocolGuid;

#endif
