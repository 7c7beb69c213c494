#include "translate/mca_instance_index.h"

#include "mca_error_record.h"

namespace {

constexpr auto NbioInstanceLookup = McaInstanceLookupOf<NbioInstanceTable>();
static_assert(McaInstanceLookupAgrees(NbioInstanceTable, NbioInstanceLookup));
constexpr auto PcieInstanceLookup = McaInstanceLookupOf<PcieInstanceTable>();
static_assert(McaInstanceLookupAgrees(PcieInstanceTable, PcieInstanceLookup));

struct InstanceTableChoice {
  UINT16 HardwareID;
  McaHashShape Shape;
  const McaInstanceSlot *Slots;
};

constexpr InstanceTableChoice InstanceTables[] = {
    {McaHardwareIdUmc, UmcInstanceLookup.Shape, UmcInstanceLookup.Slots},
    {McaHardwareIdNbio, NbioInstanceLookup.Shape, NbioInstanceLookup.Slots},
    {McaHardwareIdPcie, PcieInstanceLookup.Shape, PcieInstanceLookup.Slots},
};

}  // namespace

UINT8 McaInstanceIndex(UINT64 McaIpid) {
  const UINT16 HardwareID = McaIpidHardwareID(McaIpid);
  for (const InstanceTableChoice &Choice : InstanceTables) {
    if (Choice.HardwareID == HardwareID) {
      return McaInstanceIndexIn(Choice.Shape, Choice.Slots, McaIpidInstanceId(McaIpid));
    }
  }
  return McaInstanceUnknown;
}
