/*
 * Maps an McaIpid to an instance index: its hardware ID selects a table, which is then searched
 * for its instance ID.
 */
#include "translate/mca_instance_index.h"

#include "mca_error_record.h"

namespace {

const McaInstanceEntry *InstanceTableOf(UINT16 HardwareID) {
  for (const McaInstanceTableChoice &Choice : McaInstanceTables) {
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
  // The pointer carries no length, so each table must close with a McaInstanceTableEnd entry or
  // this reads past it.
  for (; Entry->InstanceId != McaInstanceTableEnd; ++Entry) {
    if (Entry->InstanceId == InstanceId) {
      return Entry->Index;
    }
  }
  return McaInstanceUnknown;
}
