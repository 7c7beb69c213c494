// End to end with a BMC: in the bmc scenario the log-type-1 logger sends
// every SEL record it receives to the BMC with Add SEL Entry over KCS, and
// the log-type-0 logger prints every descriptor as a hex line. The reports
// cover every sensor type and event offset the default variant produces:
// memory correctable and uncorrectable ECC, memory address/command, the Data
// Fabric OEM codes, PCI PERR and SERR. The host side reads the BMC's SEL
// back with ipmitool and compares it with the "SEL-SENT" lines printed here;
// it decodes the SEL with elogdecode, which must find in each record the
// report printed on the "REPORT-SENT" line before it (in elogsim's input form).
#include "firmware/harness/check.h"
#include "firmware/harness/check_groups.h"
#include "firmware/harness/console.h"
#include "firmware/harness/kcs_interface.h"
#include "firmware/harness/report_check.h"

namespace {

constinit EFI_BOOT_SERVICES *KcsBootServices = nullptr;
constinit UINTN SelForwarded = 0;

void ForwardToBmc(const LoggedWrite &Write) {
  UINT16 RecordId = 0;
  const CHAR8 *FailedStep = nullptr;
  const EFI_STATUS Status = KcsAddSelEntry(KcsBootServices, Write.Bytes, &RecordId, &FailedStep);
  if (!CheckStatus("bmc/add-sel-entry", Status, EFI_SUCCESS)) {
    ConsolePrint("     KCS transfer failed at: %a\n", FailedStep != nullptr ? FailedStep : "?");
    return;
  }
  ++SelForwarded;
  ConsolePrint("SEL-SENT id %04x:", RecordId);
  ConsolePrintHexLine("", Write.Bytes, 16);
}

void PrintDescriptor(const LoggedWrite &Write) { ConsolePrintHexLine("descriptor:", Write.Bytes, Write.CopiedLength); }

struct BmcCase {
  const CHAR8 *Name;
  ReportEntry Kind;
  RecordFields Fields;     // PCIe, memory-test and OEM-60 records
  UINT8 Socket;            // MCA records
  UINT8 Die;
  McaBankFill Bank;
  UINTN SelRecords;        // SEL records the report must produce
};

constexpr BmcCase BmcCases[] = {
    {"memory-correctable-ecc", ReportEntry::Mca, {}, 1, 1, {0, 16, McaVal, 0x0000000102040300}, 1},
    {"memory-uncorrectable-ecc", ReportEntry::Mca, {}, 1, 1, {0, 15, McaVal | McaUc, 0x0000000302040300}, 1},
    {"memory-address-command-correctable", ReportEntry::Mca, {}, 0, 2, {0, 15, McaVal | McaExt(4), 0}, 1},
    {"memory-address-command-deferred", ReportEntry::Mca, {}, 1, 3, {3, 16, McaVal | McaDeferred | McaExt(5), 0}, 1},
    {"data-fabric-offset-2", ReportEntry::Mca, {}, 1, 1, {2, 22, McaVal | McaExt(2), 0x0E}, 1},
    {"data-fabric-offset-1", ReportEntry::Mca, {}, 0, 0, {7, 22, McaVal | McaExt(2), 0x05}, 1},
    {"pci-serr", ReportEntry::Pcie, PcieSystemErrorReport, 0, 0, {}, 1},
    {"pci-perr", ReportEntry::Pcie, {4, {{PcieSeverity, 4, 2}, {PcieBus, 1, 0x40}, {PcieDevice, 1, 2}, {PcieFunction, 1, 0}}},
     0, 0, {}, 1},
    // No SEL form in the default variant: nothing may reach the BMC.
    {"memory-test-no-sel", ReportEntry::MemTest, {0, {}}, 0, 0, {}, 0},
    {"oem60-no-sel", ReportEntry::Oem60, {0, {}}, 0, 0, {}, 0},
};

UINT64 ReadLe(const UINT8 *Bytes, UINTN Offset, UINTN Width) {
  UINT64 Value = 0;
  for (UINTN B = 0; B < Width; ++B) Value |= static_cast<UINT64>(Bytes[Offset + B]) << (8 * B);
  return Value;
}

// The fields of the default variant's layouts that a report is read from.
struct JsonField {
  const CHAR8 *Name;
  UINT16 Offset;
  UINT8 Width;
};

constexpr JsonField McaBankFields[] = {{"number", BankNumberOffset, 8},
                                       {"status", BankStatusOffset, 8},
                                       {"addr", BankAddrOffset, 8},
                                       {"ipid", BankIpidOffset, 8},
                                       {"synd", BankSyndOffset, 8}};
constexpr JsonField PcieFields[] = {
    {"severity", PcieSeverity, 4}, {"bus", PcieBus, 1}, {"device", PcieDevice, 1}, {"function", PcieFunction, 1}};
constexpr JsonField MemTestFields[] = {{"socket", MemTestSocket, 2}, {"channel", MemTestChannel, 2}, {"dimm", MemTestDimm, 2}};
constexpr JsonField Oem60Fields[] = {{"severity", Oem60Severity, 4}, {"flags", Oem60Flags, 4}, {"error_id", Oem60ErrorId, 1}};

// elogsim's name of each kind of flat record, and its fields.
struct SentForm {
  ReportEntry Kind;
  const CHAR8 *Name;
  const JsonField *Fields;
  UINTN FieldCount;
};

template <UINTN N>
constexpr SentForm Form(ReportEntry Kind, const CHAR8 *Name, const JsonField (&Fields)[N]) {
  return {Kind, Name, Fields, N};
}

constexpr SentForm SentForms[] = {
    Form(ReportEntry::Pcie, "pcie", PcieFields),
    Form(ReportEntry::MemTest, "memtest", MemTestFields),
    Form(ReportEntry::Oem60, "oem60", Oem60Fields),
};

void PrintFields(const UINT8 *Record, const JsonField *Fields, UINTN Count) {
  for (UINTN I = 0; I < Count; ++I) {
    ConsolePrint("%a\"%a\":\"0x%lx\"", I == 0 ? "" : ",", Fields[I].Name,
                 ReadLe(Record, Fields[I].Offset, Fields[I].Width));
  }
}

// The report as the driver reads it, every field taken from the record's
// bytes (the filler included). The McaLocation and DIMM selector are left
// out: the default variant reads neither.
void PrintMcaReportSent(const UINT8 *Record) {
  UINTN Last = 0;
  for (UINTN E = 0; E < McaBankSlots; ++E) {
    if (ReadLe(Record, McaBanksOffset + E * McaBankSize + BankStatusOffset, 8) != 0) Last = E + 1;
  }
  ConsolePrint("REPORT-SENT {\"kind\":\"mca\",\"socket\":%u,\"die\":%u,\"banks\":[", Record[McaSocketOffset],
               Record[McaDieOffset]);
  for (UINTN E = 0; E < Last; ++E) {
    ConsolePrint("%a{", E == 0 ? "" : ",");
    PrintFields(Record + McaBanksOffset + E * McaBankSize, McaBankFields,
                sizeof(McaBankFields) / sizeof(McaBankFields[0]));
    ConsoleWrite("}");
  }
  ConsoleWrite("]}\n");
}

void PrintReportSent(const SentForm &Form, const UINT8 *Record) {
  ConsolePrint("REPORT-SENT {\"kind\":\"%a\",", Form.Name);
  PrintFields(Record, Form.Fields, Form.FieldCount);
  ConsoleWrite("}\n");
}

EFI_STATUS Report(HarnessContext &Context, const BmcCase &Case) {
  if (Case.Kind == ReportEntry::Mca) {
    UINT8 Record[McaRecordSize];
    BuildMcaReportRecord(Record, Case.Socket, Case.Die, &Case.Bank, 1);
    PrintMcaReportSent(Record);
    return SendReport(Context, Case.Kind, Record);
  }
  UINT8 Record[ReportRecordSize];
  BuildReportRecord(Record, Case.Fields);
  for (const SentForm &Form : SentForms) {
    if (Form.Kind == Case.Kind) PrintReportSent(Form, Record);
  }
  return SendReport(Context, Case.Kind, Record);
}

}  // namespace

void RunBmcChecks(HarnessContext &Context) {
  if (!Check("bmc/error-log-protocol-available", Context.ErrorLog != nullptr)) return;
  KcsBootServices = Context.BootServices;
  Context.SelLogger->Forward = ForwardToBmc;
  Context.DescriptorLogger->Forward = PrintDescriptor;
  InstallDescriptorLogger(Context);

  UINTN Expected = 0;
  CHAR8 Name[96];
  for (const BmcCase &Case : BmcCases) {
    ClearLoggers(Context);
    const UINTN Before = SelForwarded;
    ConsolePrint("report %a\n", Case.Name);
    CheckStatus(JoinName(Name, sizeof(Name), Case.Name, "entry-returns-success"), Report(Context, Case), EFI_SUCCESS);
    CheckValue(JoinName(Name, sizeof(Name), Case.Name, "sel-records-sent-to-bmc"), SelForwarded - Before,
               Case.SelRecords);
    Expected += Case.SelRecords;
  }
  ClearLoggers(Context);
  Context.SelLogger->Forward = nullptr;
  Context.DescriptorLogger->Forward = nullptr;
  CheckValue("bmc/sel-records-sent-in-all", SelForwarded, Expected);
  ConsolePrint("SEL-SENT-COUNT %u\n", SelForwarded);
}
