/*
 * Looks a machine-check unit kind up in a constant table and, when no row fits, makes a name and a
 * slug out of its numbers.
 */
#include "tools/elogdecode/bank_kind_names.h"

#include "tools/elogdecode/text_words.h"
#include "translate/mca_bank_decoding.h"

namespace elogdecode {

namespace {

struct Row {
  uint16_t hardwareId;
  uint32_t mcaType;
  const char *name;
  const char *slug;
};

// The search runs from the top and the first match wins, so a second row for the same pair would
// never be reached. A new slug must not clash with another form id, as the PCIe row shows.
constexpr Row Names[] = {
    {McaHardwareIdUmc, AnyMcaType, "memory controller (UMC)", "umc"},
    {McaHardwareIdDataFabric, 1, "Data Fabric, PIE unit", "df-pie"},
    {McaHardwareIdDataFabric, 2, "Data Fabric, CS unit", "df-cs"},
    {McaHardwareIdNbio, 0, "NBIO", "nbio"},
    {McaHardwareIdSmu, 1, "SMU", "smu"},
    {McaHardwareIdSmu, 2, "MP5", "mp5"},
    {McaHardwareIdPsp, 1, "PSP", "psp"},
    {McaHardwareIdParameterBlock, 1, "parameter block", "parameter-block"},
    {McaHardwareIdPcie, 0, "PCIe", "pcie-unit"},  // "pcie" is the LogPcieError form
    {McaHardwareIdCore, 0, "core load-store unit", "core-load-store"},
    {McaHardwareIdCore, 1, "core instruction fetch", "core-instruction-fetch"},
    {McaHardwareIdCore, 2, "core L2 cache", "core-l2"},
    {McaHardwareIdCore, 3, "core decode unit", "core-decode"},
    {McaHardwareIdCore, 5, "core execution unit", "core-execution"},
    {McaHardwareIdCore, 6, "core floating-point unit", "core-floating-point"},
    {McaHardwareIdCore, 7, "L3 cache", "l3"},
};

}  // namespace

BankKindName NameOfBankKind(uint16_t hardwareId, uint32_t mcaType) {
  for (const Row &row : Names) {
    // AnyMcaType is compared like a number, not as a wildcard: the UMC row answers only a caller
    // that passes AnyMcaType itself.
    if (row.hardwareId == hardwareId && row.mcaType == mcaType) return {row.name, row.slug, true};
  }
  // Shown by its numbers; the slug is the same digits without "0x".
  std::string name = "HardwareID " + HexText(hardwareId);
  std::string slug = "hw-" + HexText(hardwareId).substr(2);
  // AnyMcaType is no real type number, so such a kind is shown by its HardwareID alone.
  if (mcaType != AnyMcaType) {
    name += ", McaType " + HexText(mcaType);
    slug += "-" + HexText(mcaType).substr(2);
  }
  return {name, slug, false};
}

}  // namespace elogdecode
