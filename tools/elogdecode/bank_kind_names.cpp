#include "tools/elogdecode/bank_kind_names.h"

#include "tools/elogdecode/text_words.h"

namespace elogdecode {

namespace {

constexpr uint32_t AnyType = 0x10000;

struct Row {
  uint16_t hardwareId;
  uint32_t mcaType;  // AnyType: a row for any McaType
  const char *name;
  const char *slug;
};

constexpr Row Names[] = {
    {0x96, AnyType, "memory controller (UMC)", "umc"},
    {0x2E, 1, "Data Fabric, PIE unit", "df-pie"},
    {0x2E, 2, "Data Fabric, CS unit", "df-cs"},
    {0x18, 0, "NBIO", "nbio"},
    {0x01, 1, "SMU", "smu"},
    {0x01, 2, "MP5", "mp5"},
    {0xFF, 1, "PSP", "psp"},
    {0x05, 1, "parameter block", "parameter-block"},
    {0x46, 0, "PCIe", "pcie"},
    {0xB0, 0, "core load-store unit", "core-load-store"},
    {0xB0, 1, "core instruction fetch", "core-instruction-fetch"},
    {0xB0, 2, "core L2 cache", "core-l2"},
    {0xB0, 3, "core decode unit", "core-decode"},
    {0xB0, 5, "core execution unit", "core-execution"},
    {0xB0, 6, "core floating-point unit", "core-floating-point"},
    {0xB0, 7, "L3 cache", "l3"},
};

}  // namespace

BankKindName NameOfBankKind(uint16_t hardwareId, std::optional<uint16_t> mcaType) {
  const uint32_t type = mcaType ? *mcaType : AnyType;
  for (const Row &row : Names) {
    if (row.hardwareId == hardwareId && row.mcaType == type) return {row.name, row.slug, true};
  }
  // Shown by its numbers; the slug is the same digits without "0x".
  std::string name = "HardwareID " + HexText(hardwareId);
  std::string slug = "hw-" + HexText(hardwareId).substr(2);
  if (mcaType) {
    name += ", McaType " + HexText(*mcaType);
    slug += "-" + HexText(*mcaType).substr(2);
  }
  return {name, slug, false};
}

}  // namespace elogdecode
