#include "translate/pcie_builder.h"

namespace {

// IPMI critical-interrupt event offsets.
constexpr UINT8 SelOffsetPciPerr = 4;
constexpr UINT8 SelOffsetPciSerr = 5;

constexpr BOOLEAN IsSystemErrorSeverity(UINT32 Severity) { return Severity <= 1; }

// The SEL form is the same in both variants; only the field offsets differ.
template <typename Layout>
EFI_STATUS BuildPcieSel(const Layout &Fields, SelRecord *Out) {
  InitSelSensorFrame(Out, SelSensorCriticalInterrupt);
  Out->EventData1 |= IsSystemErrorSeverity(Fields.Severity) ? SelOffsetPciSerr : SelOffsetPciPerr;
  Out->EventData2 = Fields.Bus;
  Out->EventData3 = static_cast<UINT8>(((static_cast<UINT32>(Fields.Device) << 3) | Fields.Function) & 0xFF);
  return EFI_SUCCESS;
}

}  // namespace

namespace VariantDefault {

// 09 06 00 whatever the severity. No field is read.
EFI_STATUS BuildPcieDescriptor(const PcieErrorRecord *Record, SmbiosEventDescriptor *Out) {
  if (Record == nullptr || Out == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  Out->EventType = SmbiosEventPciParity;
  Out->EventCode = 0x06;
  Out->EventDetail = 0x00;
  return EFI_SUCCESS;
}

EFI_STATUS BuildPcieSelRecord(const PcieErrorRecord *Record, SelRecord *Out) {
  if (Record == nullptr || Out == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  return BuildPcieSel(Record->Default, Out);
}

}  // namespace VariantDefault

namespace VariantF17M3 {

// 0A 06 00 for a system error, 09 06 00 for a parity error.
EFI_STATUS BuildPcieDescriptor(const PcieErrorRecord *Record, SmbiosEventDescriptor *Out) {
  if (Record == nullptr || Out == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  Out->EventType = IsSystemErrorSeverity(Record->F17M3.Severity) ? SmbiosEventPciSystem : SmbiosEventPciParity;
  Out->EventCode = 0x06;
  Out->EventDetail = 0x00;
  return EFI_SUCCESS;
}

EFI_STATUS BuildPcieSelRecord(const PcieErrorRecord *Record, SelRecord *Out) {
  if (Record == nullptr || Out == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  return BuildPcieSel(Record->F17M3, Out);
}

}  // namespace VariantF17M3
