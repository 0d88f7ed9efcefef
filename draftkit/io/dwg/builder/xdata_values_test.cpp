/*
 * These tests feed hand-built byte blocks to parse_xdata_values and is_noload_marker. They cover
 * text entries in both encodings and both code-page byte orders, and each other value kind in one
 * mixed block. They also cover truncated or unknown-type input, which must give no result.
 * with_text and first_string keep the byte layouts short and the failure messages readable.
 */
#include <gtest/gtest.h>

#include <vector>

#include "draftkit/io/dwg/builder/builder.h"

namespace draftkit::dwg {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The header bytes come first, then the raw characters: {0, 6, 0, 0x1E} + "noload" is type 0,
// length 6, code-page bytes 0 and 0x1E, and the six text bytes.
Bytes with_text(Bytes head, std::string_view text) {
  head.insert(head.end(), text.begin(), text.end());
  return head;
}

std::string first_string(const std::optional<std::vector<XDataValue>>& values) {
  // Placeholders replace absent or non-string values, so a failed parse shows up as a readable
  // mismatch rather than a dereference.
  if (!values || values->empty()) return "(none)";
  const auto* s = values->front().get_if<XDataValue::String>();
  return s ? s->value : "(not a string)";
}

TEST(ExtendedDataValues, TextsAndTheNoloadMarker) {
  const auto plain = parse_xdata_values(with_text({0, 6, 0, 0x1E}, "noload"), false);
  EXPECT_EQ(first_string(plain), "noload");
  EXPECT_TRUE(is_noload_marker(*plain));
  EXPECT_TRUE(is_noload_marker(*parse_xdata_values(with_text({0, 6, 0, 0x1E}, "NoLoad"), false)));
  // The trailing space makes the length 7 and the text unequal to the marker.
  EXPECT_FALSE(is_noload_marker(*parse_xdata_values(with_text({0, 7, 0, 0x1E}, "noload "), false)));
  // Code-page bytes the other way round are read little-endian.
  EXPECT_EQ(first_string(parse_xdata_values(with_text({0, 2, 0x1E, 0x00}, "ab"), false)), "ab");

  // The type byte is followed by 6, 0, a two-byte count of six characters, and then twelve bytes
  // with each ASCII letter followed by a zero.
  Bytes wide = {0, 6, 0};
  for (char c : std::string_view("noload")) wide.insert(wide.end(), {std::uint8_t(c), 0});
  EXPECT_TRUE(is_noload_marker(*parse_xdata_values(wide, true)));

  const auto two = parse_xdata_values(with_text({0, 6, 0, 0x1E, 70, 1, 0}, "") , false);
  EXPECT_FALSE(two);  // the declared six text bytes run past the end
  const auto pair = parse_xdata_values(
      Bytes{0, 6, 0, 0x1E, 'n', 'o', 'l', 'o', 'a', 'd', 70, 1, 0}, false);
  ASSERT_TRUE(pair);
  EXPECT_EQ(pair->size(), 2u);
  EXPECT_FALSE(is_noload_marker(*pair));
}

TEST(ExtendedDataValues, ValueKindsAndMalformedStrings) {
  const auto values =
      parse_xdata_values(Bytes{2, 1, 2, 0, 2, 7, 5, 0, 0, 0, 0, 0, 0, 1, 0x2F, 3, 1, 2, 3, 4, 5,
                               6, 7, 8, 70, 0xFE, 0xFF, 71, 1, 0, 0, 0, 4, 2, 0xAB, 0xCD},
                         false);
  ASSERT_TRUE(values);
  ASSERT_EQ(values->size(), 8u);
  EXPECT_EQ((*values)[0].get_if<XDataValue::ControlString>()->value, "}");
  EXPECT_EQ((*values)[1].get_if<XDataValue::ControlString>()->value, "{");
  EXPECT_EQ((*values)[2].get_if<XDataValue::ControlString>()->value, "{");
  EXPECT_EQ((*values)[3].get_if<XDataValue::Handle>()->value, Handle(0x12F));
  // No layer table is passed, so the name stays empty.
  EXPECT_EQ((*values)[4].get_if<XDataValue::LayerName>()->value, "");
  // The bytes 0xFE 0xFF read as -2, so the low byte comes first.
  EXPECT_EQ((*values)[5].get_if<XDataValue::Integer16>()->value, -2);
  EXPECT_EQ((*values)[6].get_if<XDataValue::Integer32>()->value, 1);
  EXPECT_EQ((*values)[7].get_if<XDataValue::BinaryData>()->value, (Bytes{0xAB, 0xCD}));

  EXPECT_TRUE(parse_xdata_values(Bytes{}, false)->empty());
  // These cases are unknown types 46 and 1, a real and a point cut short, and binary data claiming
  // three bytes with only one present.
  for (const Bytes& bad : {Bytes{46, 1}, Bytes{1}, Bytes{40, 0, 0, 0}, Bytes{10, 0}, Bytes{4, 3, 1}}) {
    EXPECT_FALSE(parse_xdata_values(bad, false));
  }
}

}  // namespace
}  // namespace draftkit::dwg
