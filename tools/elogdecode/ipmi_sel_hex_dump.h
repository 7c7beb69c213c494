// FreeIPMI's "ipmi-sel --hex-dump" lines read as SEL records:
//   RID:[01][00] RT:[02] TS:[3C][04][00][00] GID:[21][00] ER:[04] ST:[C0] SN:[00] EDIR:[6F] ED1: [A2] ED2: [11] ED3: [33]
// each field's bytes in brackets, the 16 bytes in record order (a record of
// any type is printed with the same labels).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace elogdecode {

// A line that starts, after blanks, with "RID:" is a hex-dump line.
bool IsHexDumpLine(const std::string &line);

// The record's 16 bytes; the reason when the line is not a whole hex-dump line.
std::string ParseHexDumpLine(const std::string &line, std::vector<uint8_t> &bytes);

}  // namespace elogdecode
