/** @file
  The test RAS driver's reports: one row per report line of the project's
  examples, generated at build time (edk2/gen-test-reports writes
  ExampleReports.c), each with the record and pointers its entry takes.
**/

#ifndef ERRORLOG_RAS_TEST_EXAMPLE_REPORTS_H_
#define ERRORLOG_RAS_TEST_EXAMPLE_REPORTS_H_

#include <Uefi.h>
#include <Protocol/ErrorLog.h>

typedef enum {
  ExampleReportMca,
  ExampleReportPcie,
  ExampleReportMemTest,
  ExampleReportOem40,
  ExampleReportOem50,
  ExampleReportOem60
} EXAMPLE_REPORT_KIND;

typedef struct {
  EXAMPLE_REPORT_KIND    Kind;
  CONST CHAR8            *Source;    // "default.jsonl:9": the example's file and line
  CONST VOID             *Record;    // NULL where the example passes none
  CONST McaLocation      *Location;  // LogMcaError only; NULL where the example says null
  CONST UINT8            *Dimm;      // LogMcaError only; NULL where the example says null
} EXAMPLE_REPORT;

extern CONST EXAMPLE_REPORT  gExampleReports[];
extern CONST UINTN           gExampleReportCount;

#endif
