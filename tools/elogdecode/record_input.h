// The records to decode: the raw SEL that `ipmitool sel writeraw FILE`
// saves (16 bytes per record), or hexadecimal text, one record per line
// (16 SEL bytes, or with --smbios a descriptor of 3 or 4 bytes), spaces
// optional, # starting a comment, or the lines of `ipmi-sel --hex-dump`. Read one record at a time, so that no
// more than a record, or a line of at most toolcli::MaxLineBytes, is held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/cli/line_reader.h"

namespace elogdecode {

struct InputRecord {
  size_t number = 0;  // from 1, in input order, bad records included
  size_t line = 0;    // the hex text's line; 0 for a raw file
  size_t offset = 0;  // the record's first byte in a raw file
  std::vector<uint8_t> bytes;
  std::string error;  // a bad record: what is wrong with it
};

inline constexpr size_t SelRecordBytes = 16;

// Which lines text input holds: either form, told apart per line (a
// hex-dump line starts with "RID:"), or only the one named.
enum class TextForm { Detected, Hex, HexDump };

// FreeIPMI's "ipmi-sel --hex-dump" lines read as SEL records:
//   RID:[01][00] RT:[02] TS:[3C][04][00][00] GID:[21][00] ER:[04] ST:[C0] SN:[00] EDIR:[6F] ED1: [A2] ED2: [11] ED3: [33]
// each field's bytes in brackets, the 16 bytes in record order (a record of
// any type is printed with the same labels). A line that starts, after
// blanks, with "RID:" is a hex-dump line; ParseHexDumpLine gives the
// record's 16 bytes, or the reason when the line is not a whole one.
bool IsHexDumpLine(const std::string &line);
std::string ParseHexDumpLine(const std::string &line, std::vector<uint8_t> &bytes);

class RecordReader {
 public:
  enum class Result { Record, End, Error };

  // raw: a raw SEL; else hex text of SEL records, or with smbios of descriptors.
  RecordReader(int fd, bool raw, bool smbios, TextForm form = TextForm::Detected);

  // The next record, a bad one included. Blank and comment-only lines hold
  // no record; they still count as lines. A UTF-8 byte-order mark before
  // the first line is skipped; hex text in UTF-16 is one bad record, the last.
  Result Next(InputRecord &record);
  // After an Error: its errno, and how far the input was read ("line 3",
  // "21 bytes"; empty when nothing was).
  int ReadErrno() const { return readErrno_; }
  std::string Place() const;

 private:
  Result NextRaw(InputRecord &record);
  Result NextHex(InputRecord &record);

  int fd_;
  bool raw_;
  bool smbios_;
  TextForm form_;
  toolcli::LineReader lines_;
  size_t records_ = 0;
  size_t lineNumber_ = 0;
  size_t bytesRead_ = 0;
  bool atEnd_ = false;
  int readErrno_ = 0;
};

}  // namespace elogdecode
