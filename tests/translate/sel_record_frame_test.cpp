// The fixed SEL fields: exactly bytes 2-9, 12 and 13, with the values of a
// system-software assertion event.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "translate/record_formats.h"

namespace {

TEST(SelRecordFrameTest, WritesOnlyTheFixedFields) {
  RecordBufferStorage storage;
  std::memset(storage.Bytes, 0xFF, sizeof storage.Bytes);
  EXPECT_EQ(InitSelRecordFrame(&storage.Sel), EFI_SUCCESS);
  const std::vector<uint8_t> expected = {0xFF, 0xFF, 0x02, 0x00, 0x00, 0x00, 0x00, 0x21,
                                         0x00, 0x04, 0xFF, 0xFF, 0x6F, 0xA0, 0xFF, 0xFF};
  EXPECT_EQ(std::vector<uint8_t>(storage.Bytes, storage.Bytes + 16), expected);
}

TEST(SelRecordFrameTest, EventData1IsAssignedNotOred) {
  RecordBufferStorage storage;
  std::memset(storage.Bytes, 0x5F, sizeof storage.Bytes);
  EXPECT_EQ(InitSelRecordFrame(&storage.Sel), EFI_SUCCESS);
  EXPECT_EQ(storage.Bytes[13], 0xA0);
  EXPECT_EQ(storage.Bytes[12], 0x6F);
  EXPECT_EQ(storage.Bytes[11], 0x5F);
}

TEST(SelRecordFrameTest, NullRecordIsRefused) { EXPECT_EQ(InitSelRecordFrame(nullptr), EFI_INVALID_PARAMETER); }

}  // namespace
