#include "tools/elogdecode/record_input.h"

#include <algorithm>

namespace elogdecode {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Hex digits of a line, its comment and blanks dropped; the reason when it is not hex.
std::string Digits(const std::string &line, std::string &error) {
  std::string digits;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '#') break;
    if (c == ' ' || c == '\t' || c == '\r') continue;
    if (HexDigit(c) < 0) {
      const unsigned char u = static_cast<unsigned char>(c);
      if (u < 0x20 || u >= 0x7F) {
        error = "not hex text (a byte 0x" + std::string(1, "0123456789abcdef"[u >> 4]) +
                std::string(1, "0123456789abcdef"[u & 0xF]) + " in column " + std::to_string(i + 1) +
                "; --raw reads the file ipmitool sel writeraw saves)";
      } else {
        error = "not hex: '" + std::string(1, c) + "' in column " + std::to_string(i + 1);
      }
      return {};
    }
    digits += c;
  }
  if (digits.size() % 2 != 0) error = "an odd number of hex digits (" + std::to_string(digits.size()) + ")";
  return digits;
}

}  // namespace

std::vector<InputRecord> ReadRawSel(const std::string &data) {
  std::vector<InputRecord> records;
  for (size_t offset = 0; offset < data.size(); offset += SelRecordBytes) {
    InputRecord r;
    r.number = records.size() + 1;
    r.offset = offset;
    const size_t length = std::min(SelRecordBytes, data.size() - offset);
    if (length < SelRecordBytes) {
      r.error = "only " + std::to_string(length) + " bytes at offset " + std::to_string(offset) +
                ": a raw SEL file holds 16 bytes per record, the file's length " + std::to_string(data.size()) +
                " is no multiple of 16";
    } else {
      r.bytes.assign(data.begin() + static_cast<std::ptrdiff_t>(offset),
                     data.begin() + static_cast<std::ptrdiff_t>(offset + SelRecordBytes));
    }
    records.push_back(r);
  }
  return records;
}

std::vector<InputRecord> ReadHexRecords(const std::string &text, bool smbios) {
  std::vector<InputRecord> records;
  size_t lineNumber = 0;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    start = end == std::string::npos ? text.size() : end + 1;
    ++lineNumber;
    InputRecord r;
    r.line = lineNumber;
    const std::string digits = Digits(line, r.error);
    if (r.error.empty() && digits.empty()) continue;
    r.number = records.size() + 1;
    if (r.error.empty()) {
      const size_t count = digits.size() / 2;
      if (smbios && count != 3 && count != 4) {
        r.error = std::to_string(count) + " bytes: a descriptor has 3 bytes, or 4 from LogMcaError";
      } else if (!smbios && count != SelRecordBytes) {
        r.error = std::to_string(count) + " bytes: a SEL record has 16 (--smbios reads descriptors)";
      } else {
        for (size_t i = 0; i < count; ++i) {
          r.bytes.push_back(static_cast<uint8_t>(HexDigit(digits[2 * i]) * 16 + HexDigit(digits[2 * i + 1])));
        }
      }
    }
    records.push_back(r);
  }
  return records;
}

}  // namespace elogdecode
