// Every builder of the PCIe, memory-test and OEM kinds called directly: a
// NULL record or a NULL buffer is refused with nothing written, and a valid
// record gives the result of its kind.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "error_records.h"
#include "sim/platform.h"
#include "translate/mem_test_builder.h"
#include "translate/oem40_builder.h"
#include "translate/oem50_builder.h"
#include "translate/oem60_builder.h"
#include "translate/pcie_builder.h"

namespace {

struct BuilderCase {
  const char *name;
  // Calls the builder with a zero record (or NULL) and the buffer (or NULL).
  std::function<EFI_STATUS(bool nullRecord, RecordBufferStorage *out)> call;
  EFI_STATUS zeroRecordResult;
};

void PrintTo(const BuilderCase &c, std::ostream *os) { *os << c.name; }

// A zero record of any of the kinds (each is shorter than this).
alignas(8) const UINT8 ZeroRecord[0x80] = {};

template <typename Record, typename Out>
BuilderCase Case(const char *name, EFI_STATUS (*builder)(const Record *, Out *), EFI_STATUS zeroRecordResult) {
  return {name,
          [builder](bool nullRecord, RecordBufferStorage *out) {
            const Record *record = nullRecord ? nullptr : reinterpret_cast<const Record *>(ZeroRecord);
            return builder(record, out != nullptr ? reinterpret_cast<Out *>(out->Bytes) : nullptr);
          },
          zeroRecordResult};
}

std::vector<BuilderCase> Builders() {
  return {
      Case("DefaultOem40Descriptor", VariantDefault::BuildOem40Descriptor, EFI_SUCCESS),
      Case("DefaultOem40Sel", VariantDefault::BuildOem40SelRecord, EFI_NOT_FOUND),
      Case("F17M3Oem40Descriptor", VariantF17M3::BuildOem40Descriptor, EFI_SUCCESS),
      Case("F17M3Oem40Sel", VariantF17M3::BuildOem40SelRecord, EFI_NOT_FOUND),
      Case("DefaultOem50Descriptor", VariantDefault::BuildOem50Descriptor, EFI_SUCCESS),
      Case("DefaultOem50Sel", VariantDefault::BuildOem50SelRecord, EFI_NOT_FOUND),
      Case("F17M3Oem50Descriptor", VariantF17M3::BuildOem50Descriptor, EFI_SUCCESS),
      Case("F17M3Oem50Sel", VariantF17M3::BuildOem50SelRecord, EFI_NOT_FOUND),
      Case("DefaultPcieDescriptor", VariantDefault::BuildPcieDescriptor, EFI_SUCCESS),
      Case("DefaultPcieSel", VariantDefault::BuildPcieSelRecord, EFI_SUCCESS),
      Case("F17M3PcieDescriptor", VariantF17M3::BuildPcieDescriptor, EFI_SUCCESS),
      Case("F17M3PcieSel", VariantF17M3::BuildPcieSelRecord, EFI_SUCCESS),
      Case("F17M3MemTestDescriptor", VariantF17M3::BuildMemTestDescriptor, EFI_SUCCESS),
      Case("F17M3MemTestSel", VariantF17M3::BuildMemTestSelRecord, EFI_SUCCESS),
      Case("DefaultOem60Descriptor", VariantDefault::BuildOem60Descriptor, EFI_SUCCESS),
      Case("DefaultOem60Sel", VariantDefault::BuildOem60SelRecord, EFI_NOT_FOUND),
      Case("F17M3Oem60Descriptor", VariantF17M3::BuildOem60Descriptor, EFI_SUCCESS),
      // A zero record has bit 2 of Flags clear.
      Case("F17M3Oem60Sel", VariantF17M3::BuildOem60SelRecord, EFI_INVALID_PARAMETER),
  };
}

class RecordBuilderTest : public ::testing::TestWithParam<BuilderCase> {
 protected:
  // The memory-test builder prints through the driver's debug print.
  void SetUp() override {
    sim::ResetPlatform();
    ASSERT_EQ(sim::LoadDriver(), EFI_SUCCESS);
    std::memset(out.Bytes, 0xEE, sizeof out.Bytes);
  }
  std::vector<uint8_t> Out() const { return std::vector<uint8_t>(out.Bytes, out.Bytes + 16); }
  RecordBufferStorage out;
};

TEST_P(RecordBuilderTest, NullRecordIsRefusedAndNothingWritten) {
  EXPECT_EQ(GetParam().call(true, &out), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Out(), std::vector<uint8_t>(16, 0xEE));
}

TEST_P(RecordBuilderTest, NullBufferIsRefused) {
  EXPECT_EQ(GetParam().call(false, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(GetParam().call(true, nullptr), EFI_INVALID_PARAMETER);
}

TEST_P(RecordBuilderTest, ZeroRecordGivesTheKindsResult) {
  EXPECT_EQ(GetParam().call(false, &out), GetParam().zeroRecordResult);
}

INSTANTIATE_TEST_SUITE_P(Builders, RecordBuilderTest, ::testing::ValuesIn(Builders()),
                         [](const ::testing::TestParamInfo<BuilderCase> &info) { return std::string(info.param.name); });

// Descriptor builders write bytes 0-2 only; SEL builders never touch bytes
// 0-1 (nor, for the kinds without a SEL form, anything).
TEST(RecordBuilderExtentTest, DescriptorBuildersWriteThreeBytes) {
  sim::ResetPlatform();
  ASSERT_EQ(sim::LoadDriver(), EFI_SUCCESS);
  const std::vector<EFI_STATUS (*)(RecordBufferStorage *)> descriptorBuilders = {
      [](RecordBufferStorage *o) { return VariantDefault::BuildOem40Descriptor(ZeroRecord, &o->Descriptor); },
      [](RecordBufferStorage *o) {
        return VariantF17M3::BuildOem50Descriptor(reinterpret_cast<const Oem50ErrorRecord *>(ZeroRecord), &o->Descriptor);
      },
      [](RecordBufferStorage *o) {
        return VariantF17M3::BuildPcieDescriptor(reinterpret_cast<const PcieErrorRecord *>(ZeroRecord), &o->Descriptor);
      },
      [](RecordBufferStorage *o) {
        return VariantF17M3::BuildMemTestDescriptor(reinterpret_cast<const MemTestErrorRecord *>(ZeroRecord),
                                                    &o->Descriptor);
      },
      [](RecordBufferStorage *o) {
        return VariantF17M3::BuildOem60Descriptor(reinterpret_cast<const Oem60ErrorRecord *>(ZeroRecord), &o->Descriptor);
      },
      [](RecordBufferStorage *o) {
        return VariantDefault::BuildOem60Descriptor(reinterpret_cast<const Oem60ErrorRecord *>(ZeroRecord), &o->Descriptor);
      },
  };
  for (size_t i = 0; i < descriptorBuilders.size(); ++i) {
    RecordBufferStorage o;
    std::memset(o.Bytes, 0xEE, sizeof o.Bytes);
    EXPECT_EQ(descriptorBuilders[i](&o), EFI_SUCCESS) << i;
    EXPECT_EQ(std::vector<uint8_t>(o.Bytes + 3, o.Bytes + 16), std::vector<uint8_t>(13, 0xEE)) << i;
  }
}

TEST(RecordBuilderExtentTest, SelBuildersLeaveTheRecordIdAlone) {
  sim::ResetPlatform();
  ASSERT_EQ(sim::LoadDriver(), EFI_SUCCESS);
  Oem60ErrorRecord oem60{};
  oem60.Flags = Oem60FlagReported;
  const std::vector<std::function<EFI_STATUS(RecordBufferStorage *)>> selBuilders = {
      [](RecordBufferStorage *o) {
        return VariantDefault::BuildPcieSelRecord(reinterpret_cast<const PcieErrorRecord *>(ZeroRecord), &o->Sel);
      },
      [](RecordBufferStorage *o) {
        return VariantF17M3::BuildPcieSelRecord(reinterpret_cast<const PcieErrorRecord *>(ZeroRecord), &o->Sel);
      },
      [](RecordBufferStorage *o) {
        return VariantF17M3::BuildMemTestSelRecord(reinterpret_cast<const MemTestErrorRecord *>(ZeroRecord), &o->Sel);
      },
      [&oem60](RecordBufferStorage *o) { return VariantF17M3::BuildOem60SelRecord(&oem60, &o->Sel); },
  };
  for (size_t i = 0; i < selBuilders.size(); ++i) {
    RecordBufferStorage o;
    std::memset(o.Bytes, 0xEE, sizeof o.Bytes);
    EXPECT_EQ(selBuilders[i](&o), EFI_SUCCESS) << i;
    EXPECT_EQ(o.Bytes[0], 0xEE) << i;
    EXPECT_EQ(o.Bytes[1], 0xEE) << i;
    EXPECT_EQ(o.Bytes[11], 0x00) << i;  // Sensor Number
  }

  // The kinds without a SEL form write nothing at all.
  const std::vector<std::function<EFI_STATUS(RecordBufferStorage *)>> noSel = {
      [](RecordBufferStorage *o) { return VariantDefault::BuildOem40SelRecord(ZeroRecord, &o->Sel); },
      [](RecordBufferStorage *o) { return VariantF17M3::BuildOem40SelRecord(ZeroRecord, &o->Sel); },
      [](RecordBufferStorage *o) {
        return VariantDefault::BuildOem50SelRecord(reinterpret_cast<const Oem50ErrorRecord *>(ZeroRecord), &o->Sel);
      },
      [](RecordBufferStorage *o) {
        return VariantF17M3::BuildOem50SelRecord(reinterpret_cast<const Oem50ErrorRecord *>(ZeroRecord), &o->Sel);
      },
      [&oem60](RecordBufferStorage *o) { return VariantDefault::BuildOem60SelRecord(&oem60, &o->Sel); },
  };
  for (size_t i = 0; i < noSel.size(); ++i) {
    RecordBufferStorage o;
    std::memset(o.Bytes, 0xEE, sizeof o.Bytes);
    EXPECT_EQ(noSel[i](&o), EFI_NOT_FOUND) << i;
    EXPECT_EQ(std::vector<uint8_t>(o.Bytes, o.Bytes + 16), std::vector<uint8_t>(16, 0xEE)) << i;
  }
}

}  // namespace
