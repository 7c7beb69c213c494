// What `ipmitool sel elist` prints for a SEL record after its ID, date and
// time columns ("Memory | Correctable ECC | Asserted | CPU 1 DIMM 0"), and
// where that reading of this driver's records misleads: ipmitool reads
// event data 3 of a memory record as a CPU (low 4 bits) and DIMM (high 4
// bits) number, names no sensor type for the OEM type 0xC0, and shows no
// PCI bus, device or function.
#pragma once

#include <string>
#include <vector>

#include "tools/elogdecode/form_lookup.h"

namespace elogdecode {

// The columns; or, for a sensor or event type this driver never writes,
// what is not modelled.
std::string IpmitoolElist(const Bytes &sel);

// What the reading means for one answer, where it misleads.
std::vector<std::string> IpmitoolNotes(const Bytes &sel, const Answer &answer);

}  // namespace elogdecode
