// A freshly loaded driver of a chosen record variant with one Data Fabric
// node, a logger of each log type and a debug-print peer, plus the input
// records of LogMcaError and the outcomes the MCA builder tests expect.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/record_variant.h"
#include "mca_error_record.h"
#include "sim/data_fabric_model.h"
#include "sim/debug_print_peer.h"
#include "sim/platform.h"
#include "sim/recording_logger.h"
#include "translate/error_log_entries.h"
#include "translate/record_dispatch.h"

namespace mca_test {

using Bytes = std::vector<uint8_t>;

// Bytes of the inputs that no builder may read.
inline constexpr uint8_t Unread = 0xA5;
// What the output buffers hold before a build.
inline constexpr uint8_t Stale = 0xEE;

// ECC control values of one node giving each symbol size.
inline constexpr uint32_t Size4 = 0x400, Size8 = 0x480, Size16 = 0x680;

inline McaBankEntry Bank(UINT64 number, UINT64 ipid, UINT64 status, UINT64 addr, UINT64 synd) {
  McaBankEntry b;
  std::memset(&b, Unread, sizeof b);
  b.BankNumber = number;
  b.McaStatus = status;
  b.McaAddr = addr;
  b.McaIpid = ipid;
  b.McaSynd = synd;
  return b;
}

// A VariantF17M3 record of exactly the length its banks need, so that a read
// beyond them is caught by the sanitizer build.
class F17M3Record {
 public:
  explicit F17M3Record(UINT8 bankCount, UINT8 socket = 1, UINT8 die = 2)
      : bytes_(VariantF17M3::McaErrorRecordSize(bankCount), Unread) {
    bytes_[0x08] = socket;
    bytes_[0x0A] = die;
    bytes_[0x10] = bankCount;
  }
  void SetBank(UINT8 index, const McaBankEntry &bank) {
    std::memcpy(bytes_.data() + VariantF17M3::McaBanksOffset + index * sizeof(McaBankEntry), &bank, sizeof bank);
  }
  void SetBankCount(UINT8 count) { bytes_[0x10] = count; }
  const McaErrorRecord *Get() const { return reinterpret_cast<const McaErrorRecord *>(bytes_.data()); }

 private:
  std::vector<uint8_t> bytes_;
};

// A VariantDefault record: 23 empty entries.
inline std::unique_ptr<McaErrorRecord> DefaultRecord(UINT8 socket, UINT8 die) {
  auto r = std::make_unique<McaErrorRecord>();
  std::memset(r.get(), Unread, sizeof *r);
  r->Socket = socket;
  r->Die = die;
  for (McaBankEntry &e : r->Banks) e = Bank(0, 0, 0, 0, 0);
  return r;
}

inline McaLocation Location(UINT8 socket, UINT8 channel) {
  McaLocation l;
  std::memset(&l, Unread, sizeof l);
  l.Socket = socket;
  l.Channel = channel;
  return l;
}

struct DescriptorOutcome {
  EFI_STATUS status;
  std::array<uint8_t, 4> bytes;
};
constexpr DescriptorOutcome Desc(uint8_t type, uint8_t code, uint8_t detail, uint8_t extra) {
  return {EFI_SUCCESS, {type, code, detail, extra}};
}
inline constexpr DescriptorOutcome NoDesc = {EFI_NOT_FOUND, {}};

struct SelOutcome {
  EFI_STATUS status;
  uint8_t sensorType, eventData1, eventData2, eventData3;
  // A failed build that has already written the frame and the sensor bytes.
  bool frameLeft = false;
};
constexpr SelOutcome Sel(uint8_t sensorType, uint8_t ed1, uint8_t ed2, uint8_t ed3) {
  return {EFI_SUCCESS, sensorType, ed1, ed2, ed3};
}
inline constexpr SelOutcome NoSel = {EFI_NOT_FOUND, 0, 0, 0, 0};
// A memory-controller bank in a state without an encoding.
inline constexpr SelOutcome UmcNoSel = {EFI_NOT_FOUND, 0x0C, 0, 0, 0, true};

// The 16 SEL bytes: 0-1 as the buffer held them, the frame, then the fields.
inline Bytes SelBytes(uint8_t byte0, uint8_t byte1, uint8_t sensorType, uint8_t ed1, uint8_t ed2, uint8_t ed3) {
  return {byte0, byte1, 0x02, 0x00, 0x00, 0x00, 0x00, 0x21, 0x00, 0x04, sensorType, 0x00, 0x6F, ed1, ed2, ed3};
}

// What a directly called SEL builder leaves in a buffer of Stale bytes.
inline Bytes ExpectedSelBuffer(const SelOutcome &o) {
  if (o.status == EFI_SUCCESS) return SelBytes(Stale, Stale, o.sensorType, o.eventData1, o.eventData2, o.eventData3);
  if (o.frameLeft) return SelBytes(Stale, Stale, o.sensorType, 0xA0, Stale, Stale);
  return Bytes(16, Stale);
}

// What a directly called descriptor builder leaves in a buffer of Stale bytes.
inline Bytes ExpectedDescriptorBuffer(const DescriptorOutcome &o) {
  Bytes b(16, Stale);
  if (o.status == EFI_SUCCESS) std::copy(o.bytes.begin(), o.bytes.end(), b.begin());
  return b;
}

inline Bytes BufferBytes() { return Bytes(RecordBuffer.Bytes, RecordBuffer.Bytes + sizeof RecordBuffer.Bytes); }

class McaReportFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::ResetPlatform();
    sim::DataFabricModel::Install({Size8});
  }

  void LoadAs(UINT8 variant) {
    // CPUID leaf 0x80000001: family 17h extended model 3 with package type 4,
    // or a later family.
    if (variant == RecordVariantF17M3) {
      machine.SetCpuid(0x80000001, 0x00830F10, 0x40000000, 0, 0);
    } else {
      machine.SetCpuid(0x80000001, 0x00A00F11, 0x40000000, 0, 0);
    }
    debugPeer.Install();
    ASSERT_EQ(sim::LoadDriver(), EFI_SUCCESS);
    ASSERT_EQ(RecordVariant, variant);
    smbiosLogger.activateAnswers = sim::RecordingLogger::Serving({LogTypeSmbios});
    smbiosLogger.Install();
    selLogger.activateAnswers = sim::RecordingLogger::Serving({LogTypeIpmi});
    selLogger.Install();
    std::memset(RecordBuffer.Bytes, Stale, sizeof RecordBuffer.Bytes);
    machine.ClearLog();
    debugPeer.messages.clear();
  }

  // The one descriptor write expected for this outcome (or none).
  void ExpectDescriptorDelivered(const DescriptorOutcome &o) {
    if (o.status != EFI_SUCCESS) {
      EXPECT_TRUE(smbiosLogger.writes.empty());
      return;
    }
    ASSERT_EQ(smbiosLogger.writes.size(), 1u);
    const sim::LogWrite &w = smbiosLogger.writes[0];
    EXPECT_EQ(w.logType, LogTypeSmbios);
    EXPECT_EQ(w.alert, FALSE);
    EXPECT_EQ(w.dataSize, 4u);
    EXPECT_EQ(w.data, RecordBuffer.Bytes);
    EXPECT_EQ(w.bytes, Bytes(o.bytes.begin(), o.bytes.end()));
  }

  // The one SEL write expected; bytes 0-1 carry over from the descriptor
  // built just before it, or the Stale bytes when none was built.
  void ExpectSelDelivered(const SelOutcome &o, const DescriptorOutcome &d) {
    if (o.status != EFI_SUCCESS) {
      EXPECT_TRUE(selLogger.writes.empty());
      return;
    }
    ASSERT_EQ(selLogger.writes.size(), 1u);
    const sim::LogWrite &w = selLogger.writes[0];
    EXPECT_EQ(w.logType, LogTypeIpmi);
    EXPECT_EQ(w.alert, FALSE);
    EXPECT_EQ(w.dataSize, 0u);
    EXPECT_EQ(w.data, RecordBuffer.Bytes);
    const bool carried = d.status == EFI_SUCCESS;
    EXPECT_EQ(w.bytes, SelBytes(carried ? d.bytes[0] : Stale, carried ? d.bytes[1] : Stale, o.sensorType,
                                o.eventData1, o.eventData2, o.eventData3));
  }

  sim::Machine &machine = sim::Machine::Get();
  sim::DebugPrintPeer debugPeer;
  sim::RecordingLogger smbiosLogger;
  sim::RecordingLogger selLogger;
};

}  // namespace mca_test
