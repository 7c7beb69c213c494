#include "translate/mca_instance_index.h"

#include "mca_error_record.h"

constexpr McaInstanceEntry UmcInstanceTable[9] = {
    {0x00050F00, 0}, {0x00150F00, 1}, {0x00250F00, 2}, {0x00350F00, 3}, {0x00450F00, 4},
    {0x00550F00, 5}, {0x00650F00, 6}, {0x00750F00, 7}, {McaInstanceTableEnd, 0},
};

constexpr McaInstanceEntry NbioInstanceTable[5] = {
    {0x13B17000, 0}, {0x13C17000, 1}, {0x13D17000, 2}, {0x13E17000, 3}, {McaInstanceTableEnd, 0},
};

constexpr McaInstanceEntry PcieInstanceTable[5] = {
    {0x115C0000, 0}, {0x116C0000, 1}, {0x117C0000, 2}, {0x118C0000, 3}, {McaInstanceTableEnd, 0},
};

namespace {

struct InstanceTableChoice {
  UINT16 HardwareID;
  const McaInstanceEntry *Table;
};

constexpr InstanceTableChoice InstanceTables[] = {
    {McaHardwareIdUmc, UmcInstanceTable},
    {McaHardwareIdNbio, NbioInstanceTable},
    {McaHardwareIdPcie, PcieInstanceTable},
};

const McaInstanceEntry *InstanceTableOf(UINT16 HardwareID) {
  for (const InstanceTableChoice &Choice : InstanceTables) {
    if (Choice.HardwareID == HardwareID) {
      return Choice.Table;
    }
  }
  return nullptr;
}

}  // namespace

UINT8 McaInstanceIndex(UINT64 McaIpid) {
  const McaInstanceEntry *Entry = InstanceTableOf(McaIpidHardwareID(McaIpid));
  if (Entry == nullptr) {
    return McaInstanceUnknown;
  }
  const UINT32 InstanceId = McaIpidInstanceId(McaIpid);
  // The end marker is tested first, so an InstanceId equal to it never matches.
  for (;; ++Entry) {
    if (Entry->InstanceId == McaInstanceTableEnd) {
      return McaInstanceUnknown;
    }
    if (Entry->InstanceId == InstanceId) {
      return Entry->Index;
    }
  }
}
