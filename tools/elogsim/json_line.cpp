#include "tools/elogsim/json_line.h"

#include <vector>

namespace elogsim {

namespace {

using Json = nlohmann::json;

// The byte column (from 1) of the first bracket that opens a level deeper
// than depth, outside strings; 0 when none does.
size_t ColumnPastDepth(std::string_view line, size_t depth) {
  size_t open = 0;
  bool inString = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      if (++open > depth) return i + 1;
    } else if ((c == '}' || c == ']') && open > 0) {
      --open;
    }
  }
  return 0;
}

// Builds the value as the parser reports it, and stops at the first key that
// its object already holds.
class LineHandler : public nlohmann::json_sax<Json> {
 public:
  explicit LineHandler(std::string_view line) : line_(line) {}

  bool null() override { return Add(nullptr) != nullptr; }
  bool boolean(bool value) override { return Add(value) != nullptr; }
  bool number_integer(number_integer_t value) override { return Add(value) != nullptr; }
  bool number_unsigned(number_unsigned_t value) override { return Add(value) != nullptr; }
  bool number_float(number_float_t value, const string_t &) override { return Add(value) != nullptr; }
  bool string(string_t &value) override { return Add(std::move(value)) != nullptr; }
  bool binary(binary_t &value) override { return Add(Json::binary(std::move(value))) != nullptr; }

  bool start_object(std::size_t) override { return Open(Json::object()); }
  bool start_array(std::size_t) override { return Open(Json::array()); }
  bool end_object() override { return Close(); }
  bool end_array() override { return Close(); }

  bool key(string_t &name) override {
    Frame &top = frames_.back();
    if (top.value->contains(name)) {
      const std::string path = Path();
      error_ = "duplicated key " + QuotedExcerpt(name) + (path.empty() ? "" : " in " + path);
      return false;
    }
    top.key = std::move(name);
    return true;
  }

  // position is the column of the last byte the parser took.
  bool parse_error(std::size_t position, const std::string &lastRead, const nlohmann::detail::exception &ex) override {
    if (ex.id == NumberOverflow) {
      // The number is the last thing read: name the column where it starts.
      const size_t start = position >= lastRead.size() ? position - lastRead.size() + 1 : 1;
      error_ = "number out of range at byte column " + std::to_string(start) + ": " + QuotedExcerpt(lastRead);
      return false;
    }
    const std::string where = position > line_.size() ? "at the end of the line"
                                                      : "at byte column " + std::to_string(position);
    error_ = "not valid JSON " + where + ": " + Reason(ex.what());
    return false;
  }

  Json &Value() { return root_; }
  const std::string &Error() const { return error_; }

 private:
  // The parser's id of a number beyond the range of a double.
  static constexpr int NumberOverflow = 406;

  // An open object or array. A child's place in its parent is the parent's
  // current key or its last element, so no frame keeps a path of its own:
  // copied into every level, paths would take memory of the square of the depth.
  struct Frame {
    Json *value;
    std::string key;  // the key of the value being read, in an object
  };

  // The parser's explanation without its prefix and without the bytes it
  // last read, which may be the whole rest of a long line.
  static std::string Reason(std::string_view what) {
    const size_t column = what.find("column ");
    const size_t start = column == std::string_view::npos ? 0 : what.find(": ", column);
    what.remove_prefix(start == std::string_view::npos ? 0 : start + 2);
    return std::string(what.substr(0, what.find("; last read")));
  }

  // How messages name the innermost open value: "banks"[0], "location",
  // empty for the line's own object. Built only for a message.
  std::string Path() const {
    std::string path;
    for (size_t i = 1; i < frames_.size(); ++i) {
      const Frame &parent = frames_[i - 1];
      if (parent.value->is_array()) {
        path += "[" + std::to_string(parent.value->size() - 1) + "]";
      } else {
        path += path.empty() ? QuotedExcerpt(parent.key) : "." + parent.key.substr(0, MaxExcerptBytes);
      }
    }
    return path;
  }

  Json *Add(Json value) {
    if (frames_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Frame &top = frames_.back();
    if (top.value->is_array()) {
      top.value->push_back(std::move(value));
      return &top.value->back();
    }
    Json &slot = (*top.value)[top.key];
    slot = std::move(value);
    return &slot;
  }

  bool Open(Json container) {
    if (frames_.size() == MaxJsonDepth) {
      error_ = "nested deeper than " + std::to_string(MaxJsonDepth) + " levels at byte column " +
               std::to_string(ColumnPastDepth(line_, MaxJsonDepth));
      return false;
    }
    Json *added = Add(std::move(container));
    frames_.push_back({added, {}});
    return true;
  }

  bool Close() {
    frames_.pop_back();
    return true;
  }

  std::string_view line_;
  Json root_;
  std::vector<Frame> frames_;
  std::string error_;
};

}  // namespace

std::string QuotedExcerpt(std::string_view text) {
  const bool cut = text.size() > MaxExcerptBytes;
  const std::string quoted =
      Json(std::string(text.substr(0, MaxExcerptBytes))).dump(-1, ' ', false, Json::error_handler_t::replace);
  return cut ? quoted + "..." : quoted;
}

JsonLine ParseJsonLine(std::string_view line) {
  JsonLine result;
  // No JSON text holds a raw NUL byte; named here, before the parser meets it.
  const size_t nul = line.find('\0');
  if (nul != std::string_view::npos) {
    result.error = "not valid JSON at byte column " + std::to_string(nul + 1) + ": a NUL byte";
    return result;
  }
  LineHandler handler(line);
  const bool parsed = Json::sax_parse(line.data(), line.data() + line.size(), &handler);
  if (!parsed) {
    result.error = handler.Error().empty() ? "not valid JSON" : handler.Error();
    return result;
  }
  result.value = std::move(handler.Value());
  return result;
}

}  // namespace elogsim
