// Names of the machine-check unit kinds that the driver's bank-kind rows
// name by HardwareID and McaType. The names are the decoder's own words; the
// kinds come from the rows, and a kind without a name here is shown by its
// numbers (a unit test fails for it).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace elogdecode {

struct BankKindName {
  std::string name;  // "NBIO"
  std::string slug;  // "nbio", for form ids
  bool known = false;
};

BankKindName NameOfBankKind(uint16_t hardwareId, std::optional<uint16_t> mcaType);

}  // namespace elogdecode
