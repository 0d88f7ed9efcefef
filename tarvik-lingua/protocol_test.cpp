/*
 * Checks which lines `parse_command` drops outright and which it accepts, how each command reads
 * its keys, and what defaults apply when optional keys are missing or of the wrong type.
 */
#include "tarvik-lingua/protocol.h"

#include <gtest/gtest.h>

namespace lingua {
namespace {

TEST(ProtocolTest, MalformedLinesAreDropped) {
  // An unterminated run of 200000 opening brackets must also come back as nullopt.
  const std::string deep(200000, '[');
  const char* cases[] = {
      "",
      "   ",
      "[1,2]",
      "42",
      "\"ocr\"",
      "not json",
      "{\"cmd\":\"ocr\",\"id\":1,\"path\":\"a\"",  // cut short
      "{\"cmd\":7}",
      "{\"id\":1}",
      "{\"cmd\":\"OCR\",\"id\":1,\"path\":\"/tmp/x\"}",  // command words match with case
      "{\"cmd\":\"dance\"}",
      "{\"cmd\":\"ocr\",\"id\":1}",
      "{\"cmd\":\"ocr\",\"path\":\"/tmp/x\"}",
      "{\"cmd\":\"ocr\",\"id\":\"1\",\"path\":\"/tmp/x\"}",
      "{\"cmd\":\"ocr\",\"id\":1.5,\"path\":\"/tmp/x\"}",
      "{\"cmd\":\"ocr\",\"id\":1,\"path\":7}",
      "{\"cmd\":\"translate\"}",
      "{\"cmd\":\"translate\",\"id\":18446744073709551615}",
      "{\"cmd\":\"watch\",\"key\":65536}",
      "{\"cmd\":\"watch\",\"key\":-1}",
      "{\"cmd\":\"ocr\",\"id\":1,\"path\":\"\xff\"}",  // not UTF-8
      "{\"cmd\":\"ocr\",\"id\":1,\"path\":\"\\ud800\"}",  // lone surrogate
  };
  for (const char* line : cases) EXPECT_FALSE(parse_command(line).has_value()) << line;
  EXPECT_FALSE(parse_command(deep).has_value());
}

// Only "cmd" is read for cancel, so the deeply nested "extra" value has no effect on the result.
TEST(ProtocolTest, DeeplyNestedValuesInUnusedKeysAreHarmless) {
  const std::size_t depth = 1'000'000;
  const std::string line =
      R"({"cmd":"cancel","extra":)" + std::string(depth, '[') + std::string(depth, ']') + "}";
  auto cmd = parse_command(line);
  ASSERT_TRUE(cmd);
  EXPECT_TRUE(std::holds_alternative<CancelCommand>(*cmd));
}

TEST(ProtocolTest, WatchReadsModsKeyAndTargetWithDefaults) {
  auto cmd = parse_command(
      R"({"cmd":"watch","mods":["control","bogus"],"key":56,"target":"es","id":3})");
  ASSERT_TRUE(cmd);
  const auto& watch = std::get<WatchCommand>(*cmd);
  EXPECT_EQ(watch.mods, (std::vector<std::string>{"control", "bogus"}));
  EXPECT_EQ(watch.key, std::uint16_t{56});
  EXPECT_EQ(watch.target, "es");

  // Wrong types in optional keys do not drop the line: one non-string empties `mods`, a string
  // `key` leaves it unset, and a numeric `target` gives nullopt.
  cmd = parse_command(R"({"cmd":"watch","mods":["control",1],"key":"a","target":5})");
  ASSERT_TRUE(cmd);
  const auto& defaults = std::get<WatchCommand>(*cmd);
  EXPECT_TRUE(defaults.mods.empty());
  EXPECT_FALSE(defaults.key);
  EXPECT_FALSE(defaults.target);

  // 65535 is the largest accepted key code.
  cmd = parse_command(R"({"cmd":"watch","key":65535})");
  ASSERT_TRUE(cmd);
  EXPECT_EQ(std::get<WatchCommand>(*cmd).key, std::uint16_t{65535});
}

TEST(ProtocolTest, OcrTranslateAndCancel) {
  // Negative ids are accepted, and the path is kept exactly as given, relative and with its space.
  auto cmd = parse_command(R"({"cmd":"ocr","id":-4,"path":"rel/a b.png"})");
  ASSERT_TRUE(cmd);
  EXPECT_EQ(std::get<OcrCommand>(*cmd).id, -4);
  EXPECT_EQ(std::get<OcrCommand>(*cmd).path, "rel/a b.png");

  // Translate needs only an integer id; the target defaults to "" and the texts to an empty list.
  cmd = parse_command(R"({"cmd":"translate","id":7})");
  ASSERT_TRUE(cmd);
  const auto& bare = std::get<TranslateCommand>(*cmd);
  EXPECT_EQ(bare.id, 7);
  EXPECT_EQ(bare.target, "");
  EXPECT_TRUE(bare.texts.empty());

  cmd = parse_command(R"({"cmd":"translate","id":8,"target":"fr","texts":["a",1]})");
  ASSERT_TRUE(cmd);
  EXPECT_TRUE(std::get<TranslateCommand>(*cmd).texts.empty());  // one non-string: no texts

  cmd = parse_command(R"({"cmd":"translate","id":9,"target":"fr","texts":["a","b"]})");
  ASSERT_TRUE(cmd);
  EXPECT_EQ(std::get<TranslateCommand>(*cmd).texts, (std::vector<std::string>{"a", "b"}));

  // Cancel carries no fields, so an id is ignored.
  cmd = parse_command(R"({"cmd":"cancel","id":1})");
  ASSERT_TRUE(cmd);
  EXPECT_TRUE(std::holds_alternative<CancelCommand>(*cmd));
}

}  // namespace
}  // namespace lingua
