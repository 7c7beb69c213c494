// The command-line options that name a BMC to read live, and the password,
// which is never one of them: it comes from a file or the environment.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/elogdecode/live_sel.h"

namespace elogdecode {

inline constexpr const char *PasswordVariable = "ELOGDECODE_PASSWORD";

// What the live options gave; turned into a LiveConnection once all are read.
struct LiveRequest {
  std::optional<std::string> host;
  bool inband = false;
  std::optional<std::string> passwordFile;
  LiveConnection connection;
  bool lanOptionGiven = false;  // an option that only a LAN session takes
};

extern const std::vector<std::string_view> LiveFlags;
extern const std::vector<std::string_view> LiveValued;

bool IsLiveOption(const std::string &name);
// Takes one live option; an error, or an empty string.
std::string HandleLiveOption(LiveRequest &request, const std::string &name, const std::string &value);
// The combination's error once every option is read; empty when good.
std::string CheckLiveRequest(const LiveRequest &request);

// The password from the file (its first line, the line end dropped) or the
// environment variable; warning is set when the file can be read by others.
std::string ReadLivePassword(const LiveRequest &request, std::string &password, std::string &warning);

}  // namespace elogdecode
