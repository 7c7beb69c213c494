// The two phases of the error-report entries: which logger receives, with
// which arguments, that one phase does not depend on the other, what a NULL
// record does, the reserved entries, and what RecordBuffer carries from one
// build to the next.
#include <string>

#include "error_records.h"
#include "report_fixture.h"
#include "targets/log_target_table.h"

namespace {

using report_test::Bytes;
using report_test::ReportFixture;
using report_test::SelBytes;
using sim::RecordingLogger;

// Drives the protocol entries and checks where the results go. A report builds a descriptor and
// hands it to the first type 0 slot of LogTargetTable, then builds a SEL record and hands it to
// the first type 1 slot, searching the table anew for the second phase. The tests fill the table
// by installing loggers or by writing slots directly, then look at the writes and at RecordBuffer.
// The buffer is shared by both phases and is not cleared between reports, so several checks depend
// on the order of the calls.
constexpr UINT8 D = RecordVariantDefault;
constexpr UINT8 F = RecordVariantF17M3;

// Bytes not set here stay zero. Read through the F17M3 layout, such a record therefore has bus,
// device and function 0 but still the given severity, whose offset is common to both layouts.
PcieErrorRecord DefaultPcie(UINT32 severity, UINT8 bus, UINT8 device, UINT8 function) {
  PcieErrorRecord r{};
  r.Default.Severity = severity;
  r.Default.Bus = bus;
  r.Default.Device = device;
  r.Default.Function = function;
  return r;
}

const Bytes PcieDescriptor = {0x09, 0x06, 0x00};
// Severity 0 gives 0xA5, bus 0x12 is copied, and device 3, function 1 gives 3 << 3 | 1 = 0x19.
// This has to stay in step with the record that ReportPcie sends.
const Bytes PcieSel = SelBytes(0x09, 0x06, 0x13, 0xA5, 0x12, 0x19);

class DispatchTest : public ReportFixture {
 protected:
  // Uses the Default layout whichever variant is loaded. Under VariantF17M3 the result is a
  // different descriptor and zero location bytes, not PcieDescriptor and PcieSel.
  EFI_STATUS ReportPcie() {
    const PcieErrorRecord r = DefaultPcie(0, 0x12, 3, 1);
    return Protocol().LogPcieError(&r);
  }
};

TEST_F(DispatchTest, OnlyTheFirstLoggerOfEachTypeEvenWhenItsWriteFails) {
  LoadAs(D);
  RecordingLogger &a = AddLogger({LogTypeSmbios});
  RecordingLogger &b = AddLogger({LogTypeIpmi});
  RecordingLogger &c = AddLogger({LogTypeSmbios});
  RecordingLogger &e = AddLogger({LogTypeIpmi});
  // Both first loggers fail, with different errors. The test shows that the error is not returned
  // to the caller, that no second logger of the type is tried, and that a failed descriptor write
  // does not hold back the SEL record.
  a.writeAnswer = EFI_DEVICE_ERROR;
  b.writeAnswer = EFI_OUT_OF_RESOURCES;

  EXPECT_EQ(ReportPcie(), EFI_SUCCESS);
  ASSERT_EQ(a.writes.size(), 1u);
  ExpectDescriptorWrite(a.writes[0], PcieDescriptor);
  ASSERT_EQ(b.writes.size(), 1u);
  ExpectSelWrite(b.writes[0], PcieSel);
  EXPECT_TRUE(c.writes.empty());
  EXPECT_TRUE(e.writes.empty());
}

TEST_F(DispatchTest, ScanSkipsEmptySlotsAndOtherTypes) {
  LoadAs(D);
  // These loggers are never installed; the layouts below just point at their interfaces, so slot
  // order is under the test's control and not the discovery pass's.
  RecordingLogger x, y, smbios, ipmi, late;
  struct Layout {
    LogTargetSlot slots[LogTargetSlotCount];
    RecordingLogger *descriptorTo;
    RecordingLogger *selTo;
  };
  // In the first layout ipmi in slot 2 comes before late in slot 4, both type 1, so late must get
  // nothing. In the second, slot 0 has type 1 but a null interface and must be passed over for
  // slot 3. In the third, the two filled slots have types 3 and 2, so neither phase finds a
  // logger.
  const Layout layouts[] = {
      {{{x.Interface(), 2, 0}, {nullptr, 0, 0}, {ipmi.Interface(), 1, 0}, {smbios.Interface(), 0, 0},
        {late.Interface(), 1, 0}},
       &smbios, &ipmi},
      {{{nullptr, 1, 0}, {nullptr, 0, 0}, {y.Interface(), 4, 0}, {ipmi.Interface(), 1, 0},
        {smbios.Interface(), 0, 0}},
       &smbios, &ipmi},
      {{{x.Interface(), 3, 0}, {y.Interface(), 2, 0}, {nullptr, 0, 0}, {nullptr, 1, 0}, {nullptr, 0, 0}},
       nullptr, nullptr},
  };
  for (const Layout &layout : layouts) {
    // The loggers are shared by the layouts, so earlier writes are dropped before each round.
    for (RecordingLogger *l : {&x, &y, &smbios, &ipmi, &late}) l->writes.clear();
    // Overwrites the whole table, so no slot from the previous layout remains.
    std::memcpy(LogTargetTable, layout.slots, sizeof(LogTargetTable));
    EXPECT_EQ(ReportPcie(), EFI_SUCCESS);
    EXPECT_TRUE(x.writes.empty());
    EXPECT_TRUE(y.writes.empty());
    EXPECT_TRUE(late.writes.empty());
    if (layout.descriptorTo != nullptr) {
      ASSERT_EQ(layout.descriptorTo->writes.size(), 1u);
      ExpectDescriptorWrite(layout.descriptorTo->writes[0], PcieDescriptor);
    } else {
      EXPECT_TRUE(smbios.writes.empty());
    }
    if (layout.selTo != nullptr) {
      ASSERT_EQ(layout.selTo->writes.size(), 1u);
      ExpectSelWrite(layout.selTo->writes[0], PcieSel);
    } else {
      EXPECT_TRUE(ipmi.writes.empty());
    }
  }
}

TEST_F(DispatchTest, NoLoggerBuildsAndWritesNothingAndCallsNoService) {
  LoadAs(D);
  // Loading the driver may itself call services; from here on, the list covers the report alone.
  sim::Firmware::Get().ClearCalls();
  EXPECT_EQ(ReportPcie(), EFI_SUCCESS);
  // The SEL record over the descriptor's first two bytes shows that building does not wait for a
  // logger to be found.
  EXPECT_EQ(Buffer(), PcieSel);  // both builders ran
  EXPECT_TRUE(sim::Firmware::Get().Calls().empty());
  EXPECT_EQ(sim::Firmware::Get().CurrentTpl(), TPL_APPLICATION);
}

TEST_F(DispatchTest, EachPhaseFindsItsOwnType) {
  LoadAs(D);
  RecordingLogger &ipmi = AddLogger({LogTypeIpmi});
  // There is no type 0 logger yet, so the descriptor is built and dropped while the SEL record
  // still goes out.
  EXPECT_EQ(ReportPcie(), EFI_SUCCESS);
  ASSERT_EQ(ipmi.writes.size(), 1u);
  ExpectSelWrite(ipmi.writes[0], PcieSel);

  // A logger serving both types is recorded as type 0 only: it receives the
  // descriptor and the SEL record finds no logger.
  RecordingLogger &both = AddLogger({LogTypeSmbios, LogTypeIpmi});
  EXPECT_EQ(ReportPcie(), EFI_SUCCESS);
  ASSERT_EQ(both.writes.size(), 1u);
  ExpectDescriptorWrite(both.writes[0], PcieDescriptor);
  // The second SEL record goes to the ipmi logger added earlier, which makes one write per report.
  ASSERT_EQ(ipmi.writes.size(), 2u);
  ExpectSelWrite(ipmi.writes[1], PcieSel);
}

TEST_F(DispatchTest, LoggerInstalledAfterTheDriverReceivesRecords) {
  LoadAs(F);
  // Reported with no logger present. The single write per logger below shows that this report is
  // not kept and delivered later.
  EXPECT_EQ(ReportPcie(), EFI_SUCCESS);
  RecordingLogger &smbios = AddLogger({LogTypeSmbios});
  RecordingLogger &ipmi = AddLogger({LogTypeIpmi});
  EXPECT_EQ(ReportPcie(), EFI_SUCCESS);
  ASSERT_EQ(smbios.writes.size(), 1u);
  // Severity 0 under VariantF17M3 selects type 0x0A, where VariantDefault would give 0x09.
  ExpectDescriptorWrite(smbios.writes[0], {0x0A, 0x06, 0x00});
  ASSERT_EQ(ipmi.writes.size(), 1u);
  // A zero F17M3 layout: bus, device and function 0.
  ExpectSelWrite(ipmi.writes[0], SelBytes(0x0A, 0x06, 0x13, 0xA5, 0x00, 0x00));
}

TEST_F(DispatchTest, InstanceServingNoTypeNeverReceivesARecord) {
  LoadAs(D);
  RecordingLogger &ipmi = AddLogger({LogTypeIpmi});
  RecordingLogger &none = AddLogger({});
  EXPECT_EQ(ReportPcie(), EFI_SUCCESS);
  // One byte is enough, since the OEM 40 descriptor is fixed and the record just has to be
  // non-null.
  const UINT8 opaque = 0;
  EXPECT_EQ(Protocol().LogOem40Error(&opaque), EFI_SUCCESS);  // a descriptor, and no logger of type 0
  EXPECT_TRUE(none.writes.empty());
  ASSERT_EQ(ipmi.writes.size(), 1u);
  ExpectSelWrite(ipmi.writes[0], PcieSel);
}

TEST_F(DispatchTest, OneFailedPhaseDoesNotStopTheOther) {
  LoadAs(F);
  RecordingLogger &smbios = AddLogger({LogTypeSmbios});
  RecordingLogger &ipmi = AddLogger({LogTypeIpmi});
  Oem60ErrorRecord r{};
  // 0x3 sets the two bits below the one that is tested. The descriptor still goes out, with byte 2
  // as 0x00, while with 0x4 it is 0x01.
  r.Flags = 0x3;  // bit 2 clear: no SEL record
  r.Severity = 1;
  EXPECT_EQ(Protocol().LogOem60Error(&r), EFI_SUCCESS);
  ASSERT_EQ(smbios.writes.size(), 1u);
  ExpectDescriptorWrite(smbios.writes[0], {0x90, 0x60, 0x00});
  EXPECT_TRUE(ipmi.writes.empty());

  // The next report's phases run as usual.
  r.Flags = 0x4;
  EXPECT_EQ(Protocol().LogOem60Error(&r), EFI_SUCCESS);
  ASSERT_EQ(smbios.writes.size(), 2u);
  ExpectDescriptorWrite(smbios.writes[1], {0x90, 0x60, 0x01});
  ASSERT_EQ(ipmi.writes.size(), 1u);
  // Severity 1 gives 0xA2, and Event Data 2 is 0x00 because ErrorId was left zero.
  ExpectSelWrite(ipmi.writes[0], SelBytes(0x90, 0x60, 0xC0, 0xA2, 0x00, 0x60));
}

// A logger whose descriptor write installs another logger, as a driver
// loaded meanwhile would: the discovery pass runs inside the entry call (the
// entry runs below TPL_CALLBACK) and the SEL phase reads the rebuilt table.
struct InstallingLogger {
  // Has to remain the first member, because From turns the interface pointer straight back into
  // the object.
  ElogRedirectProtocol interface{Write, nullptr, nullptr, Activate};
  // Not owned, and used once: Write sets it to null after installing, so later writes do not
  // install the same logger again.
  RecordingLogger *toInstall = nullptr;
  std::vector<Bytes> writes;

  static InstallingLogger *From(ElogRedirectProtocol *This) { return reinterpret_cast<InstallingLogger *>(This); }
  static EFI_STATUS EFIAPI Write(ElogRedirectProtocol *This, UINT8 *Data, UINT32, BOOLEAN, UINTN DataSize,
                                 UINT64 *) {
    InstallingLogger *self = From(This);
    // Copies the bytes, as the SEL phase builds over the same buffer right after this returns.
    self->writes.emplace_back(Data, Data + DataSize);
    if (self->toInstall != nullptr) {
      self->toInstall->Install();
      self->toInstall = nullptr;
    }
    return EFI_SUCCESS;
  }
  // Answers success for type 0 alone, so discovery records this logger as the descriptor's target
  // and leaves the SEL record to the one installed later.
  static EFI_STATUS EFIAPI Activate(ElogRedirectProtocol *, UINT32 LogType, BOOLEAN *, UINT32 *) {
    return LogType == LogTypeSmbios ? EFI_SUCCESS : EFI_NOT_FOUND;
  }
};
// Guards the cast in From: a member placed before the interface would make it return a wrong
// address.
static_assert(offsetof(InstallingLogger, interface) == 0);

TEST_F(DispatchTest, TableRebuiltBetweenThePhasesIsReadAfresh) {
  LoadAs(D);
  InstallingLogger first;
  RecordingLogger ipmi;
  ipmi.activateAnswers = RecordingLogger::Serving({LogTypeIpmi});
  first.toInstall = &ipmi;
  // Installing runs the discovery pass at once, which is why the next lines can already check the
  // table.
  ASSERT_NE(sim::Firmware::Get().Install(ElogRedirectProtocolGuid, &first.interface), nullptr);
  ASSERT_EQ(LogTargetTable[0].Interface, &first.interface);
  // The SEL phase has no target when the report starts. A dispatcher that looked up both loggers
  // before the first write would lose the SEL record.
  ASSERT_EQ(LogTargetTable[1].Interface, nullptr);

  EXPECT_EQ(ReportPcie(), EFI_SUCCESS);
  EXPECT_EQ(first.writes, (std::vector<Bytes>{PcieDescriptor}));
  EXPECT_EQ(LogTargetTable[1].Interface, ipmi.Interface());
  ASSERT_EQ(ipmi.writes.size(), 1u);
  ExpectSelWrite(ipmi.writes[0], PcieSel);
}

// ---------------------------------------------------------------------------
// NULL records and the reserved entries: nothing is built or written.

struct NullCase {
  const char *name;
  UINT8 variant;
  // A plain function pointer is enough because the lambdas in the table capture nothing.
  EFI_STATUS (*report)(const ErrorLogProtocol &);
};

void PrintTo(const NullCase &c, std::ostream *os) { *os << c.name; }

class NullRecordTest : public ReportFixture, public ::testing::WithParamInterface<NullCase> {};

TEST_P(NullRecordTest, NothingBuiltNothingWritten) {
  LoadAs(GetParam().variant);
  RecordingLogger &smbios = AddLogger({LogTypeSmbios});
  RecordingLogger &ipmi = AddLogger({LogTypeIpmi});
  // A pattern other than zero also reveals a build that writes zeros, which a cleared buffer would
  // hide.
  FillBuffer(0x77);
  // Adding the loggers goes through the firmware, so those calls are discarded before the report.
  sim::Firmware::Get().ClearCalls();
  EXPECT_EQ(GetParam().report(Protocol()), EFI_SUCCESS);
  EXPECT_TRUE(smbios.writes.empty());
  EXPECT_TRUE(ipmi.writes.empty());
  EXPECT_EQ(Buffer(), Bytes(16, 0x77));
  EXPECT_TRUE(sim::Firmware::Get().Calls().empty());
}

const UINT8 SomeBytes[0x80] = {1, 2, 3};
// A valid selector for the MCA rows, so that the null record is what stops them and not a null
// selector.
const UINT8 Dimm = 0;

// The record kinds are tried with null in both variants. The reserved entries get null in one
// variant and a real pointer in the other, to show that they do nothing with a record either.
INSTANTIATE_TEST_SUITE_P(
    Entries, NullRecordTest,
    ::testing::Values(
        NullCase{"McaDefault", D, [](const ErrorLogProtocol &p) { return p.LogMcaError(nullptr, &Dimm, nullptr, 3); }},
        NullCase{"McaF17M3", F, [](const ErrorLogProtocol &p) { return p.LogMcaError(nullptr, &Dimm, nullptr, 3); }},
        NullCase{"Oem40Default", D, [](const ErrorLogProtocol &p) { return p.LogOem40Error(nullptr); }},
        NullCase{"Oem40F17M3", F, [](const ErrorLogProtocol &p) { return p.LogOem40Error(nullptr); }},
        NullCase{"Oem50Default", D, [](const ErrorLogProtocol &p) { return p.LogOem50Error(nullptr); }},
        NullCase{"Oem50F17M3", F, [](const ErrorLogProtocol &p) { return p.LogOem50Error(nullptr); }},
        NullCase{"PcieDefault", D, [](const ErrorLogProtocol &p) { return p.LogPcieError(nullptr); }},
        NullCase{"PcieF17M3", F, [](const ErrorLogProtocol &p) { return p.LogPcieError(nullptr); }},
        NullCase{"MemTestDefault", D, [](const ErrorLogProtocol &p) { return p.LogMemTestError(nullptr); }},
        NullCase{"MemTestF17M3", F, [](const ErrorLogProtocol &p) { return p.LogMemTestError(nullptr); }},
        NullCase{"Oem60Default", D, [](const ErrorLogProtocol &p) { return p.LogOem60Error(nullptr); }},
        NullCase{"Oem60F17M3", F, [](const ErrorLogProtocol &p) { return p.LogOem60Error(nullptr); }},
        // A valid memory-test record in VariantDefault: no builder runs.
        NullCase{"MemTestDefaultValidRecord", D,
                 [](const ErrorLogProtocol &p) {
                   // The pointer is not null, so the empty result comes from the variant having no
                   // memory-test builder and not from the null check.
                   return p.LogMemTestError(reinterpret_cast<const MemTestErrorRecord *>(SomeBytes));
                 }},
        NullCase{"Reserved5Null", F, [](const ErrorLogProtocol &p) { return p.Reserved5(nullptr); }},
        NullCase{"Reserved6Null", D, [](const ErrorLogProtocol &p) { return p.Reserved6(nullptr); }},
        NullCase{"Reserved7Null", F, [](const ErrorLogProtocol &p) { return p.Reserved7(nullptr); }},
        NullCase{"Reserved5Record", D, [](const ErrorLogProtocol &p) { return p.Reserved5(SomeBytes); }},
        NullCase{"Reserved6Record", F, [](const ErrorLogProtocol &p) { return p.Reserved6(SomeBytes); }},
        NullCase{"Reserved7Record", D, [](const ErrorLogProtocol &p) { return p.Reserved7(SomeBytes); }}),
    [](const ::testing::TestParamInfo<NullCase> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// What RecordBuffer carries from one build to the next.

TEST_F(DispatchTest, BytesABuildDoesNotWriteKeepTheirEarlierContents) {
  LoadAs(F);
  RecordingLogger &smbios = AddLogger({LogTypeSmbios});
  RecordingLogger &ipmi = AddLogger({LogTypeIpmi});
  // Starts from all ones, so that the bytes a build leaves alone can be told from zeros it wrote.
  FillBuffer(0xFF);

  // A 3-byte descriptor over 0xFF.
  EXPECT_EQ(Protocol().LogOem40Error(SomeBytes), EFI_SUCCESS);
  // OEM 40 has no SEL record, so nothing touches bytes 3 to 15 after the descriptor.
  EXPECT_EQ(Buffer(), Bytes({0x09, 0x40, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                             0xFF, 0xFF}));

  // The SEL record's bytes 0-1 are its descriptor's bytes 0-1.
  PcieErrorRecord pcie{};
  // Severity 2 selects type 0x09 and 0xA4, and device 2, function 3 gives 2 << 3 | 3 = 0x13.
  pcie.F17M3.Severity = 2;
  pcie.F17M3.Bus = 0x40;
  pcie.F17M3.Device = 2;
  pcie.F17M3.Function = 3;
  EXPECT_EQ(Protocol().LogPcieError(&pcie), EFI_SUCCESS);
  ASSERT_EQ(ipmi.writes.size(), 1u);
  ExpectSelWrite(ipmi.writes[0], SelBytes(0x09, 0x06, 0x13, 0xA4, 0x40, 0x13));

  // The next descriptor goes out as its three bytes over that SEL record.
  Oem50ErrorRecord oem50{};
  oem50.ErrorWord = 0x00FC0000;
  EXPECT_EQ(Protocol().LogOem50Error(&oem50), EFI_SUCCESS);
  // OEM 40, PCIe and OEM 50 have sent one descriptor each, so the last is at index 2.
  ASSERT_EQ(smbios.writes.size(), 3u);
  ExpectDescriptorWrite(smbios.writes[2], {0x09, 0x50, 0x3F});
  Bytes expected = SelBytes(0x09, 0x50, 0x13, 0xA4, 0x40, 0x13);
  // SelBytes fills byte 2 as a SEL record has it, but the OEM 50 descriptor was built over it:
  // 0x00FC0000 >> 18 = 0x3F. Bytes 3 to 15 are still those of the PCIe SEL record.
  expected[2] = 0x3F;
  EXPECT_EQ(Buffer(), expected);
}

}  // namespace
