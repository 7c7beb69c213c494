#include "translate/error_kind_builders.h"

#include "base/arith.h"
#include "debug/debug_print.h"
#include "translate/record_dispatch.h"

namespace {

// IPMI critical-interrupt event offsets.
constexpr UINT8 SelOffsetPciPerr = 4;
constexpr UINT8 SelOffsetPciSerr = 5;
// IPMI memory event offset: uncorrectable ECC.
constexpr UINT8 SelOffsetUncorrectableEcc = 4;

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

// 09 <code> 00: the OEM 0x40 variants differ only in the event code.
EFI_STATUS BuildOem40DescriptorWithCode(const void *Record, SmbiosEventDescriptor *Out, UINT8 EventCode) {
  if (Record == nullptr || Out == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  Out->EventType = SmbiosEventPciParity;
  Out->EventCode = EventCode;
  Out->EventDetail = 0x00;
  return EFI_SUCCESS;
}

// 09 <code> <bits 25:18 of the error word>: so do the OEM 0x50 variants.
EFI_STATUS BuildOem50DescriptorWithCode(const Oem50ErrorRecord *Record, SmbiosEventDescriptor *Out,
                                        UINT8 EventCode) {
  if (Record == nullptr || Out == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  Out->EventType = SmbiosEventPciParity;
  Out->EventCode = EventCode;
  Out->EventDetail = static_cast<UINT8>((Record->ErrorWord >> 18) & 0xFF);
  return EFI_SUCCESS;
}

constexpr UINT32 ReportedFlag(UINT32 Flags) { return (Flags >> 2) & 1; }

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

EFI_STATUS BuildOem40Descriptor(const void *Record, SmbiosEventDescriptor *Out) {
  return BuildOem40DescriptorWithCode(Record, Out, 0x04);
}

EFI_STATUS BuildOem40SelRecord(const void *Record, SelRecord *Out) { return NoSelForm(Record, Out); }

EFI_STATUS BuildOem50Descriptor(const Oem50ErrorRecord *Record, SmbiosEventDescriptor *Out) {
  return BuildOem50DescriptorWithCode(Record, Out, 0x05);
}

EFI_STATUS BuildOem50SelRecord(const Oem50ErrorRecord *Record, SelRecord *Out) { return NoSelForm(Record, Out); }

// The PCIe builder reads no field of its record, so it serves this kind as is.
EFI_STATUS BuildOem60Descriptor(const Oem60ErrorRecord *Record, SmbiosEventDescriptor *Out) {
  return BuildPcieDescriptor(reinterpret_cast<const PcieErrorRecord *>(Record), Out);
}

EFI_STATUS BuildOem60SelRecord(const Oem60ErrorRecord *Record, SelRecord *Out) { return NoSelForm(Record, Out); }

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

// 90 A0 00.
EFI_STATUS BuildMemTestDescriptor(const MemTestErrorRecord *Record, SmbiosEventDescriptor *Out) {
  if (Record == nullptr || Out == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  Out->EventType = SmbiosEventOem;
  Out->EventCode = 0xA0;
  Out->EventDetail = 0x00;
  return EFI_SUCCESS;
}

// Memory sensor; Event Data 2 = channel in the high nibble, DIMM in the low
// one; Event Data 3 = socket.
EFI_STATUS BuildMemTestSelRecord(const MemTestErrorRecord *Record, SelRecord *Out) {
  if (Record == nullptr || Out == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  InitSelSensorFrame(Out, SelSensorMemory);

  const UINT16 Socket = Record->Socket;
  const UINT16 Channel = Record->Channel;
  const UINT16 Dimm = Record->Dimm;
  DebugMessage(DebugLevelErrorReport, "Mem Test Error: Socket %x Channel %x DIMM %x\n", static_cast<UINTN>(Socket),
               static_cast<UINTN>(Channel), static_cast<UINTN>(Dimm));

  Out->EventData1 |= SelOffsetUncorrectableEcc;
  Out->EventData2 = static_cast<UINT8>(((static_cast<UINT32>(Channel) << 4) | Dimm) & 0xFF);
  Out->EventData3 = static_cast<UINT8>(Socket & 0xFF);
  return EFI_SUCCESS;
}

EFI_STATUS BuildOem40Descriptor(const void *Record, SmbiosEventDescriptor *Out) {
  return BuildOem40DescriptorWithCode(Record, Out, 0x40);
}

EFI_STATUS BuildOem40SelRecord(const void *Record, SelRecord *Out) { return NoSelForm(Record, Out); }

EFI_STATUS BuildOem50Descriptor(const Oem50ErrorRecord *Record, SmbiosEventDescriptor *Out) {
  return BuildOem50DescriptorWithCode(Record, Out, 0x50);
}

EFI_STATUS BuildOem50SelRecord(const Oem50ErrorRecord *Record, SelRecord *Out) { return NoSelForm(Record, Out); }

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
  // Reported is 1 here, so the index is 0 and the byte always 0x60; the
  // index is still taken, as the form is defined by it.
  Out->EventData3 = static_cast<UINT8>(0x60 | (static_cast<UINT8>(HighestSetBitIndex32(Reported)) & 0x0F));
  return EFI_SUCCESS;
}

}  // namespace VariantF17M3
