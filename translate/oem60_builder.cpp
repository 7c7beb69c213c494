#include "translate/oem60_builder.h"

#include "base/arith.h"
#include "translate/no_sel_form.h"
#include "translate/pcie_builder.h"

namespace {

constexpr UINT32 ReportedFlag(UINT32 Flags) { return (Flags >> 2) & 1; }

}  // namespace

namespace VariantDefault {

// The PCIe builder reads no field of its record, so it serves this kind as is.
EFI_STATUS BuildOem60Descriptor(const Oem60ErrorRecord *Record, SmbiosEventDescriptor *Out) {
  return BuildPcieDescriptor(reinterpret_cast<const PcieErrorRecord *>(Record), Out);
}

EFI_STATUS BuildOem60SelRecord(const Oem60ErrorRecord *Record, SelRecord *Out) { return NoSelForm(Record, Out); }

}  // namespace VariantDefault

namespace VariantF17M3 {

// 90 60 <bit 2 of Flags>.
EFI_STATUS BuildOem60Descriptor(const Oem60ErrorRecord *Record, SmbiosEventDescriptor *Out) {
  if (Record == nullptr || Out == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  Out->EventType = SmbiosEventOem;
  Out->EventCode = 0x60;
  Out->EventDetail = static_cast<UINT8>(ReportedFlag(Record->Flags));
  return EFI_SUCCESS;
}

// OEM sensor; Event Data 1 offset 2 for severity 1, else 1; Event Data 2 the
// error ID; Event Data 3 0x60 with the index of the reported flag. Without
// the flag the build stops before Event Data 3 and nothing is sent.
EFI_STATUS BuildOem60SelRecord(const Oem60ErrorRecord *Record, SelRecord *Out) {
  if (Record == nullptr || Out == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  InitSelSensorFrame(Out, SelSensorOem);
  Out->EventData1 |= (Record->Severity == 1) ? 2 : 1;
  Out->EventData2 = Record->ErrorId;

  const UINT32 Reported = ReportedFlag(Record->Flags);
  if (Reported == 0) {
    return EFI_INVALID_PARAMETER;
  }
  Out->EventData3 = static_cast<UINT8>(0x60 | (static_cast<UINT8>(HighestSetBitIndex32(Reported)) & 0x0F));
  return EFI_SUCCESS;
}

}  // namespace VariantF17M3
