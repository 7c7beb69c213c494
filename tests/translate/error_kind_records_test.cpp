// The PCIe, memory-test and OEM kinds in both record variants, reported
// through the real protocol entries: the exact descriptor and SEL bytes each
// logger receives, the WriteLogData arguments, and what RecordBuffer holds.
#include <functional>
#include <string>

#include "error_records.h"
#include "report_fixture.h"
#include "sim/debug_print_peer.h"

namespace {

using report_test::Bytes;
using report_test::ReportFixture;

// Checks the bytes that PCIe, memory-test and OEM reports produce, in both record variants. Each
// table row pairs a deferred report with the descriptor, SEL record and final buffer it should
// give. One parameterized test loads the driver in the row's variant, adds a descriptor logger and
// a SEL logger, runs the report and compares. Both phases build in the same 16-byte RecordBuffer,
// descriptor first, so a SEL record ends up lying over its descriptor. A second fixture captures
// debug output to check the line that a memory-test report prints.
constexpr UINT8 D = RecordVariantDefault;
constexpr UINT8 F = RecordVariantF17M3;

// A PCIe record with the fields at the offsets of the variant's layout, and
// other values at the other layout's offsets, which must not be read.
PcieErrorRecord Pcie(UINT8 variant, UINT32 severity, UINT8 bus, UINT8 device, UINT8 function) {
  PcieErrorRecord r{};
  // The filler is neither zero nor a value the rows expect, so a read from an offset that belongs
  // to neither layout's fields would change the expected bytes.
  std::memset(r.Bytes, 0xC3, sizeof(r.Bytes));
  // Severity is set through the Default view for both variants, because the two layouts share its
  // offset; the F17M3 rows rely on this to pick their descriptor type.
  r.Default.Severity = severity;
  if (variant == F) {
    r.F17M3.Bus = bus;
    r.F17M3.Device = device;
    r.F17M3.Function = function;
    // Decoys for the layout not in use. If the F17M3 build read these, Event Data 2 would be 0xEE
    // and Event Data 3 would be 0x1D << 3 | 0x06 = 0xEE, values that appear in no row.
    r.Default.Bus = 0xEE;
    r.Default.Device = 0x1D;
    r.Default.Function = 0x06;
  } else {
    r.Default.Bus = bus;
    r.Default.Device = device;
    r.Default.Function = function;
    r.F17M3.Bus = 0xEE;
    r.F17M3.Device = 0x1D;
    r.F17M3.Function = 0x06;
  }
  return r;
}

MemTestErrorRecord MemTest(UINT16 socket, UINT16 channel, UINT16 dimm) {
  MemTestErrorRecord r{};
  // Fills the fields that are not set below with 0xA5, so a build that used one of them would not
  // match the row.
  std::memset(&r, 0xA5, sizeof r);
  r.Socket = socket;
  r.Channel = channel;
  r.Dimm = dimm;
  return r;
}

Oem50ErrorRecord Oem50(UINT32 errorWord) {
  Oem50ErrorRecord r{};
  std::memset(&r, 0xFF, sizeof r);
  r.ErrorWord = errorWord;
  return r;
}

Oem60ErrorRecord Oem60(UINT32 severity, UINT32 flags, UINT8 errorId) {
  Oem60ErrorRecord r{};
  std::memset(&r, 0x5C, sizeof r);
  r.Severity = severity;
  r.Flags = flags;
  r.ErrorId = errorId;
  return r;
}

using Report = std::function<EFI_STATUS(const ErrorLogProtocol &)>;

// Returns a report to be run later, since the rows exist before a test has loaded the driver and
// has a protocol to pass. The arguments are captured by value because they are gone by then. The
// record is a local of the lambda and lives until the entry returns.
Report PcieReport(UINT8 variant, UINT32 severity, UINT8 bus, UINT8 device, UINT8 function) {
  return [=](const ErrorLogProtocol &p) {
    const PcieErrorRecord r = Pcie(variant, severity, bus, device, function);
    return p.LogPcieError(&r);
  };
}
Report MemTestReport(UINT16 socket, UINT16 channel, UINT16 dimm) {
  return [=](const ErrorLogProtocol &p) {
    const MemTestErrorRecord r = MemTest(socket, channel, dimm);
    return p.LogMemTestError(&r);
  };
}
Report Oem40Report() {
  return [](const ErrorLogProtocol &p) {
    // The descriptor is fixed for each variant. Bytes of all ones would show up in it if the build
    // copied anything from the record.
    const UINT8 opaque[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    return p.LogOem40Error(opaque);
  };
}
Report Oem50Report(UINT32 errorWord) {
  return [=](const ErrorLogProtocol &p) {
    const Oem50ErrorRecord r = Oem50(errorWord);
    return p.LogOem50Error(&r);
  };
}
Report Oem60Report(UINT32 severity, UINT32 flags, UINT8 errorId) {
  return [=](const ErrorLogProtocol &p) {
    const Oem60ErrorRecord r = Oem60(severity, flags, errorId);
    return p.LogOem60Error(&r);
  };
}

struct KindCase {
  const char *name;
  UINT8 variant;
  Report report;
  Bytes descriptor;  // empty: no descriptor is sent
  Bytes sel;         // empty: no SEL record is sent
  Bytes buffer;      // RecordBuffer afterwards; empty: the SEL record, or else the descriptor over zeros
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// KindCase. It makes failures show the row's name instead of a dump of the struct.
void PrintTo(const KindCase &c, std::ostream *os) { *os << c.name; }

// Takes bytes 0 and 1 of the SEL record from the descriptor, as the SEL build leaves those two in
// place. Nothing past index 1 is read, so a two-byte list such as {0x90, 0x60} is enough.
Bytes Sel(const Bytes &descriptor, uint8_t sensorType, uint8_t ed1, uint8_t ed2, uint8_t ed3) {
  return report_test::SelBytes(descriptor[0], descriptor[1], sensorType, ed1, ed2, ed3);
}

// Gives the buffer after a report without a SEL record: for {0x09, 0x04, 0x00}, those three bytes
// and thirteen zeros. The descriptor must not exceed 16 bytes, or the copy would run past the
// vector.
Bytes DescriptorOverZeros(const Bytes &descriptor) {
  Bytes b(16, 0);
  std::copy(descriptor.begin(), descriptor.end(), b.begin());
  return b;
}

const Bytes PciSystem = {0x0A, 0x06, 0x00};
const Bytes PciParity = {0x09, 0x06, 0x00};
const Bytes MemTestDescriptor = {0x90, 0xA0, 0x00};

// Event Data 3 of a PCIe row is device << 3 | function cut to a byte: device 3, function 1 gives
// 0x19, and device 0x20 gives 0x100, which becomes 0x00. Memory-test rows pack channel << 4 | dimm
// into Event Data 2, so channel 5, DIMM 1 gives 0x51, and keep the low byte of the socket in Event
// Data 3. For OEM 50, 0x00FC0000 >> 18 is 0x3F, while 0xFC03FFFF has bits 25:18 clear and gives
// 0x00.
std::vector<KindCase> Cases() {
  return {
      // PCIe, VariantDefault: fixed descriptor, Severity 0 and 1 give SERR (5).
      {"PcieDefaultSeverity0", D, PcieReport(D, 0, 0x12, 3, 1), PciParity, Sel(PciParity, 0x13, 0xA5, 0x12, 0x19), {}},
      {"PcieDefaultSeverity1", D, PcieReport(D, 1, 0x80, 0x1F, 7), PciParity, Sel(PciParity, 0x13, 0xA5, 0x80, 0xFF), {}},
      {"PcieDefaultSeverity2", D, PcieReport(D, 2, 0x00, 0, 0), PciParity, Sel(PciParity, 0x13, 0xA4, 0x00, 0x00), {}},
      {"PcieDefaultSeverityHigh", D, PcieReport(D, 0xFFFFFFFF, 0xFF, 1, 2), PciParity,
       Sel(PciParity, 0x13, 0xA4, 0xFF, 0x0A), {}},
      {"PcieDefaultDeviceOverflows", D, PcieReport(D, 2, 0x01, 0x20, 0), PciParity,
       Sel(PciParity, 0x13, 0xA4, 0x01, 0x00), {}},
      {"PcieDefaultFunctionIsOred", D, PcieReport(D, 2, 0x01, 0x01, 0x0F), PciParity,
       Sel(PciParity, 0x13, 0xA4, 0x01, 0x0F), {}},
      // PCIe, VariantF17M3: the descriptor type follows the severity.
      {"PcieF17M3Severity0", F, PcieReport(F, 0, 0x12, 3, 1), PciSystem, Sel(PciSystem, 0x13, 0xA5, 0x12, 0x19), {}},
      {"PcieF17M3Severity1", F, PcieReport(F, 1, 0x34, 0x1F, 7), PciSystem, Sel(PciSystem, 0x13, 0xA5, 0x34, 0xFF), {}},
      {"PcieF17M3Severity2", F, PcieReport(F, 2, 0x12, 3, 1), PciParity, Sel(PciParity, 0x13, 0xA4, 0x12, 0x19), {}},
      {"PcieF17M3Severity7", F, PcieReport(F, 7, 0x12, 3, 1), PciParity, Sel(PciParity, 0x13, 0xA4, 0x12, 0x19), {}},
      {"PcieF17M3DeviceOverflows", F, PcieReport(F, 0, 0x00, 0x20, 0), PciSystem,
       Sel(PciSystem, 0x13, 0xA5, 0x00, 0x00), {}},
      // Memory test: VariantF17M3 only.
      {"MemTestF17M3", F, MemTestReport(1, 5, 1), MemTestDescriptor, Sel(MemTestDescriptor, 0x0C, 0xA4, 0x51, 0x01), {}},
      {"MemTestF17M3ChannelOverflows", F, MemTestReport(0x1FF, 0x10, 0), MemTestDescriptor,
       Sel(MemTestDescriptor, 0x0C, 0xA4, 0x00, 0xFF), {}},
      {"MemTestF17M3DimmIsOred", F, MemTestReport(0xABCD, 1, 0x1F), MemTestDescriptor,
       Sel(MemTestDescriptor, 0x0C, 0xA4, 0x1F, 0xCD), {}},
      {"MemTestDefaultSendsNothing", D, MemTestReport(1, 5, 1), {}, {}, Bytes(16, 0)},
      // OEM 40: a descriptor only.
      {"Oem40Default", D, Oem40Report(), {0x09, 0x04, 0x00}, {}, {}},
      {"Oem40F17M3", F, Oem40Report(), {0x09, 0x40, 0x00}, {}, {}},
      // OEM 50: bits 25:18 of ErrorWord, a descriptor only.
      {"Oem50DefaultCodeByte", D, Oem50Report(0x00FC0000), {0x09, 0x05, 0x3F}, {}, {}},
      {"Oem50DefaultAllOnes", D, Oem50Report(0xFFFFFFFF), {0x09, 0x05, 0xFF}, {}, {}},
      {"Oem50DefaultBitsOutside", D, Oem50Report(0xFC03FFFF), {0x09, 0x05, 0x00}, {}, {}},
      {"Oem50F17M3CodeByte", F, Oem50Report(0x00FC0000), {0x09, 0x50, 0x3F}, {}, {}},
      {"Oem50F17M3LowestBit", F, Oem50Report(0x00040000), {0x09, 0x50, 0x01}, {}, {}},
      {"Oem50F17M3HighestBit", F, Oem50Report(0x02000000), {0x09, 0x50, 0x80}, {}, {}},
      // OEM 60, VariantF17M3: SEL only with bit 2 of Flags.
      {"Oem60F17M3Severity1", F, Oem60Report(1, 0x4, 0x33), {0x90, 0x60, 0x01},
       Sel({0x90, 0x60}, 0xC0, 0xA2, 0x33, 0x60), {}},
      {"Oem60F17M3Severity0", F, Oem60Report(0, 0xFFFFFFFF, 0xFE), {0x90, 0x60, 0x01},
       Sel({0x90, 0x60}, 0xC0, 0xA1, 0xFE, 0x60), {}},
      {"Oem60F17M3Severity2", F, Oem60Report(2, 0x4, 0x00), {0x90, 0x60, 0x01},
       Sel({0x90, 0x60}, 0xC0, 0xA1, 0x00, 0x60), {}},
      // Without the flag the SEL build stops before Event Data 3; what it
      // wrote stays in the buffer and nothing is sent.
      {"Oem60F17M3FlagClear", F, Oem60Report(1, 0x3, 0x33), {0x90, 0x60, 0x00}, {},
       report_test::SelBytes(0x90, 0x60, 0xC0, 0xA2, 0x33, 0x00)},
      // OEM 60, VariantDefault: the PCIe descriptor, no SEL record.
      {"Oem60Default", D, Oem60Report(1, 0x4, 0x33), PciParity, {}, {}},
      {"Oem60DefaultFlagClear", D, Oem60Report(0, 0x0, 0x00), PciParity, {}, {}},
  };
}

class ErrorKindTest : public ReportFixture, public ::testing::WithParamInterface<KindCase> {};

TEST_P(ErrorKindTest, LoggersReceiveTheseBytes) {
  const KindCase &c = GetParam();
  // The driver is loaded before the loggers are added, and the variant has to match the one the
  // row's record was laid out for.
  LoadAs(c.variant);
  sim::RecordingLogger &smbios = AddLogger({LogTypeSmbios});
  sim::RecordingLogger &ipmi = AddLogger({LogTypeIpmi});

  // The entry returns EFI_SUCCESS even for rows where nothing is sent, so the status proves little
  // and the loggers' writes carry the real check.
  EXPECT_EQ(c.report(Protocol()), EFI_SUCCESS);

  // The size is asserted, not just expected, because the next line indexes writes[0].
  ASSERT_EQ(smbios.writes.size(), c.descriptor.empty() ? 0u : 1u);
  if (!c.descriptor.empty()) ExpectDescriptorWrite(smbios.writes[0], c.descriptor);
  ASSERT_EQ(ipmi.writes.size(), c.sel.empty() ? 0u : 1u);
  if (!c.sel.empty()) ExpectSelWrite(ipmi.writes[0], c.sel);

  // An explicit buffer wins, then the SEL record, which was built last, then the descriptor alone.
  // A SEL build that stops halfway fits neither fallback, so its row has to spell the buffer out.
  const Bytes expectedBuffer = !c.buffer.empty() ? c.buffer : !c.sel.empty() ? c.sel : DescriptorOverZeros(c.descriptor);
  EXPECT_EQ(Buffer(), expectedBuffer);
}

// The row names become test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, ErrorKindTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<KindCase> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The memory-test debug line.

class MemTestDebugLineTest : public ReportFixture {
 protected:
  // The base fixture is set up first, and the peer is installed before the test body loads the
  // driver.
  void SetUp() override {
    ReportFixture::SetUp();
    peer.Install();
  }
  sim::DebugPrintPeer peer;
};

TEST_F(MemTestDebugLineTest, PrintedAtLevel40WithTheWidenedFields) {
  LoadAs(F);
  sim::RecordingLogger &ipmi = AddLogger({LogTypeIpmi});
  // Drops whatever was printed while loading and adding the logger, so the counts below cover the
  // reports alone.
  peer.messages.clear();

  const MemTestErrorRecord r = MemTest(1, 5, 1);
  EXPECT_EQ(Protocol().LogMemTestError(&r), EFI_SUCCESS);
  ASSERT_EQ(peer.messages.size(), 1u);
  EXPECT_EQ(peer.messages[0].level, 0x40u);
  EXPECT_EQ(peer.messages[0].format, "Mem Test Error: Socket %x Channel %x DIMM %x\n");
  EXPECT_EQ(peer.messages[0].arguments, (std::vector<uint64_t>{1, 5, 1}));
  EXPECT_EQ(peer.messages[0].text, "Mem Test Error: Socket 1 Channel 5 DIMM 1\n");
  ASSERT_EQ(ipmi.writes.size(), 1u);

  // Full 16-bit values reach the line; only the SEL bytes are truncated.
  const MemTestErrorRecord wide = MemTest(0xABCD, 0x1234, 0xFFFF);
  EXPECT_EQ(Protocol().LogMemTestError(&wide), EFI_SUCCESS);
  // The messages were not cleared after the first report, so the second line is at index 1.
  ASSERT_EQ(peer.messages.size(), 2u);
  EXPECT_EQ(peer.messages[1].arguments, (std::vector<uint64_t>{0xABCD, 0x1234, 0xFFFF}));
  EXPECT_EQ(peer.messages[1].text, "Mem Test Error: Socket abcd Channel 1234 DIMM ffff\n");
}

// VariantDefault runs no memory-test builder, and the missing line shows that the print belongs to
// that build and not to the entry itself.
TEST_F(MemTestDebugLineTest, NoLineInVariantDefault) {
  LoadAs(D);
  peer.messages.clear();
  const MemTestErrorRecord r = MemTest(1, 5, 1);
  EXPECT_EQ(Protocol().LogMemTestError(&r), EFI_SUCCESS);
  EXPECT_TRUE(peer.messages.empty());
}

// The line prints fields of the record, so the null check has to come before it, even in the
// variant that does print.
TEST_F(MemTestDebugLineTest, NoLineForANullRecord) {
  LoadAs(F);
  peer.messages.clear();
  EXPECT_EQ(Protocol().LogMemTestError(nullptr), EFI_SUCCESS);
  EXPECT_TRUE(peer.messages.empty());
}

}  // namespace
