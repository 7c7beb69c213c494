// The decoder's JSON writer against nlohmann's compact dump, which the
// output's bytes were before it: every escape, non-ASCII text (valid UTF-8
// and not), numbers, nesting and empty containers; and whole output lines
// of the decoder read back and dumped again give the same bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "program_runner.h"
#include "tools/elogdecode/json_writer.h"

namespace {

using Json = nlohmann::ordered_json;

std::string Dump(const Json &value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

TEST(JsonWriterTest, AStringIsEscapedAsNlohmannDumpsIt) {
  const std::string texts[] = {
      "",
      "plain words, a colon: and [brackets] {braces}",
      "a \"quote\" and a \\ backslash",
      "\b\f\n\r\t",
      std::string("\x00\x01\x1f\x20\x7f", 5),
      "socket 1 \xc3\xa9 die",          // valid UTF-8
      "bad \xff byte and \xc3 cut",       // not UTF-8: replaced
      "\xe2\x82\xac at the end \xe2\x82",  // a sequence cut at the end
  };
  for (const std::string &text : texts) {
    elogdecode::JsonWriter w;
    w.BeginObject().Key(text).String(text).EndObject();
    EXPECT_EQ(w.Text(), Dump(Json{{text, text}})) << text;
  }
}

TEST(JsonWriterTest, NumbersNestingAndEmptyContainersAsNlohmannDumpsThem) {
  elogdecode::JsonWriter w;
  w.BeginObject();
  w.Key("zero").Unsigned(0).Key("max").Unsigned(UINT64_MAX).Key("ten").Unsigned(10);
  w.Key("flags").BeginArray().Bool(true).Bool(false).Null().EndArray();
  w.Key("empty object").BeginObject().EndObject();
  w.Key("empty array").BeginArray().EndArray();
  w.Key("ranges").BeginArray().BeginArray().Unsigned(1).Unsigned(2).EndArray().Null().BeginArray().EndArray().EndArray();
  w.Key("names").Strings({"a", "b"});
  w.Key("objects").BeginArray().BeginObject().Key("x").Unsigned(1).EndObject().BeginObject().EndObject().EndArray();
  w.EndObject();
  Json expected;
  expected["zero"] = 0u;
  expected["max"] = UINT64_MAX;
  expected["ten"] = 10u;
  expected["flags"] = Json::array({true, false, nullptr});
  expected["empty object"] = Json::object();
  expected["empty array"] = Json::array();
  expected["ranges"] = Json::array({Json::array({1u, 2u}), nullptr, Json::array()});
  expected["names"] = std::vector<std::string>{"a", "b"};
  expected["objects"] = Json::array({Json{{"x", 1u}}, Json::object()});
  EXPECT_EQ(w.Text(), Dump(expected));
}

// The decoder's lines (answers, records it did not write, bad records, the
// listing) are what nlohmann dumps of them.
TEST(JsonWriterTest, TheDecodersLinesAreNlohmannsDumpOfThem) {
  const std::string input = "0201027856341221000413006fa51219\n"          // PCIe, two answers
                            "000002000000002100040c006fa00101\n"          // DRAM ECC
                            "00000200000000210004c0006fa12386\n"          // a packed location byte
                            "0000020000000021000407006fa21282\n"          // not the driver's
                            "0400e00102030405060708090a0b0c0d\n"          // no timestamp
                            "not \"hex\" \\ at all\n";                    // a bad record
  size_t lines = 0;
  for (const std::vector<std::string> &args :
       {std::vector<std::string>{"--format", "json"}, {"--format", "json", "--sockets", "32"},
        {"--format", "json", "--list"}}) {
    const auto result = elogsim_test::RunElogdecode(args, input);
    EXPECT_EQ(result.exitStatus, 1);
    for (const std::string &line : elogsim_test::Lines(result.out)) {
      EXPECT_EQ(Dump(Json::parse(line)), line);
      ++lines;
    }
  }
  EXPECT_EQ(lines, 18u);
}

}  // namespace
