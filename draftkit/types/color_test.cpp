/*
 * Checks that stored colour numbers map to the right kinds, that each kind exposes only its own
 * payload, and that sampled palette rows hold the expected bytes.
 */
#include "draftkit/types/color.h"

#include <cstdint>

#include <gtest/gtest.h>

namespace draftkit {
namespace {

// The edges of every range are listed. -256 widens to 256 and clamps to index 255. -32768
// exercises the widening before negation. 258 through 32767 fall through to index 7.
TEST(ColorTest, FromIndexCoversEveryRange) {
  struct Case {
    std::int16_t number;
    Color expected;
  };
  const Case cases[] = {
      {0, Color::by_block()},    {7, Color::index(7)},        {1, Color::index(1)},
      {255, Color::index(255)},  {256, Color::by_layer()},    {257, Color::none()},
      {258, Color::index(7)},    {1000, Color::index(7)},     {32767, Color::index(7)},
      {-1, Color::index(1)},     {-254, Color::index(254)},   {-255, Color::index(255)},
      {-256, Color::index(255)}, {-32768, Color::index(255)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Color::from_index(c.number), c.expected) << "colour number " << c.number;
  }
}

// Index keeps its byte in red, so index(1) and rgb(1, 0, 0) store identical bytes and differ only
// by kind. The same holds for by_block() and index(0), whose bytes are all zero. These pairs prove
// that equality compares the kind too.
TEST(ColorTest, KindsCarryOnlyTheirOwnPayload) {
  EXPECT_EQ(Color{}, Color::by_layer());
  EXPECT_EQ(Color::index(5).index_value(), 5);
  EXPECT_EQ(Color::rgb(1, 2, 255).rgb_value(), (Rgb{1, 2, 255}));
  EXPECT_EQ(Color::rgb(1, 2, 255).index_value(), 0);
  EXPECT_NE(Color::index(1), Color::rgb(1, 0, 0));
  EXPECT_NE(Color::by_block(), Color::index(0));
}

// Each sampled row is compared on all three bytes, so a swapped channel or a shifted row fails.
TEST(ColorTest, PaletteMatchesTheStandardRows) {
  struct Row {
    int index;
    Rgb rgb;
  };
  const Row rows[] = {
      {0, {0, 0, 0}},         {1, {255, 0, 0}},       {7, {255, 255, 255}},
      {8, {128, 128, 128}},   {9, {192, 192, 192}},   {10, {255, 0, 0}},
      {11, {255, 127, 127}},  {12, {165, 0, 0}},      {13, {165, 82, 82}},
      {20, {255, 63, 0}},     {21, {255, 159, 127}},  {33, {165, 124, 82}},
      {40, {255, 191, 0}},    {130, {0, 255, 255}},   {131, {127, 255, 255}},
      {249, {38, 19, 23}},    {250, {51, 51, 51}},    {251, {91, 91, 91}},
      {252, {132, 132, 132}}, {253, {173, 173, 173}}, {254, {214, 214, 214}},
      {255, {255, 255, 255}},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(ACI_COLORS[r.index], r.rgb) << "row " << r.index;
  }
}

}  // namespace
}  // namespace draftkit
