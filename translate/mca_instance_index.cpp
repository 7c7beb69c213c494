#include "translate/mca_instance_index.h"

#include "mca_error_record.h"

namespace {

constexpr McaInstanceLookup NbioInstanceLookup = McaInstanceLookupOf(NbioInstanceTable);
static_assert(McaInstanceLookupAgrees(NbioInstanceTable, NbioInstanceLookup));
constexpr McaInstanceLookup PcieInstanceLookup = McaInstanceLookupOf(PcieInstanceTable);
static_assert(McaInstanceLookupAgrees(PcieInstanceTable, PcieInstanceLookup));

struct InstanceTableChoice {
  UINT16 HardwareID;
  const McaInstanceLookup *Lookup;
};

constexpr InstanceTableChoice InstanceTables[] = {
    {McaHardwareIdUmc, &UmcInstanceLookup},
    {McaHardwareIdNbio, &NbioInstanceLookup},
    {McaHardwareIdPcie, &PcieInstanceLookup},
};

}  // namespace

UINT8 McaInstanceIndex(UINT64 McaIpid) {
  const UINT16 HardwareID = McaIpidHardwareID(McaIpid);
  for (const InstanceTableChoice &Choice : InstanceTables) {
    if (Choice.HardwareID == HardwareID) {
      return Choice.Lookup->IndexOf(McaIpidInstanceId(McaIpid));
    }
  }
  return McaInstanceUnknown;
}
