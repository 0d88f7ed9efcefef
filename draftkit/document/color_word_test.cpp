/*
 * Checks decode_color_word on hand-built words, with and without the 0xC8 method, and that
 * encoding then decoding returns each colour kind.
 */
#include "draftkit/document/color_word.h"

#include <gtest/gtest.h>

namespace draftkit {
namespace {

TEST(ColorWord, TopByteNamesTheMethod) {
  struct Case {
    std::uint32_t word;
    Color with_none_method;
    Color without;
  };
  // In 0xC3000100 the low byte is 0, so it reads by block and the 0x01 in bits 8-15 is ignored.
  // 0xC2FF8000 has no special top byte, so it is red 0xFF, green 0x80, blue 0x00.
  const Case cases[] = {
      {0xC0000005, Color::by_layer(), Color::by_layer()},
      {0xC1000000, Color::by_block(), Color::by_block()},
      {0xC3000005, Color::index(5), Color::index(5)},
      {0xC3000100, Color::by_block(), Color::by_block()},  // index 0 is by block
      {0xC2FF8000, Color::rgb(255, 128, 0), Color::rgb(255, 128, 0)},
      {0x00102030, Color::rgb(0x10, 0x20, 0x30), Color::rgb(0x10, 0x20, 0x30)},
      // Only where the third special kind exists does 0xC8 name it.
      {0xC8010203, Color::none(), Color::rgb(1, 2, 3)},
  };
  for (const Case& c : cases) {
    const auto word = static_cast<std::int32_t>(c.word);
    EXPECT_EQ(decode_color_word(word, true), c.with_none_method) << std::hex << c.word;
    EXPECT_EQ(decode_color_word(word, false), c.without) << std::hex << c.word;
  }
}

TEST(ColorWord, EncodingRoundTripsEveryKind) {
  for (const Color& color : {Color::by_layer(), Color::by_block(), Color::index(5),
                             Color::index(255), Color::rgb(255, 128, 0), Color::rgb(0, 0, 0),
                             Color::none()}) {
    // Decoded with the 0xC8 method, since encode_color_word writes none as 0xC8000000.
    EXPECT_EQ(decode_color_word(encode_color_word(color), true), color);
  }
  // True colours are written with top byte 0xC2, which decoding treats as a plain rgb word.
  EXPECT_EQ(static_cast<std::uint32_t>(encode_color_word(Color::rgb(1, 2, 3))), 0xC2010203u);
}

}  // namespace
}  // namespace draftkit
