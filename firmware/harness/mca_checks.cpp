// Machine-check reports in firmware, default record variant: 23-entry
// records whose entries are told apart by bank number. Exact bytes where the
// outcome reads no hardware (syndrome type other than 2) or cannot depend on
// what the hardware answers; one report whose classification does depend on
// the memory controllers' ECC configuration, read over SMN from whatever
// QEMU has at the driver's ECAM window, must still complete and deliver a
// single-bit or multi-bit record.
#include "firmware/harness/check.h"
#include "firmware/harness/check_groups.h"
#include "firmware/harness/report_check.h"

namespace {

struct McaCase {
  const CHAR8 *Name;
  UINT8 Socket;
  UINT8 Die;
  UINTN BankCount;
  McaBankFill Banks[3];
  ExpectedRecords Expected;
};

// Socket 1, Die 1 (location byte 0x11) unless a case says otherwise. A
// successful descriptor always carries byte 3: the row's extra byte, else 0.
constexpr McaCase ExactCases[] = {
    {"mca-bank16-ext0-syndrome-type-0", 1, 1, 1, {{0, 16, McaVal, 0}},
     {4, {0x03, 0x00, 0x00, 0x00}, EXPECTED_SEL(0x03, 0x00, 0x0C, 0xA0, 0x01, 0x01)}},
    {"mca-bank16-ext0-uncorrected", 1, 1, 1, {{0, 16, McaVal | McaUc, 0}},
     {4, {0x03, 0x00, 0x00, 0x00}, EXPECTED_SEL(0x03, 0x00, 0x0C, 0xA1, 0x01, 0x01)}},
    {"mca-bank16-ext0-deferred", 1, 1, 1, {{0, 16, McaVal | McaDeferred, 0}},
     {4, {0x03, 0x00, 0x00, 0x00}, EXPECTED_SEL(0x03, 0x00, 0x0C, 0xA1, 0x01, 0x01)}},
    {"mca-bank3-skipped-bank15-deferred-ext5", 1, 1, 2, {{0, 3, McaVal, 0}, {1, 15, McaVal | McaDeferred | McaExt(5), 0}},
     {4, {0x90, 0x20, 0x01, 0x00}, EXPECTED_SEL(0x90, 0x20, 0x0C, 0xA1, 0x00, 0x21)}},
    {"mca-bank15-ext3-skipped-bank16-ext4", 1, 1, 2, {{0, 15, McaVal | McaExt(3), 0}, {1, 16, McaVal | McaExt(4), 0}},
     {4, {0x90, 0x10, 0x01, 0x00}, EXPECTED_SEL(0x90, 0x10, 0x0C, 0xA0, 0x01, 0x11)}},
    {"mca-bank22-data-fabric-info-0x0e", 1, 1, 1, {{2, 22, McaVal | McaExt(2), 0x0E}},
     {4, {0x90, 0x32, 0x11, 0x03}, EXPECTED_SEL(0x90, 0x32, 0xC0, 0xA2, 0x11, 0x33)}},
    {"mca-bank22-data-fabric-info-0x05", 2, 3, 1, {{5, 22, McaVal | McaExt(2), 0x05}},
     {4, {0x90, 0x31, 0x23, 0x01}, EXPECTED_SEL(0x90, 0x31, 0xC0, 0xA1, 0x23, 0x31)}},
    {"mca-bank22-val-clear-nothing", 1, 1, 1, {{2, 22, McaExt(2), 0x0E}}, {0, {}, NO_SEL}},
    {"mca-bank22-ext1-nothing", 1, 1, 1, {{2, 22, McaVal | McaExt(1), 0x0E}}, {0, {}, NO_SEL}},
    {"mca-bank17-21-23-skipped-nothing", 1, 1, 3, {{0, 17, McaVal, 0}, {1, 21, McaVal, 0}, {2, 23, McaVal, 0}},
     {0, {}, NO_SEL}},
    {"mca-all-entries-empty-nothing", 1, 1, 0, {}, {0, {}, NO_SEL}},
    // A memory-controller entry of a die above 3 has no channel code: both
    // builders skip it and pick the same later entry.
    {"mca-die4-bank15-skipped-bank22-encoded", 1, 4, 2, {{0, 15, McaVal, 0}, {1, 22, McaVal | McaExt(2), 0x0E}},
     {4, {0x90, 0x32, 0x14, 0x03}, EXPECTED_SEL(0x90, 0x32, 0xC0, 0xA2, 0x14, 0x33)}},
    // Syndrome type 2, length 1, symbol 2: classified from the hardware's
    // symbol size, but two syndrome bits are multi-bit and one is single-bit
    // at either size 4 or 8, so the bytes are exact whatever the reads give.
    {"mca-bank16-classified-syndrome-3-multi-bit", 1, 1, 1, {{0, 16, McaVal, 0x0000000302040300}},
     {4, {0x02, 0x00, 0x00, 0x00}, EXPECTED_SEL(0x02, 0x00, 0x0C, 0xA0, 0x01, 0x01)}},
    {"mca-bank16-classified-syndrome-1-single-bit", 1, 1, 1, {{0, 16, McaVal, 0x0000000102040300}},
     {4, {0x01, 0x00, 0x00, 0x00}, EXPECTED_SEL(0x01, 0x00, 0x0C, 0xA0, 0x01, 0x01)}},
};

#undef SEL
#undef NO_SEL

void RunHardwareClassifiedCase(HarnessContext &Context) {
  // Syndrome 0x10 at symbol 2: single-bit at size 8, multi-bit at size 4.
  // Which one depends on the hardware; that it completes with one of them
  // does not.
  static constexpr McaBankFill Bank = {0, 15, McaVal, 0x0000001002040300};
  UINT8 Record[McaRecordSize];
  BuildMcaReportRecord(Record, 1, 1, &Bank, 1);
  ClearLoggers(Context);
  CheckStatus("mca-hardware-classified/entry-returns-success", ReportMca(Context, Record), EFI_SUCCESS);
  const RecordingLogger *Descriptors = Context.DescriptorLogger;
  if (CheckValue("mca-hardware-classified/descriptor-writes", Descriptors->WriteCount, 1)) {
    const LoggedWrite &W = Descriptors->Writes[0];
    const UINT8 Type = W.Bytes[0];
    Check("mca-hardware-classified/single-or-multi-bit", Type == 0x01 || Type == 0x02);
    CheckValue("mca-hardware-classified/descriptor-datasize", W.DataSize, 4);
    const UINT8 Rest[3] = {0x00, 0x00, 0x00};
    CheckBytes("mca-hardware-classified/descriptor-bytes-1-3", W.Bytes + 1, 3, Rest, 3);
  }
  if (CheckValue("mca-hardware-classified/sel-writes", Context.SelLogger->WriteCount, 1)) {
    const LoggedWrite &W = Context.SelLogger->Writes[0];
    const UINT8 Tail[6] = {0x0C, 0x00, 0x6F, 0xA0, 0x00, 0x01};
    CheckBytes("mca-hardware-classified/sel-bytes-10-15", W.Bytes + 10, 6, Tail, 6);
  }
  CheckValue("mca-hardware-classified/silent-logger-received-nothing", Context.SilentLogger->WriteCount, 0);
  ClearLoggers(Context);
}

}  // namespace

void RunMcaChecks(HarnessContext &Context) {
  if (!Check("mca/error-log-protocol-available", Context.ErrorLog != nullptr)) return;
  InstallDescriptorLogger(Context);
  for (const McaCase &Case : ExactCases) {
    UINT8 Record[McaRecordSize];
    BuildMcaReportRecord(Record, Case.Socket, Case.Die, Case.Banks, Case.BankCount);
    ClearLoggers(Context);
    CheckReport(Context, Case.Name, ReportMca(Context, Record), Case.Expected);
  }
  RunHardwareClassifiedCase(Context);
}
