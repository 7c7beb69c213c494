// JSON written as it is said, into one string: the decoder's output lines
// without a tree of values built and torn down per record, which took most
// of the time of --format json. The bytes are those of nlohmann's compact
// dump (no blanks, keys in the order written, the same escapes).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace elogdecode {

class JsonWriter {
 public:
  // A decoded record's line is a few kilobytes: room for it at once.
  JsonWriter() { out_.reserve(4096); }

  JsonWriter &BeginObject() { return Open('{'); }
  JsonWriter &EndObject() { return Close('}'); }
  JsonWriter &BeginArray() { return Open('['); }
  JsonWriter &EndArray() { return Close(']'); }
  // The key of the next value in an object.
  JsonWriter &Key(std::string_view key);

  JsonWriter &String(std::string_view text);
  JsonWriter &Unsigned(uint64_t value);
  JsonWriter &Bool(bool value);
  JsonWriter &Null();
  JsonWriter &Strings(const std::vector<std::string> &texts);
  // The value, or null where there is none.
  JsonWriter &UnsignedOrNull(std::optional<uint64_t> value);
  JsonWriter &StringOrNull(std::string_view text);  // null for an empty text

  // The text written so far (a whole value once every object and array is closed).
  const std::string &Text() const { return out_; }

 private:
  JsonWriter &Open(char bracket);
  JsonWriter &Close(char bracket);
  // A comma before a value that follows another in an array.
  void BeforeValue();

  std::string out_;
  std::vector<bool> hasMember_;  // per open object or array
  bool afterKey_ = false;
};

}  // namespace elogdecode
