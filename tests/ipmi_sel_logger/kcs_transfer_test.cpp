// The SEL logger's Add SEL Entry over KCS against the interface model: the
// request bytes the BMC took, the status, the record ID, and that every
// fault ends within the stated number of polls.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "kcs_model.h"

#include "kcs_host_base.h"

extern "C" {
#include "KcsTransfer.h"
}

namespace {

using kcs_model::Access;
using kcs_model::Bmc;
using kcs_model::DataPort;
using kcs_model::Fault;
using kcs_model::StatusPort;

// A memory ECC record as the driver hands it (its first two bytes are the
// buffer's earlier content; the BMC replaces them).
constexpr uint8_t Record[16] = {0xA5, 0x5A, 0x02, 0x00, 0x00, 0x00, 0x00, 0x21,
                                0x00, 0x04, 0x0C, 0x00, 0x6F, 0xA0, 0x12, 0x34};

std::vector<uint8_t> Request() {
  std::vector<uint8_t> bytes = {0x28, 0x44};
  bytes.insert(bytes.end(), Record, Record + 16);
  return bytes;
}

// The most status reads and delays one record may cost: every wait of a
// transfer running out, plus the presence check and the OBF checks.
constexpr unsigned MaxDelays = KCS_ADD_SEL_MAX_WAITS * (KCS_POLL_LIMIT - 1);
constexpr unsigned MaxStatusReads = 1 + KCS_ADD_SEL_MAX_WAITS * (KCS_POLL_LIMIT + 1);

struct Case {
  const char *name;
  Fault fault;
  EFI_STATUS status;
  const char *failed_step;          // nullptr: the transfer succeeded
  std::vector<uint8_t> received;    // the request bytes the BMC took
  std::vector<uint8_t> control;     // the control codes it got
  unsigned status_reads;            // exact, or 0: only the bound
  unsigned delays;                  // exact when status_reads is
};

// A fault of the model, one field set.
Fault F(void (*set)(Fault &)) {
  Fault fault;
  set(fault);
  return fault;
}

const std::vector<uint8_t> Full = Request();
const std::vector<uint8_t> AllControls = {0x61, 0x62};

const Case Cases[] = {
    {"good-bmc", Fault{}, EFI_SUCCESS, nullptr, Full, AllControls, 0, 0},
    {"slow-bmc-within-the-bound", F([](Fault &f) { f.busy_polls = 200; }), EFI_SUCCESS, nullptr, Full, AllControls, 0, 0},
    {"absent", F([](Fault &f) { f.absent = true; }), EFI_NOT_READY, "interface present", {}, {}, 1, 0},
    {"stuck-busy", F([](Fault &f) { f.stuck_busy = true; }), EFI_TIMEOUT, "idle before request", {}, {}, 1 + KCS_POLL_LIMIT,
     KCS_POLL_LIMIT - 1},
    {"completion-code-c0", F([](Fault &f) { f.answer = {0x2C, 0x44, 0xC0, 0x00, 0x00}; }), EFI_DEVICE_ERROR, "completion code", Full,
     AllControls, 0, 0},
    {"completion-code-ff", F([](Fault &f) { f.answer = {0x2C, 0x44, 0xFF, 0x00, 0x00}; }), EFI_DEVICE_ERROR, "completion code", Full,
     AllControls, 0, 0},
    {"short-answer", F([](Fault &f) { f.answer = {0x2C, 0x44, 0x00, 0x07}; }), EFI_DEVICE_ERROR, "response header", Full, AllControls,
     0, 0},
    {"answer-to-another-command", F([](Fault &f) { f.answer = {0x2C, 0x45, 0x00, 0x07, 0x00}; }), EFI_DEVICE_ERROR, "response header",
     Full, AllControls, 0, 0},
    {"answer-of-another-netfn", F([](Fault &f) { f.answer = {0x1C, 0x44, 0x00, 0x07, 0x00}; }), EFI_DEVICE_ERROR, "response header",
     Full, AllControls, 0, 0},
    {"error-state-mid-request", F([](Fault &f) { f.error_after_bytes = 5; }), EFI_DEVICE_ERROR, "request byte",
     std::vector<uint8_t>(Full.begin(), Full.begin() + 5), {0x61}, 0, 0},
    {"error-state-after-the-last-byte", F([](Fault &f) { f.error_after_bytes = 18; }), EFI_DEVICE_ERROR,
     "response state", Full, AllControls, 0, 0},
    {"silent-after-the-request", F([](Fault &f) { f.silent = true; }), EFI_TIMEOUT, "response byte", Full, AllControls, 0, 0},
    {"endless-answer", F([](Fault &f) { f.endless = true; }), EFI_BUFFER_TOO_SMALL, "response length", Full, AllControls, 0, 0},
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

class SelLoggerKcs : public testing::TestWithParam<Case> {};

TEST_P(SelLoggerKcs, StatusBytesAndPolls) {
  const Case &c = GetParam();
  Bmc bmc;
  bmc.fault = c.fault;
  kcs_model::Install(&bmc);
  UINT16 record_id = 0xBEEF;
  const CHAR8 *failed = "not set";
  const EFI_STATUS status = KcsAddSelEntry(DataPort, Record, &record_id, &failed);
  kcs_model::Install(nullptr);

  EXPECT_EQ(status, c.status);
  if (c.failed_step == nullptr) {
    EXPECT_EQ(failed, nullptr);
    EXPECT_EQ(record_id, 0x0102);
  } else {
    ASSERT_NE(failed, nullptr);
    EXPECT_STREQ(failed, c.failed_step);
    EXPECT_EQ(record_id, 0xBEEF) << "a failed record must leave the ID alone";
  }
  EXPECT_EQ(bmc.received, c.received);
  EXPECT_EQ(bmc.control, c.control);
  if (c.status_reads != 0) {
    EXPECT_EQ(bmc.status_reads, c.status_reads);
    EXPECT_EQ(bmc.delays, c.delays);
  }
  EXPECT_LE(bmc.status_reads, MaxStatusReads);
  EXPECT_LE(bmc.delays, MaxDelays);
  // Only the interface's two ports are touched.
  for (const Access &a : bmc.accesses) EXPECT_TRUE(a.port == DataPort || a.port == StatusPort) << a.port;
}

INSTANTIATE_TEST_SUITE_P(Bmc, SelLoggerKcs, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<Case> &info) {
                           std::string name = info.param.name;
                           for (char &ch : name) ch = (ch == '-') ? '_' : ch;
                           return name;
                         });

// The whole conversation with a good BMC, write by write: WRITE_START, 17
// bytes, WRITE_END, the last byte, then READ after each of the 5 answer bytes.
TEST(SelLoggerKcsWrites, GoodBmcSeesTheProtocolsWritesInOrder) {
  Bmc bmc;
  kcs_model::Install(&bmc);
  UINT16 record_id = 0;
  const CHAR8 *failed = nullptr;
  ASSERT_EQ(KcsAddSelEntry(DataPort, Record, &record_id, &failed), EFI_SUCCESS);
  kcs_model::Install(nullptr);

  std::vector<Access> writes;
  for (const Access &a : bmc.accesses) {
    if (a.kind == Access::Write) writes.push_back(a);
  }
  std::vector<Access> want = {{Access::Write, StatusPort, 0x61}};
  for (size_t i = 0; i + 1 < Full.size(); ++i) want.push_back({Access::Write, DataPort, Full[i]});
  want.push_back({Access::Write, StatusPort, 0x62});
  want.push_back({Access::Write, DataPort, Full.back()});
  for (int i = 0; i < 5; ++i) want.push_back({Access::Write, DataPort, 0x68});
  EXPECT_EQ(writes, want);
  // The answer and the closing dummy byte were read off the data port.
  unsigned data_reads = 0;
  for (const Access &a : bmc.accesses) data_reads += (a.kind == Access::Read && a.port == DataPort);
  EXPECT_GE(data_reads, 6u);
  EXPECT_EQ(bmc.state, Bmc::Idle);
  EXPECT_FALSE(bmc.obf) << "the closing dummy byte must be taken";
}

// The port comes from the caller (the module's PCD): another base moves
// both registers.
TEST(SelLoggerKcsWrites, OtherBaseTouchesOnlyItsPorts) {
  Bmc bmc;
  bmc.fault.absent = true;
  kcs_model::Install(&bmc);
  UINT16 record_id = 0;
  const CHAR8 *failed = nullptr;
  EXPECT_EQ(KcsAddSelEntry(0xCA8, Record, &record_id, &failed), EFI_NOT_READY);
  kcs_model::Install(nullptr);
  ASSERT_EQ(bmc.accesses.size(), 1u);
  EXPECT_EQ(bmc.accesses[0].port, 0xCA9);
}

// Two records in a row: each gets its own ID and the second request starts
// from idle.
TEST(SelLoggerKcsWrites, SecondRecordAfterTheFirst) {
  Bmc bmc;
  kcs_model::Install(&bmc);
  UINT16 first = 0, second = 0;
  const CHAR8 *failed = nullptr;
  ASSERT_EQ(KcsAddSelEntry(DataPort, Record, &first, &failed), EFI_SUCCESS);
  bmc.next_record_id = 0x0103;
  ASSERT_EQ(KcsAddSelEntry(DataPort, Record, &second, &failed), EFI_SUCCESS);
  kcs_model::Install(nullptr);
  EXPECT_EQ(first, 0x0102);
  EXPECT_EQ(second, 0x0103);
  EXPECT_EQ(bmc.received, Full);
  EXPECT_EQ(bmc.control, (std::vector<uint8_t>{0x61, 0x62, 0x61, 0x62}));
}

TEST(SelLoggerKcsExchange, EmptyRequestTouchesNothing) {
  Bmc bmc;
  kcs_model::Install(&bmc);
  UINT8 response[4];
  KCS_TRANSFER transfer = {DataPort, Record, 0, response, sizeof(response), 9, nullptr};
  EXPECT_EQ(KcsExchange(&transfer), EFI_INVALID_PARAMETER);
  kcs_model::Install(nullptr);
  EXPECT_TRUE(bmc.accesses.empty());
  EXPECT_EQ(transfer.ResponseLength, 0u);
}

}  // namespace
