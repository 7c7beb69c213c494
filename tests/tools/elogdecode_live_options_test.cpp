// elogdecode's options for reading a BMC live: the command lines it refuses
// (exit status 2, no BMC asked), and the password, which comes from a file
// or the environment only.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "program_runner.h"
#include "tools/elogdecode/decoder_options.h"

namespace {

using elogsim_test::Lines;
using elogsim_test::RunElogdecode;
using elogsim_test::TemporaryFile;

struct BadLive {
  const char *name;
  std::vector<std::string> args;
  std::string message;
};

void PrintTo(const BadLive &c, std::ostream *os) { *os << c.name; }

class LiveBadCommandLineTest : public ::testing::TestWithParam<BadLive> {};

TEST_P(LiveBadCommandLineTest, ExitsWithStatus2AndItsMessage) {
  const auto result = RunElogdecode(GetParam().args, "");
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_EQ(result.out, "");
  ASSERT_FALSE(Lines(result.err).empty());
  EXPECT_EQ(Lines(result.err)[0], "elogdecode: " + GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Options, LiveBadCommandLineTest,
    ::testing::Values(
        BadLive{"APasswordOnTheCommandLine", {"--host", "bmc", "--password", "secret"}, "unknown option \"--password\""},
        BadLive{"HostAndInband", {"--host", "bmc", "--inband"},
                "--host reads the BMC over LAN, --inband from this machine: give one"},
        BadLive{"PortWithoutHost", {"--port", "623"},
                "--port, --user, --password-file and the session options need --host"},
        BadLive{"UserWithInband", {"--inband", "--user", "admin"},
                "--port, --user, --password-file and the session options need --host"},
        BadLive{"HostAndAFile", {"--host", "bmc", "sel.raw"},
                "--host reads the BMC's SEL: it takes no FILE, --raw, --smbios or --format-in"},
        BadLive{"InbandAndRaw", {"--inband", "--raw"},
                "--inband reads the BMC's SEL: it takes no FILE, --raw, --smbios or --format-in"},
        BadLive{"PortZero", {"--host", "bmc", "--port", "0"}, "--port takes a UDP port from 1 to 65535, not \"0\""},
        BadLive{"PortTooLarge", {"--host", "bmc", "--port=65536"}, "--port takes a UDP port from 1 to 65535, not \"65536\""},
        BadLive{"UnknownDriverType", {"--host", "bmc", "--driver-type", "KCS"},
                "--driver-type takes LAN (IPMI 1.5) or LAN_2_0 (IPMI 2.0, the default), not \"KCS\""},
        BadLive{"UnknownPrivilege", {"--host", "bmc", "--privilege-level", "root"},
                "--privilege-level takes user, operator or admin, not \"root\""},
        BadLive{"CipherSuiteTooLarge", {"--host", "bmc", "--cipher-suite-id", "256"},
                "--cipher-suite-id takes a number from 0 to 255, not \"256\""},
        BadLive{"AuthenticationTypeOfIpmi20", {"--host", "bmc", "--authentication-type", "md5"},
                "--authentication-type is for an IPMI 1.5 session (--driver-type LAN)"},
        BadLive{"AnEmptyWorkaround", {"--host", "bmc", "--workaround-flags", "authcap,"},
                "--workaround-flags takes names separated by commas, not \"authcap,\""},
        BadLive{"WorkaroundsWithoutABmc", {"--workaround-flags", "authcap"}, "--workaround-flags needs --host or --inband"},
        BadLive{"ListOfDescriptors", {"--list", "--smbios"}, "--list lists SEL records; --smbios reads descriptors"},
        BadLive{"ShowNotAnId", {"--show", "1,x"}, "--show takes record IDs from 0 to 0xFFFF separated by commas, not \"1,x\""},
        BadLive{"UnknownInputForm", {"--format-in", "xml"}, "--format-in takes hex, ipmi-sel-hex, raw or detect, not \"xml\""},
        BadLive{"RawTwice", {"--raw", "--format-in", "hex"}, "--raw and --format-in name the input twice"}));

TEST(LiveHelpTest, NamesTheBmcOptionsThePasswordsSourcesAndTheDetectedInputs) {
  const auto result = RunElogdecode({"--help"});
  EXPECT_EQ(result.exitStatus, 0);
  for (const char *part : {"--host HOST", "--port N", "--user USER", "--password-file FILE", "ELOGDECODE_PASSWORD",
                           "never taken on the command line", "--driver-type LAN_2_0|LAN", "--cipher-suite-id N",
                           "--privilege-level user|operator|admin", "--workaround-flags NAME", "--inband",
                           "/dev/ipmi0", "ipmi-sel --hex-dump", "are detected, line by line",
                           "starts with \"RID:\"", "not detected", "--format-in hex|ipmi-sel-hex|raw|detect",
                           "--list", "pre-init", "--driver-only", "--show ID,..."}) {
    EXPECT_NE(result.out.find(part), std::string::npos) << part;
  }
  // The examples name a password file, never a password.
  EXPECT_EQ(result.out.find(" -P "), std::string::npos);
  EXPECT_EQ(result.out.find(" -p "), std::string::npos);
}

// A workaround flag is looked up for the session kind before the BMC is asked.
TEST(LiveWorkaroundTest, AFlagOfAnotherSessionKindIsNamed) {
  const std::string password = TemporaryFile("x\n");
  chmod(password.c_str(), 0600);
  const auto result = RunElogdecode({"--host", "127.0.0.1", "--password-file", password,
                                                      "--workaround-flags", "opensesspriv", "--driver-type", "LAN"});
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_EQ(result.err, "elogdecode: --workaround-flags: \"opensesspriv\" is no workaround flag of an IPMI 1.5 session\n");
}

struct PasswordCase {
  const char *name;
  std::string content;
  mode_t mode;
  std::string password;
  std::string error;    // its start; empty when read
  bool warned = false;  // readable by others
};

void PrintTo(const PasswordCase &c, std::ostream *os) { *os << c.name; }

class PasswordFileTest : public ::testing::TestWithParam<PasswordCase> {};

TEST_P(PasswordFileTest, IsItsFirstLine) {
  const PasswordCase &c = GetParam();
  elogdecode::LiveRequest request;
  request.passwordFile = TemporaryFile(c.content);
  ASSERT_EQ(chmod(request.passwordFile->c_str(), c.mode), 0);
  std::string password = "left over";
  std::string warning;
  const std::string error = elogdecode::ReadLivePassword(request, password, warning);
  EXPECT_EQ(error.substr(0, c.error.size()), c.error);
  EXPECT_EQ(error.empty(), c.error.empty()) << error;
  if (c.error.empty()) {
    EXPECT_EQ(password, c.password);
  }
  EXPECT_EQ(!warning.empty(), c.warned) << warning;
  if (c.warned) {
    EXPECT_NE(warning.find("can be read by others (mode 0"), std::string::npos) << warning;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, PasswordFileTest,
    ::testing::Values(PasswordCase{"ALineEndDropped", "s3cret\n", 0600, "s3cret", ""},
                      PasswordCase{"NoLineEnd", "s3cret", 0400, "s3cret", ""},
                      PasswordCase{"ACarriageReturnDropped", "s3cret\r\nsecond line\n", 0600, "s3cret", ""},
                      PasswordCase{"BlanksKept", " two words \n", 0600, " two words ", ""},
                      PasswordCase{"EmptyIsNoPassword", "", 0600, "", ""},
                      PasswordCase{"GroupReadableIsWarnedOf", "s3cret\n", 0640, "s3cret", "", true},
                      PasswordCase{"WorldReadableIsWarnedOf", "s3cret\n", 0604, "s3cret", "", true},
                      PasswordCase{"TooLongForAPassword", std::string(65, 'x') + "\n", 0600, "",
                                   "the password file "}));

TEST(PasswordTest, FromTheEnvironmentOrNamedAsMissing) {
  elogdecode::LiveRequest request;
  std::string password;
  std::string warning;
  ASSERT_EQ(setenv(elogdecode::PasswordVariable, "from env", 1), 0);
  EXPECT_EQ(elogdecode::ReadLivePassword(request, password, warning), "");
  EXPECT_EQ(password, "from env");
  ASSERT_EQ(unsetenv(elogdecode::PasswordVariable), 0);
  EXPECT_EQ(elogdecode::ReadLivePassword(request, password, warning),
            "no password: give --password-file FILE or set ELOGDECODE_PASSWORD (a password is never taken on the "
            "command line)");
  request.passwordFile = "/";
  EXPECT_EQ(elogdecode::ReadLivePassword(request, password, warning), "the password file / is not a regular file");
  EXPECT_EQ(warning, "");
}

}  // namespace
