// Names of the machine-check unit kinds that the driver's bank-kind rows
// name by HardwareID and McaType. The names are the decoder's own words,
// keyed by the driver's HardwareID constants; a kind without a name here is
// shown by its numbers (a unit test fails for it).
#pragma once

#include <cstdint>
#include <string>

namespace elogdecode {

struct BankKindName {
  std::string name;  // "NBIO"
  std::string slug;  // "nbio", for form ids
  bool known = false;
};

// mcaType as a row holds it: a McaType or the driver's AnyMcaType.
BankKindName NameOfBankKind(uint16_t hardwareId, uint32_t mcaType);

}  // namespace elogdecode
