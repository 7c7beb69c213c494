// The fixed SEL fields: exactly bytes 2-9, 12 and 13, with the values of a
// system-software assertion event.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "translate/record_dispatch.h"

namespace {

// Over any earlier contents: a byte of the frame that were ORed or masked
// into the old value instead of assigned shows under one fill or the other.
TEST(SelRecordFrameTest, WritesOnlyTheFixedFields) {
  for (uint8_t fill : {uint8_t{0xFF}, uint8_t{0x5F}}) {
    RecordBufferStorage storage;
    std::memset(storage.Bytes, fill, sizeof storage.Bytes);
    EXPECT_EQ(InitSelRecordFrame(&storage.Sel), EFI_SUCCESS);
    const std::vector<uint8_t> expected = {fill, fill, 0x02, 0x00, 0x00, 0x00, 0x00, 0x21,
                                           0x00, 0x04, fill, fill, 0x6F, 0xA0, fill, fill};
    EXPECT_EQ(std::vector<uint8_t>(storage.Bytes, storage.Bytes + 16), expected) << unsigned(fill);
  }
}

TEST(SelRecordFrameTest, NullRecordIsRefused) { EXPECT_EQ(InitSelRecordFrame(nullptr), EFI_INVALID_PARAMETER); }

}  // namespace
