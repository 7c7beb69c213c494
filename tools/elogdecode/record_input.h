// The records to decode: the raw SEL that `ipmitool sel writeraw FILE`
// saves (16 bytes per record), or hexadecimal text, one record per line
// (16 SEL bytes, or with --smbios a descriptor of 3 or 4 bytes), spaces
// optional, # starting a comment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace elogdecode {

struct InputRecord {
  size_t number = 0;  // from 1, in input order, bad records included
  size_t line = 0;    // the hex text's line; 0 for a raw file
  size_t offset = 0;  // the record's first byte in a raw file
  std::vector<uint8_t> bytes;
  std::string error;  // a bad record: what is wrong with it
};

inline constexpr size_t SelRecordBytes = 16;

std::vector<InputRecord> ReadRawSel(const std::string &data);
// Blank and comment-only lines hold no record; they still count as lines.
std::vector<InputRecord> ReadHexRecords(const std::string &text, bool smbios);

}  // namespace elogdecode
