// LogMcaError's two phases: the arguments it hands to each variant's
// builders (BankIndex, DimmSelector, McaLocation), its 4-byte descriptor
// writes (a successful MCA descriptor build always sets byte 3, so nothing
// stale goes out), and a SEL record written when only the descriptor build
// failed.
#include <cstring>
#include <vector>

#include "mca_error_record.h"
#include "report_fixture.h"
#include "sim/debug_print_peer.h"

namespace {

using report_test::Bytes;
using report_test::ReportFixture;
using report_test::SelBytes;
using sim::RecordingLogger;

constexpr UINT8 D = RecordVariantDefault;
constexpr UINT8 F = RecordVariantF17M3;

struct Bank {
  UINT64 bankNumber;
  UINT64 status;
  UINT64 addr;
  UINT64 ipid;
  UINT64 synd;
};

// Bank kinds of the VariantF17M3 layout.
constexpr Bank UmcDramEcc = {0, 0x8000000000000000ULL, 0, 0x0000009600150F00ULL, 0};
constexpr Bank UmcExt4 = {0, 0x8000000000040000ULL, 0x0000000400000000ULL, 0x0000009600350F00ULL, 0};
constexpr Bank CoreL2Uncorrected = {0, 0xA000000000000000ULL, 0, 0x000200B000000000ULL, 0};

// A record in the VariantF17M3 layout: Socket 1, Die 2, these banks.
struct F17M3Record {
  alignas(8) UINT8 bytes[sizeof(McaErrorRecord)] = {};
  explicit F17M3Record(std::initializer_list<Bank> banks) {
    auto *r = reinterpret_cast<McaErrorRecord *>(bytes);
    r->Socket = 1;
    r->Die = 2;
    r->BankCount = static_cast<UINT8>(banks.size());
    UINT8 i = 0;
    for (const Bank &b : banks) {
      McaBankEntry e{};
      e.McaStatus = b.status;
      e.McaAddr = b.addr;
      e.McaIpid = b.ipid;
      e.McaSynd = b.synd;
      std::memcpy(bytes + VariantF17M3::McaBanksOffset + sizeof(McaBankEntry) * i++, &e, sizeof e);
    }
  }
  const McaErrorRecord *get() const { return reinterpret_cast<const McaErrorRecord *>(bytes); }
  // Leaves the banks from Count on in place, behind the end the record claims.
  void SetBankCount(UINT8 count) { reinterpret_cast<McaErrorRecord *>(bytes)->BankCount = count; }
};

// A record in the VariantDefault layout: Socket 1, Die 1, these entries from 0.
struct DefaultRecord {
  McaErrorRecord record{};
  explicit DefaultRecord(std::initializer_list<Bank> banks) {
    record.Socket = 1;
    record.Die = 1;
    size_t i = 0;
    for (const Bank &b : banks) {
      record.Banks[i].BankNumber = b.bankNumber;
      record.Banks[i].McaStatus = b.status;
      record.Banks[i].McaSynd = b.synd;
      ++i;
    }
  }
  const McaErrorRecord *get() const { return &record; }
};

McaLocation Location(UINT8 socket, UINT8 channel) {
  McaLocation l{};
  l.Socket = socket;
  l.Channel = channel;
  return l;
}

class LogMcaErrorTest : public ReportFixture {
 protected:
  void Load(UINT8 variant) {
    LoadAs(variant);
    smbios = &AddLogger({LogTypeSmbios});
    ipmi = &AddLogger({LogTypeIpmi});
  }
  RecordingLogger *smbios = nullptr;
  RecordingLogger *ipmi = nullptr;
  const UINT8 dimm = 0;
};

TEST_F(LogMcaErrorTest, DescriptorGoesOutWithFourBytesAndNoStaleByte3) {
  Load(F);
  const F17M3Record record({UmcDramEcc});
  const McaLocation location = Location(1, 2);
  RecordBuffer.Bytes[3] = 0x5A;

  EXPECT_EQ(Protocol().LogMcaError(record.get(), &dimm, &location, 0), EFI_SUCCESS);
  ASSERT_EQ(smbios->writes.size(), 1u);
  ExpectDescriptorWrite(smbios->writes[0], {0x03, 0x00, 0x00, 0x00});
  ASSERT_EQ(ipmi->writes.size(), 1u);
  // Channel 2 of the location gives code 0x06; its socket is Event Data 3.
  ExpectSelWrite(ipmi->writes[0], SelBytes(0x03, 0x00, 0x0C, 0x00, 0x06, 0x01));
}

TEST_F(LogMcaErrorTest, FailedDescriptorStillLetsTheSelRecordOut) {
  Load(F);
  const F17M3Record record({CoreL2Uncorrected});
  const McaLocation location = Location(1, 2);
  FillBuffer(0xFF);

  EXPECT_EQ(Protocol().LogMcaError(record.get(), &dimm, &location, 0), EFI_SUCCESS);
  EXPECT_TRUE(smbios->writes.empty());
  ASSERT_EQ(ipmi->writes.size(), 1u);
  // No descriptor was built over bytes 0-1: they keep the earlier contents.
  ExpectSelWrite(ipmi->writes[0], SelBytes(0xFF, 0xFF, 0xC0, 0xA2, 0x12, 0x82));
}

TEST_F(LogMcaErrorTest, BankIndexReachesBothVariantF17M3Builders) {
  Load(F);
  // A third bank that both builders would encode lies behind BankCount 2.
  F17M3Record record({CoreL2Uncorrected, UmcExt4, UmcDramEcc});
  record.SetBankCount(2);
  const McaLocation location = Location(1, 2);

  EXPECT_EQ(Protocol().LogMcaError(record.get(), &dimm, &location, 1), EFI_SUCCESS);
  ASSERT_EQ(smbios->writes.size(), 1u);
  ExpectDescriptorWrite(smbios->writes[0], {0x90, 0x10, 0x01, 0x00});
  ASSERT_EQ(ipmi->writes.size(), 1u);
  ExpectSelWrite(ipmi->writes[0], SelBytes(0x90, 0x10, 0x0C, 0xA0, 0x31, 0x11));

  EXPECT_EQ(Protocol().LogMcaError(record.get(), &dimm, &location, 0), EFI_SUCCESS);
  EXPECT_EQ(smbios->writes.size(), 1u);
  ASSERT_EQ(ipmi->writes.size(), 2u);
  ExpectSelWrite(ipmi->writes[1], SelBytes(0x90, 0x10, 0xC0, 0xA2, 0x12, 0x82));

  // BankCount and past it: both builders refuse, nothing is written.
  for (UINT8 index : {UINT8{2}, UINT8{3}, UINT8{0xFF}}) {
    EXPECT_EQ(Protocol().LogMcaError(record.get(), &dimm, &location, index), EFI_SUCCESS);
    EXPECT_EQ(smbios->writes.size(), 1u) << unsigned(index);
    EXPECT_EQ(ipmi->writes.size(), 2u) << unsigned(index);
  }
  // The same bank inside the count is logged.
  record.SetBankCount(3);
  EXPECT_EQ(Protocol().LogMcaError(record.get(), &dimm, &location, 2), EFI_SUCCESS);
  EXPECT_EQ(smbios->writes.size(), 2u);
  EXPECT_EQ(ipmi->writes.size(), 3u);
}

TEST_F(LogMcaErrorTest, DimmSelectorAndLocationReachTheVariantF17M3SelBuilder) {
  sim::DebugPrintPeer peer;
  peer.Install();
  Load(F);
  peer.messages.clear();
  const F17M3Record record({UmcDramEcc});
  const McaLocation location = Location(3, 7);
  const UINT8 secondDimm = 2;

  EXPECT_EQ(Protocol().LogMcaError(record.get(), &secondDimm, &location, 0), EFI_SUCCESS);
  ASSERT_EQ(ipmi->writes.size(), 1u);
  ExpectSelWrite(ipmi->writes[0], SelBytes(0x03, 0x00, 0x0C, 0x00, 0x0A, 0x03));
  ASSERT_EQ(peer.messages.size(), 1u);
  // Type, location socket, location channel, DIMM 1 (selector above 1); the
  // values are u32s, so only the low half of each argument slot is defined.
  std::vector<uint64_t> values;
  for (uint64_t slot : peer.messages[0].arguments) values.push_back(slot & 0xFFFFFFFFu);
  EXPECT_EQ(values, (std::vector<uint64_t>{0, 3, 7, 1}));
}

TEST_F(LogMcaErrorTest, VariantF17M3RefusalsLeaveTheBufferAsItWas) {
  Load(F);
  const F17M3Record record({UmcExt4});
  FillBuffer(0xA5);
  const Bytes untouched(16, 0xA5);

  // No record: neither phase writes a byte or a record.
  EXPECT_EQ(Protocol().LogMcaError(nullptr, &dimm, nullptr, 0), EFI_SUCCESS);
  EXPECT_EQ(Bytes(RecordBuffer.Bytes, RecordBuffer.Bytes + 16), untouched);
  EXPECT_TRUE(smbios->writes.empty());
  EXPECT_TRUE(ipmi->writes.empty());

  // A memory-controller bank without a McaLocation: the descriptor goes out,
  // the SEL phase refuses before it writes over the descriptor's buffer.
  EXPECT_EQ(Protocol().LogMcaError(record.get(), &dimm, nullptr, 0), EFI_SUCCESS);
  ASSERT_EQ(smbios->writes.size(), 1u);
  ExpectDescriptorWrite(smbios->writes[0], {0x90, 0x10, 0x01, 0x00});
  EXPECT_TRUE(ipmi->writes.empty());
  Bytes expected = untouched;
  expected[0] = 0x90;
  expected[1] = 0x10;
  expected[2] = 0x01;
  expected[3] = 0x00;
  EXPECT_EQ(Bytes(RecordBuffer.Bytes, RecordBuffer.Bytes + 16), expected);
}

TEST_F(LogMcaErrorTest, VariantDefaultIgnoresBankIndexAndWritesAllFourBytes) {
  Load(D);
  // Entry 2: bank 22, Val and ext 2, syndrome information 0x0E.
  const DefaultRecord record({{}, {}, {22, 0x8000000000020000ULL, 0, 0, 0x0E}});
  for (UINT8 bankIndex : {0, 77, 255}) {
    for (auto *l : {smbios, ipmi}) l->writes.clear();
    FillBuffer(0xEE);
    EXPECT_EQ(Protocol().LogMcaError(record.get(), nullptr, nullptr, bankIndex), EFI_SUCCESS);
    ASSERT_EQ(smbios->writes.size(), 1u);
    ExpectDescriptorWrite(smbios->writes[0], {0x90, 0x32, 0x11, 0x03});
    ASSERT_EQ(ipmi->writes.size(), 1u);
    ExpectSelWrite(ipmi->writes[0], SelBytes(0x90, 0x32, 0xC0, 0xA2, 0x11, 0x33));
  }
}

TEST_F(LogMcaErrorTest, VariantDefaultMemoryBankSendsByte3Zero) {
  Load(D);
  const DefaultRecord record({{16, 0x8000000000000000ULL, 0, 0, 0}});
  RecordBuffer.Bytes[3] = 0xC7;
  EXPECT_EQ(Protocol().LogMcaError(record.get(), nullptr, nullptr, 0), EFI_SUCCESS);
  ASSERT_EQ(smbios->writes.size(), 1u);
  ExpectDescriptorWrite(smbios->writes[0], {0x03, 0x00, 0x00, 0x00});
  ASSERT_EQ(ipmi->writes.size(), 1u);
  // Die 1, bank 16: channel code 0x01; Socket 1.
  ExpectSelWrite(ipmi->writes[0], SelBytes(0x03, 0x00, 0x0C, 0xA0, 0x01, 0x01));
}

TEST_F(LogMcaErrorTest, NoEncodableBankWritesNothing) {
  Load(D);
  const DefaultRecord record({{17, 0x8000000000000000ULL, 0, 0, 0}, {3, 0x8000000000000000ULL, 0, 0, 0}});
  EXPECT_EQ(Protocol().LogMcaError(record.get(), nullptr, nullptr, 0), EFI_SUCCESS);
  EXPECT_TRUE(smbios->writes.empty());
  EXPECT_TRUE(ipmi->writes.empty());
}

}  // namespace
