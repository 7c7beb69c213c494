// A freshly loaded driver of a chosen record variant, with recording event
// loggers, and helpers to look at what they received.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "base/record_variant.h"
#include "error_log_protocol.h"
#include "sim/platform.h"
#include "sim/recording_logger.h"
#include "translate/error_log_entries.h"
#include "translate/record_dispatch.h"

namespace report_test {

using Bytes = std::vector<uint8_t>;

// CPUID leaf 0x80000001 of family 17h, extended model 3, package type 4.
inline constexpr uint32_t F17M3Eax = 0x00830F10;
inline constexpr uint32_t F17M3Ebx = 0x40000000;

// The 16 SEL bytes: 0-1 carried over, the frame, then the builder's fields.
inline Bytes SelBytes(uint8_t carried0, uint8_t carried1, uint8_t sensorType, uint8_t eventData1,
                      uint8_t eventData2, uint8_t eventData3) {
  return {carried0, carried1, 0x02, 0x00, 0x00, 0x00, 0x00, 0x21, 0x00, 0x04,
          sensorType, 0x00, 0x6F, eventData1, eventData2, eventData3};
}

class ReportFixture : public ::testing::Test {
 protected:
  void SetUp() override { sim::ResetPlatform(); }

  // Loads the driver on a processor of the variant and checks the choice.
  void LoadAs(UINT8 variant) {
    if (variant == RecordVariantF17M3) {
      sim::Machine::Get().SetCpuid(0x80000001, F17M3Eax, F17M3Ebx, 0, 0);
    } else {
      sim::Machine::Get().SetCpuid(0x80000001, F17M3Eax, 0, 0, 0);  // package type 0
    }
    ASSERT_EQ(sim::LoadDriver(), EFI_SUCCESS);
    ASSERT_EQ(RecordVariant, variant);
  }

  // A logger that serves exactly these types, installed after the load (its
  // installation runs a discovery pass).
  sim::RecordingLogger &AddLogger(std::initializer_list<UINT32> types) {
    loggers.push_back(std::make_unique<sim::RecordingLogger>());
    sim::RecordingLogger &logger = *loggers.back();
    logger.activateAnswers = sim::RecordingLogger::Serving(types);
    logger.Install();
    return logger;
  }

  // The protocol as a caller finds it.
  const ErrorLogProtocol &Protocol() const { return ErrorLogInterface; }

  static Bytes Buffer() { return Bytes(RecordBuffer.Bytes, RecordBuffer.Bytes + sizeof(RecordBuffer.Bytes)); }
  static void FillBuffer(uint8_t value) { std::memset(RecordBuffer.Bytes, value, sizeof(RecordBuffer.Bytes)); }

  // Checks the write to be a descriptor (log type 0, DataSize 3 or 4) or a
  // SEL record (log type 1, DataSize 0) with these bytes, passed from
  // RecordBuffer with Alert FALSE and a RecordId to store into.
  static void ExpectDescriptorWrite(const sim::LogWrite &w, const Bytes &bytes) {
    EXPECT_EQ(w.logType, LogTypeSmbios);
    EXPECT_EQ(w.alert, FALSE);
    EXPECT_EQ(w.dataSize, bytes.size());
    EXPECT_EQ(w.data, RecordBuffer.Bytes);
    EXPECT_NE(w.recordId, nullptr);
    EXPECT_EQ(w.bytes, bytes);
  }
  static void ExpectSelWrite(const sim::LogWrite &w, const Bytes &bytes) {
    EXPECT_EQ(w.logType, LogTypeIpmi);
    EXPECT_EQ(w.alert, FALSE);
    EXPECT_EQ(w.dataSize, 0u);
    EXPECT_EQ(w.data, RecordBuffer.Bytes);
    EXPECT_NE(w.recordId, nullptr);
    EXPECT_EQ(w.bytes, bytes);
  }

  std::vector<std::unique_ptr<sim::RecordingLogger>> loggers;
};

}  // namespace report_test
