/*
 * Reads records one at a time from a file descriptor, as raw 16-byte blocks or as lines of text.
 * Next clears the caller's record and passes it to NextRaw or NextHex. A malformed record still
 * comes back as Result::Record, with its error text set and no bytes, so the caller can report it
 * and go on. Result::Error is kept for a failed read, whose errno is saved in readErrno_. Text
 * lines hold either plain hex digits or the labelled fields of an ipmi-sel dump, and form_ decides
 * whether that is detected per line.
 */
#include "tools/elogdecode/record_input.h"

#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "tools/elogsim/number_text.h"

namespace elogdecode {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Hex digits of a line, its comment and blanks dropped; the reason when it is not hex.
std::string Digits(const std::string &line, std::string &error) {
  std::string digits;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '#') break;
    if (Blank(c)) continue;
    if (HexDigit(c) < 0) {
      // The unsigned cast keeps bytes from 0x80 up positive. Those and control characters are
      // reported by value, since printing them would garble the message.
      const unsigned char u = static_cast<unsigned char>(c);
      if (u < 0x20 || u >= 0x7F) {
        error = "not hex text (a byte " + elogsim::Hex2(u) + " in column " + std::to_string(i + 1) +
                "; --raw reads the file ipmitool sel writeraw saves)";
      } else {
        error = "not hex: '" + std::string(1, c) + "' in column " + std::to_string(i + 1);
      }
      return {};
    }
    digits += c;
  }
  // The digits are still returned along with this error, so a caller has to look at the error
  // first.
  if (digits.size() % 2 != 0) error = "an odd number of hex digits (" + std::to_string(digits.size()) + ")";
  return digits;
}

// Bytes that hex text is made of. No SEL record consists of them alone: a
// record type (byte 2) is 0x02 or an OEM type from 0xC0, none of them.
bool LooksLikeHexText(const uint8_t *bytes, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    const char c = static_cast<char>(bytes[i]);
    if (HexDigit(c) < 0 && !Blank(c) && c != '\n') return false;
  }
  return true;
}

// A first line in UTF-16: a byte-order mark of either order, or ASCII
// characters each with a NUL byte beside it.
bool LooksLikeUtf16(const std::string &line) {
  if (line.rfind("\xFF\xFE", 0) == 0 || line.rfind("\xFE\xFF", 0) == 0) return true;
  // A line of one character would pass the loop below, as there is no neighbour to refute it, and
  // so would an empty one.
  if (line.size() < 2) return false;
  const size_t nulAt = line[0] == '\0' ? 0 : 1;
  for (size_t i = 0; i < line.size(); ++i) {
    // NUL bytes must sit at every second place and nowhere else. The bytes '0', 00, '2', 00 pass
    // with nulAt 1; the plain text "02" fails at its second character.
    if ((line[i] == '\0') != (i % 2 == nulAt)) return false;
  }
  return true;
}

// Such bytes as they read, the blanks among them escaped.
std::string AsText(const uint8_t *bytes, size_t length) {
  std::string text;
  for (size_t i = 0; i < length; ++i) {
    // Only these three need escaping, because the caller passes bytes LooksLikeHexText accepted:
    // hex digits, blanks and newlines.
    switch (bytes[i]) {
      case '\t': text += "\\t"; break;
      case '\r': text += "\\r"; break;
      case '\n': text += "\\n"; break;
      default: text += static_cast<char>(bytes[i]);
    }
  }
  return text;
}

// The fields of an ipmi-sel --hex-dump line in the order it prints them,
// with their byte counts.
struct DumpField {
  std::string_view label;
  size_t bytes;
};

// The counts add up to 16: 2, 1, 4 and 2, then seven single bytes. The parser appends bytes in
// this order, so moving an entry would change the layout of the record.
constexpr DumpField DumpFields[] = {
    {"RID:", 2}, {"RT:", 1}, {"TS:", 4},  {"GID:", 2}, {"ER:", 1},  {"ST:", 1},
    {"SN:", 1},  {"EDIR:", 1}, {"ED1:", 1}, {"ED2:", 1}, {"ED3:", 1},
};

size_t SkipBlanks(const std::string &line, size_t at) {
  while (at < line.size() && Blank(line[at])) ++at;
  return at;
}

std::string Column(size_t at) { return " in column " + std::to_string(at + 1); }

}  // namespace

bool IsHexDumpLine(const std::string &line) {
  // SkipBlanks returns at most the line's length, a position compare accepts, so an empty or blank
  // line simply does not match.
  return line.compare(SkipBlanks(line, 0), 4, "RID:") == 0;
}

std::string ParseHexDumpLine(const std::string &line, std::vector<uint8_t> &bytes) {
  bytes.clear();
  size_t at = SkipBlanks(line, 0);
  // Every label has to be there and in table order. On an error the bytes read so far stay in the
  // output, and the caller drops them.
  for (const DumpField &field : DumpFields) {
    if (line.compare(at, field.label.size(), field.label) != 0) {
      return "an ipmi-sel --hex-dump line without its field " + std::string(field.label) + Column(at);
    }
    at = SkipBlanks(line, at + field.label.size());
    for (size_t i = 0; i < field.bytes; ++i) {
      // The length is tested first, so that the four characters can be indexed. "[1A]" gives 1 *
      // 16 + 10, which is 0x1A, and moves on by four; blanks are skipped only before and after a
      // field's bytes, not between them.
      const bool whole = at + 3 < line.size() && line[at] == '[' && line[at + 3] == ']';
      const int high = whole ? HexDigit(line[at + 1]) : -1;
      const int low = whole ? HexDigit(line[at + 2]) : -1;
      if (high < 0 || low < 0) {
        return "field " + std::string(field.label) + " of an ipmi-sel --hex-dump line holds " +
               std::to_string(field.bytes) + (field.bytes == 1 ? " byte" : " bytes") + " as [XX]" + Column(at);
      }
      bytes.push_back(static_cast<uint8_t>(high * 16 + low));
      at += 4;
    }
    at = SkipBlanks(line, at);
  }
  // Blanks after the last field were already skipped, so whatever is left is surplus text.
  if (at != line.size()) return "more than the 16 bytes of an ipmi-sel --hex-dump line" + Column(at);
  return {};
}

RecordReader::RecordReader(int fd, bool raw, bool smbios, TextForm form)
    : fd_(fd), raw_(raw), smbios_(smbios), form_(form), lines_(fd) {}

std::string RecordReader::Place() const {
  if (raw_) return bytesRead_ == 0 ? "" : std::to_string(bytesRead_) + " bytes";
  return lineNumber_ == 0 ? "" : "line " + std::to_string(lineNumber_);
}

RecordReader::Result RecordReader::Next(InputRecord &record) {
  record = InputRecord{};
  const Result result = raw_ ? NextRaw(record) : NextHex(record);
  // Records with an error are numbered too, so numbers match the position in the input; the end
  // and a failed read take none.
  if (result == Result::Record) record.number = ++records_;
  return result;
}

RecordReader::Result RecordReader::NextRaw(InputRecord &record) {
  if (atEnd_) return Result::End;
  uint8_t bytes[SelRecordBytes];
  size_t length = 0;
  // A pipe may deliver fewer bytes than asked for, so reads go on until the block is full or the
  // input ends. A read interrupted by a signal is simply repeated.
  while (length < SelRecordBytes) {
    const ssize_t n = read(fd_, bytes + length, SelRecordBytes - length);
    if (n > 0) {
      length += static_cast<size_t>(n);
      bytesRead_ += static_cast<size_t>(n);
    } else if (n == 0) {
      // Remembered so that after a short last block the next call returns End without reading
      // again.
      atEnd_ = true;
      break;
    } else if (errno != EINTR) {
      readErrno_ = errno;
      return Result::Error;
    }
  }
  if (length == 0) return Result::End;
  // bytesRead_ already includes this block. In a file of 40 bytes the third block has 8, which
  // puts its offset at 32.
  record.offset = bytesRead_ - length;
  if (length < SelRecordBytes) {
    record.error = "only " + std::to_string(length) + " bytes at offset " + std::to_string(record.offset) +
                   ": a raw SEL file holds 16 bytes per record, the file's length " + std::to_string(bytesRead_) +
                   " is no multiple of 16";
  } else if (LooksLikeHexText(bytes, SelRecordBytes)) {
    record.error = "hex text, not a raw SEL record (\"" + AsText(bytes, SelRecordBytes) +
                   "\"); without --raw elogdecode reads hex text";
  } else {
    record.bytes.assign(bytes, bytes + SelRecordBytes);
  }
  return Result::Record;
}

RecordReader::Result RecordReader::NextHex(InputRecord &record) {
  if (atEnd_) return Result::End;
  std::string line;
  // Goes round again only for lines without content; any other line ends the call with a record,
  // good or bad.
  for (;;) {
    const toolcli::LineReader::Result next = lines_.Next(line);
    if (next == toolcli::LineReader::Result::End) return Result::End;
    if (next == toolcli::LineReader::Result::Error) {
      readErrno_ = lines_.ReadErrno();
      return Result::Error;
    }
    // Counted before any check, so that skipped and overlong lines keep the numbers in step with
    // the file.
    record.line = ++lineNumber_;
    if (next == toolcli::LineReader::Result::TooLong) {
      record.error = "line longer than " + std::to_string(toolcli::MaxLineBytes) + " bytes";
      return Result::Record;
    }
    if (lineNumber_ == 1) {
      // Editors on Windows start UTF-8 text with a byte-order mark (elogsim
      // skips it too); UTF-16 text holds no hex line, said once for the file.
      if (line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
      if (LooksLikeUtf16(line)) {
        record.error = "UTF-16 text: save it as UTF-8 or ASCII";
        // Ends the input after this one record, as every later line would fail in the same way.
        atEnd_ = true;
        return Result::Record;
      }
    }
    if (form_ == TextForm::HexDump || (form_ == TextForm::Detected && IsHexDumpLine(line))) {
      // Only the fixed dump form gets here with a blank line; a detected one begins with its first
      // label.
      if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
      if (smbios_) {
        record.error = "an ipmi-sel --hex-dump line holds a SEL record; --smbios reads descriptors";
      } else {
        record.error = ParseHexDumpLine(line, record.bytes);
        if (!record.error.empty()) record.bytes.clear();
      }
      return Result::Record;
    }
    const std::string digits = Digits(line, record.error);
    // The error is tested along with the digits, because Digits also returns an empty string for a
    // line it rejects, and that line must not pass for a blank one.
    if (record.error.empty() && digits.empty()) continue;
    if (!record.error.empty()) return Result::Record;
    const size_t count = digits.size() / 2;
    if (smbios_ && count != 3 && count != 4) {
      record.error = std::to_string(count) + " bytes: a descriptor has 3 bytes, or 4 from LogMcaError";
    } else if (!smbios_ && count != SelRecordBytes) {
      record.error = std::to_string(count) + " bytes: a SEL record has 16 (--smbios reads descriptors)";
    } else {
      for (size_t i = 0; i < count; ++i) {
        // Two digits make a byte, the high one first. Digits let only hex digits through and the
        // count is even, so HexDigit cannot return -1 here.
        record.bytes.push_back(static_cast<uint8_t>(HexDigit(digits[2 * i]) * 16 + HexDigit(digits[2 * i + 1])));
      }
    }
    return Result::Record;
  }
}

}  // namespace elogdecode
