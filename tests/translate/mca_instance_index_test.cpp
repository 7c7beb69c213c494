// Instance lookups from MCA_IPID and their end marker.
#include <gtest/gtest.h>

#include "mca_error_record.h"
#include "translate/mca_bank_decoding.h"

namespace {

// Checks the instance lookup in two ways: parameterised cases pass whole 64-bit IPID values to
// McaInstanceIndex, and a separate test walks the raw tables to pin the layout behind those
// results. Ipid packs McaType into bits 63-48, HardwareID into bits 47-32 and InstanceId below, so
// Ipid(1, 0x96, 0x00350F00) is 0x0001009600350F00. Both upper fields are widened before the shift,
// as shifting a promoted 16-bit value by 32 or more is undefined.
constexpr UINT64 Ipid(UINT16 McaType, UINT16 HardwareID, UINT32 InstanceId) {
  return (UINT64{McaType} << 48) | (UINT64{HardwareID} << 32) | InstanceId;
}

struct InstanceCase {
  UINT64 ipid;
  // 0xFF is expected when nothing matches, because 0 is the index of a real first entry.
  UINT8 index;
};

class McaInstanceIndexTest : public ::testing::TestWithParam<InstanceCase> {};

TEST_P(McaInstanceIndexTest, LooksUpTheTableOfTheHardwareID) {
  EXPECT_EQ(McaInstanceIndex(GetParam().ipid), GetParam().index) << std::hex << GetParam().ipid;
}

INSTANTIATE_TEST_SUITE_P(
    Lookups, McaInstanceIndexTest,
    ::testing::Values(
        // Every memory-controller instance, with McaType ignored.
        InstanceCase{Ipid(0, 0x96, 0x00050F00), 0}, InstanceCase{Ipid(1, 0x96, 0x00150F00), 1},
        InstanceCase{Ipid(2, 0x96, 0x00250F00), 2}, InstanceCase{0x0001009600350F00, 3},
        InstanceCase{Ipid(0xFFFF, 0x96, 0x00450F00), 4}, InstanceCase{Ipid(0, 0x96, 0x00550F00), 5},
        InstanceCase{Ipid(0, 0x96, 0x00650F00), 6}, InstanceCase{Ipid(0, 0x96, 0x00750F00), 7},
        InstanceCase{Ipid(0, 0x96, 0x00850F00), 0xFF}, InstanceCase{Ipid(0, 0x96, 0x00050F01), 0xFF},
        // The NBIO and PCIe tables.
        InstanceCase{Ipid(0, 0x18, 0x13B17000), 0}, InstanceCase{Ipid(0, 0x18, 0x13C17000), 1},
        InstanceCase{Ipid(0, 0x18, 0x13D17000), 2}, InstanceCase{Ipid(0, 0x18, 0x13E17000), 3},
        InstanceCase{Ipid(0, 0x18, 0x115C0000), 0xFF}, InstanceCase{Ipid(0, 0x46, 0x115C0000), 0},
        InstanceCase{Ipid(0, 0x46, 0x116C0000), 1}, InstanceCase{Ipid(0, 0x46, 0x117C0000), 2},
        InstanceCase{Ipid(0, 0x46, 0x118C0000), 3}, InstanceCase{Ipid(0, 0x46, 0x13B17000), 0xFF},
        // The end marker never matches, also where its index byte is 0.
        InstanceCase{Ipid(0, 0x96, 0x0000FFFF), 0xFF}, InstanceCase{Ipid(0, 0x18, 0x0000FFFF), 0xFF},
        InstanceCase{Ipid(0, 0x46, 0x0000FFFF), 0xFF},
        // Kinds without a table, whatever the instance; HardwareID is 12 bits.
        InstanceCase{Ipid(0, 0xB0, 0x00050F00), 0xFF}, InstanceCase{Ipid(0, 0x2E, 0x00150F00), 0xFF},
        InstanceCase{Ipid(0, 0x196, 0x00150F00), 0xFF}, InstanceCase{0x0000F09600150F00, 1}));

TEST(McaInstanceTables, EndWithTheMarkerAfterTheirEntries) {
  struct Table {
    const McaInstanceEntry *entries;
    size_t length;
  };
  // Lengths include the marker row, so 9 means eight entries plus the end; they must follow any
  // change to the tables.
  const Table tables[] = {{UmcInstanceTable, 9}, {NbioInstanceTable, 5}, {PcieInstanceTable, 5}};
  for (const Table &t : tables) {
    for (size_t i = 0; i + 1 < t.length; ++i) {
      // EXPECT_NE takes its arguments by reference, and a packed field may be misaligned.
      const UINT32 id = t.entries[i].InstanceId;  // packed: copied out before comparing
      EXPECT_NE(id, McaInstanceTableEnd);
      // Each entry's Index must equal its position in the table.
      EXPECT_EQ(t.entries[i].Index, i);
    }
    const UINT32 end = t.entries[t.length - 1].InstanceId;
    EXPECT_EQ(end, 0x0000FFFFu);
    // The marker shares Index 0 with the first entry, so only its InstanceId tells them apart.
    EXPECT_EQ(t.entries[t.length - 1].Index, 0);
  }
  // Packed 5-byte rows: the second entry's u32 starts at byte 5.
  const auto *bytes = reinterpret_cast<const uint8_t *>(UmcInstanceTable);
  // Little-endian 0x00150F00 is stored as 00 0F 15 00 in bytes 5-8, which puts Index 1 at byte 9.
  EXPECT_EQ(bytes[5], 0x00);
  EXPECT_EQ(bytes[6], 0x0F);
  EXPECT_EQ(bytes[7], 0x15);
  EXPECT_EQ(bytes[9], 1);
}

}  // namespace
