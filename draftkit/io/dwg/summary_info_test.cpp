/*
 * Builds summary sections by hand and checks parse_summary_info and read_summary_text against
 * them. The sections cover narrow code-page and wide UTF-16 texts, the 24 skipped bytes, the cap
 * on custom properties and the empty pair that ends the list. They also cover cut or empty
 * sections and random bytes. The helpers write each text as a little-endian 16-bit length followed
 * by its data, so every test lays out its fields in the order the parser reads them.
 */
#include "draftkit/io/dwg/summary_info.h"

#include <gtest/gtest.h>

#include <random>
#include <string_view>
#include <vector>

namespace draftkit::dwg {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Low byte first, so 0x1234 becomes 0x34 then 0x12; wide texts are also written through this
// helper, one UTF-16 unit at a time.
void u16(Bytes& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void narrow(Bytes& b, std::string_view s) {
  u16(b, static_cast<std::uint16_t>(s.size()));
  b.insert(b.end(), s.begin(), s.end());
}
// The length counts UTF-16 units, not bytes: u"ab" writes 2 and then four bytes, which
// read_summary_text reads as 2 * length.
void wide(Bytes& b, std::u16string_view s) {
  u16(b, static_cast<std::uint16_t>(s.size()));
  for (char16_t c : s) u16(b, c);
}

TEST(SummaryInfo, NarrowAndWideSections) {
  Bytes n;
  for (std::string_view s : {"Title", "Subject", "Author", "Keys", "Comments", "Saver", "Rev 2",
                             "http://x"}) {
    narrow(n, s);
  }
  // The 24 bytes of editing time and dates are filled with 0xEE; the parser skips them without
  // looking at them.
  n.insert(n.end(), 24, 0xEE);
  u16(n, 2);
  narrow(n, "Client");
  // The 0xC4 byte becomes C3 84 in UTF-8 through windows-1252, and the escape is decoded only
  // after the code page, giving C3 A9.
  narrow(n, "\xC4rger\\U+00E9");  // windows-1252 byte and an escape
  // The length of 6 includes the two NULs, which strip_trailing_nul removes after decoding.
  narrow(n, std::string_view("Site\0\0", 6));
  narrow(n, "North");
  const auto info = parse_summary_info(n, false, dxf::LegacyEncoding::windows_1252());
  EXPECT_EQ(info.title, "Title");
  EXPECT_EQ(info.last_saved_by, "Saver");
  EXPECT_EQ(info.hyperlink_base, "http://x");
  ASSERT_EQ(info.custom_properties.size(), 2u);
  EXPECT_EQ(info.custom_properties[0], (std::pair<std::string, std::string>{"Client", "\xC3\x84rger\xC3\xA9"}));
  EXPECT_EQ(info.custom_properties[1].first, "Site");  // trailing U+0000 removed

  Bytes w;
  for (std::u16string_view s : {u"T\u00EDtulo", u"", u"\u4F5C\u8005", u"", u"", u"", u"", u""}) {
    wide(w, s);
  }
  w.insert(w.end(), 24, 0);
  u16(w, 1);
  wide(w, std::u16string_view(u"Name\0", 5));
  wide(w, u"\\U+0041");  // escapes are not decoded in wide texts
  // The default encoding is enough here because the wide path never consults the encoding.
  const auto wi = parse_summary_info(w, true, {});
  EXPECT_EQ(wi.title, "T\xC3\xADtulo");
  EXPECT_EQ(wi.author, "\xE4\xBD\x9C\xE8\x80\x85");
  ASSERT_EQ(wi.custom_properties.size(), 1u);
  EXPECT_EQ(wi.custom_properties[0].first, "Name");
  EXPECT_EQ(wi.custom_properties[0].second, "\\U+0041");
}

TEST(SummaryInfo, PropertyCountIsCappedAndAnEmptyPairEndsTheList) {
  Bytes b;
  for (int k = 0; k < 8; ++k) narrow(b, "");
  b.insert(b.end(), 24, 0);
  // 1000 pairs really follow, so only the cap stops the loop at kMaxSummaryProperties.
  u16(b, 1000);
  for (int k = 0; k < 1000; ++k) {
    narrow(b, "n");
    narrow(b, "v");
  }
  EXPECT_EQ(parse_summary_info(b, false, {}).custom_properties.size(), kMaxSummaryProperties);

  Bytes stop;
  for (int k = 0; k < 8; ++k) narrow(stop, "");
  stop.insert(stop.end(), 24, 0);
  // The count of 3 would allow ("c", "d"), but the empty second pair breaks the loop first. The
  // first pair ("a", "") is still kept, because only a pair whose name and value are both empty
  // ends the list.
  u16(stop, 3);
  narrow(stop, "a");
  narrow(stop, "");
  narrow(stop, "");
  narrow(stop, "");
  narrow(stop, "c");
  narrow(stop, "d");
  const auto info = parse_summary_info(stop, false, {});
  ASSERT_EQ(info.custom_properties.size(), 1u);
  EXPECT_EQ(info.custom_properties[0].first, "a");
}

TEST(SummaryInfo, ShortSectionsGiveEmptyTexts) {
  struct Case {
    const char* name;
    Bytes bytes;
    bool wide;
    std::string title;
    std::size_t cursor_after_first;
    bool length_read;
  };
  // In "one byte" the 16-bit length cannot be read, so the offset stays 0 and the cursor reports
  // an error. In "narrow length beyond the end" the length asks for 9 bytes but only 2 remain, so
  // min(9, 2) = 2 gives "ab" and offset 4.
  const std::vector<Case> cases = {
      {"empty", {}, false, "", 0, false},
      {"one byte", {5}, false, "", 0, false},
      {"narrow length beyond the end", {9, 0, 'a', 'b'}, false, "ab", 4, true},
      // Three bytes are left after the length: the even part decodes, the cursor ends at the end.
      {"wide odd remainder", {4, 0, 'h', 0, 'i'}, true, "h", 5, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ByteCursor cursor(c.bytes);
    EXPECT_EQ(read_summary_text(cursor, c.wide, {}), c.title);
    EXPECT_EQ(cursor.offset(), c.cursor_after_first);
    EXPECT_EQ(cursor.ok(), c.length_read);
    // The same bytes parsed as a whole section give the same title, and every later field finds
    // nothing left, so no custom pairs are read.
    const auto info = parse_summary_info(c.bytes, c.wide, {});
    EXPECT_EQ(info.title, c.title);
    EXPECT_TRUE(info.custom_properties.empty());
  }
  // A narrow text that starts with the bytes of a byte-order mark keeps them as characters.
  Bytes bom = {3, 0, 0xFF, 0xFE, 'A'};
  ByteCursor cursor(bom);
  // decode_narrow decodes 0xFF on its own and then FE 'A', which no longer starts like a mark, so
  // both bytes survive as characters.
  EXPECT_EQ(read_summary_text(cursor, false, {}), "\xC3\xBF\xC3\xBE" "A");
}

TEST(SummaryInfo, RandomBytesNeverReadPastTheSection) {
  std::mt19937 rng(9);
  for (int round = 0; round < 300; ++round) {
    Bytes b(rng() % 600);
    // Three bytes in four fall in 0..7, which keeps most lengths and counts small, so each round
    // walks through many short texts and pairs instead of one long text.
    for (auto& x : b) x = static_cast<std::uint8_t>(rng() % 4 == 0 ? rng() : rng() % 8);
    for (bool w : {false, true}) {
      const auto info = parse_summary_info(b, w, dxf::LegacyEncoding::johab());
      EXPECT_LE(info.custom_properties.size(), kMaxSummaryProperties);
    }
  }
}

}  // namespace
}  // namespace draftkit::dwg
