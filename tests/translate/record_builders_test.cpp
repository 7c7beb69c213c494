// Every builder of the PCIe, memory-test and OEM kinds called directly: a
// NULL record or a NULL buffer is refused with nothing written, and a valid
// record gives the result and the exact bytes of its kind: a descriptor in
// bytes 0-2 only, a SEL record that leaves bytes 0-1 alone, nothing at all
// from a kind without a SEL form.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "error_records.h"
#include "sim/platform.h"
#include "translate/error_kind_builders.h"
#include "translate/record_dispatch.h"

namespace {

using Bytes = std::vector<uint8_t>;

// What the buffer holds before a build.
constexpr uint8_t Stale = 0xEE;

// A zero record of any of the kinds (each is shorter than this), and the
// same with the OEM-60 reported flag (bit 2 of Flags at 0x48) set.
alignas(8) const UINT8 ZeroRecord[0x80] = {};
struct alignas(8) RecordBytes {
  UINT8 bytes[0x80];
};
const RecordBytes ReportedOem60 = [] {
  RecordBytes r{};
  r.bytes[0x48] = 0x04;
  return r;
}();
const UINT8 *const ReportedOem60Record = ReportedOem60.bytes;

Bytes Untouched() { return Bytes(16, Stale); }

Bytes Descriptor(uint8_t type, uint8_t code, uint8_t detail) {
  Bytes b = Untouched();
  b[0] = type;
  b[1] = code;
  b[2] = detail;
  return b;
}

// Bytes 0-1 as they were, the frame, then the builder's fields.
Bytes Sel(uint8_t sensorType, uint8_t ed1, uint8_t ed2, uint8_t ed3) {
  return {Stale, Stale, 0x02, 0x00, 0x00, 0x00, 0x00, 0x21, 0x00, 0x04, sensorType, 0x00, 0x6F, ed1, ed2, ed3};
}

struct BuilderCase {
  const char *name;
  // Calls the builder with the record (or NULL) and the buffer (or NULL).
  std::function<EFI_STATUS(bool nullRecord, RecordBufferStorage *out)> call;
  EFI_STATUS result;
  Bytes bytes;  // the buffer after the build from the case's record
};

void PrintTo(const BuilderCase &c, std::ostream *os) { *os << c.name; }

template <typename Record, typename Out>
BuilderCase Case(const char *name, EFI_STATUS (*builder)(const Record *, Out *), EFI_STATUS result, Bytes bytes,
                 const UINT8 *recordBytes = ZeroRecord) {
  return {name,
          [builder, recordBytes](bool nullRecord, RecordBufferStorage *out) {
            const Record *record = nullRecord ? nullptr : reinterpret_cast<const Record *>(recordBytes);
            return builder(record, out != nullptr ? reinterpret_cast<Out *>(out->Bytes) : nullptr);
          },
          result, std::move(bytes)};
}

std::vector<BuilderCase> Builders() {
  using namespace VariantDefault;
  namespace F = VariantF17M3;
  return {
      Case("DefaultOem40Descriptor", BuildOem40Descriptor, EFI_SUCCESS, Descriptor(0x09, 0x04, 0x00)),
      Case("DefaultOem40Sel", BuildOem40SelRecord, EFI_NOT_FOUND, Untouched()),
      Case("F17M3Oem40Descriptor", F::BuildOem40Descriptor, EFI_SUCCESS, Descriptor(0x09, 0x40, 0x00)),
      Case("F17M3Oem40Sel", F::BuildOem40SelRecord, EFI_NOT_FOUND, Untouched()),
      Case("DefaultOem50Descriptor", BuildOem50Descriptor, EFI_SUCCESS, Descriptor(0x09, 0x05, 0x00)),
      Case("DefaultOem50Sel", BuildOem50SelRecord, EFI_NOT_FOUND, Untouched()),
      Case("F17M3Oem50Descriptor", F::BuildOem50Descriptor, EFI_SUCCESS, Descriptor(0x09, 0x50, 0x00)),
      Case("F17M3Oem50Sel", F::BuildOem50SelRecord, EFI_NOT_FOUND, Untouched()),
      Case("DefaultPcieDescriptor", BuildPcieDescriptor, EFI_SUCCESS, Descriptor(0x09, 0x06, 0x00)),
      // Severity 0 selects the system-error codes: SERR, offset 5.
      Case("DefaultPcieSel", BuildPcieSelRecord, EFI_SUCCESS, Sel(0x13, 0xA5, 0x00, 0x00)),
      Case("F17M3PcieDescriptor", F::BuildPcieDescriptor, EFI_SUCCESS, Descriptor(0x0A, 0x06, 0x00)),
      Case("F17M3PcieSel", F::BuildPcieSelRecord, EFI_SUCCESS, Sel(0x13, 0xA5, 0x00, 0x00)),
      Case("F17M3MemTestDescriptor", F::BuildMemTestDescriptor, EFI_SUCCESS, Descriptor(0x90, 0xA0, 0x00)),
      Case("F17M3MemTestSel", F::BuildMemTestSelRecord, EFI_SUCCESS, Sel(0x0C, 0xA4, 0x00, 0x00)),
      Case("DefaultOem60Descriptor", BuildOem60Descriptor, EFI_SUCCESS, Descriptor(0x09, 0x06, 0x00)),
      Case("DefaultOem60Sel", BuildOem60SelRecord, EFI_NOT_FOUND, Untouched()),
      Case("F17M3Oem60Descriptor", F::BuildOem60Descriptor, EFI_SUCCESS, Descriptor(0x90, 0x60, 0x00)),
      Case("F17M3Oem60DescriptorReported", F::BuildOem60Descriptor, EFI_SUCCESS, Descriptor(0x90, 0x60, 0x01),
           ReportedOem60Record),
      // Without the reported flag the build stops before Event Data 3.
      Case("F17M3Oem60Sel", F::BuildOem60SelRecord, EFI_INVALID_PARAMETER, Sel(0xC0, 0xA1, 0x00, Stale)),
      Case("F17M3Oem60SelReported", F::BuildOem60SelRecord, EFI_SUCCESS, Sel(0xC0, 0xA1, 0x00, 0x60),
           ReportedOem60Record),
      Case("DefaultOem60SelReported", BuildOem60SelRecord, EFI_NOT_FOUND, Untouched(), ReportedOem60Record),
  };
}

class RecordBuilderTest : public ::testing::TestWithParam<BuilderCase> {
 protected:
  // The memory-test builder prints through the driver's debug print.
  void SetUp() override {
    sim::ResetPlatform();
    ASSERT_EQ(sim::LoadDriver(), EFI_SUCCESS);
    std::memset(out.Bytes, Stale, sizeof out.Bytes);
  }
  Bytes Out() const { return Bytes(out.Bytes, out.Bytes + 16); }
  RecordBufferStorage out;
};

TEST_P(RecordBuilderTest, NullRecordIsRefusedAndNothingWritten) {
  EXPECT_EQ(GetParam().call(true, &out), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Out(), Untouched());
}

TEST_P(RecordBuilderTest, NullBufferIsRefused) {
  EXPECT_EQ(GetParam().call(false, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(GetParam().call(true, nullptr), EFI_INVALID_PARAMETER);
}

TEST_P(RecordBuilderTest, RecordGivesTheKindsResultAndBytes) {
  EXPECT_EQ(GetParam().call(false, &out), GetParam().result);
  EXPECT_EQ(Out(), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Builders, RecordBuilderTest, ::testing::ValuesIn(Builders()),
                         [](const ::testing::TestParamInfo<BuilderCase> &info) { return std::string(info.param.name); });

}  // namespace
