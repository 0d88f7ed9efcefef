/*
 * Checks the classes section reader against sections built bit by bit with the test Bits writer
 * and wrapped by test::framed in the section's sentinel and size frame. The cases cover where the
 * class list stops, how each record's fields land in DxfClass, the AC1021 and later layout that
 * keeps texts in a separate string stream, the frame errors with their exact kinds and messages,
 * and random data that must end the list without failing.
 */
#include "draftkit/io/dwg/dwg_stream_readers/classes_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "draftkit/io/dwg/dwg_stream_readers/section_test_support.h"

namespace draftkit::dwg {
namespace {

using test::Bits;
using test::kClassesSentinel;

// The parts of a class record that a case varies; write_class fixes the rest (proxy flags 7,
// application "App", was-a-proxy bit set).
struct ClassSpec {
  std::uint16_t number;
  std::string dxf_name;
  // 0x1F3 gives an object record; RecordFields shows 0x1F2 read back as an entity and 0x1F3 as not
  // one.
  std::uint16_t item_class_id = 0x1F3;
};

// One class record in the pre-AC1021 layout (texts inline as TV).
void write_class(Bits& b, const ClassSpec& c, DxfVersion release) {
  // Class number, then proxy flags 7, both as BS.
  b.bs(c.number).bs(7);
  test::tv(b, "App");
  test::tv(b, "AcDb" + c.dxf_name);
  test::tv(b, c.dxf_name);
  // The set bit comes back as was_a_proxy; the item class id decides is_an_entity.
  b.b("1").bs(c.item_class_id);
  // AC1018 and later add five BLs: instance count 3, DWG version 0x1F, maintenance version 2 and
  // the two unknown values 0xAA and 0xBB, as RecordFields checks.
  if (release >= DxfVersion::AC1018) b.bl(3).bl(0x1F).bl(2).bl(0xAA).bl(0xBB);
}

// Reads with maintenance version 0 unless a case gives one, and with a default-built encoding.
Result<std::vector<DxfClass>> read(const std::vector<std::uint8_t>& section,
                                   DxfVersion release, std::uint8_t maintenance = 0) {
  return read_class_records(section, release, maintenance, {});
}

// Each case writes its records, then bits that must stop the list, and counts how many records
// come back.
TEST(ClassesSection, ListEndsAtItsTerminators) {
  struct Case {
    const char* name;
    DxfVersion release;
    std::int16_t max_class;  // AC1018 and later
    std::vector<ClassSpec> classes;
    const char* terminator;  // bits after the records
    std::size_t expected;
  };
  // BS code 10 reads as 0 and code 11 as 256, code 01 takes the next byte (244) and code 00 a
  // 16-bit value (499): each is below 500 and ends the list. From AC1018 the list also ends at a
  // number above the stored maximum (502 > 501) or where the data runs out.
  const std::vector<Case> cases = {
      {"BS code 10", DxfVersion::AC1015, 0, {{500, "FOO"}, {501, "BAR"}}, "10", 2},
      {"BS code 11 (256)", DxfVersion::AC1015, 0, {{500, "FOO"}}, "11", 1},
      {"BS code 01 with its byte", DxfVersion::AC1014, 0, {{500, "FOO"}}, "01 11110100", 1},
      {"number 499", DxfVersion::AC1015, 0, {{500, "FOO"}}, "00 11110011 00000001", 1},
      {"above the maximum", DxfVersion::AC1018, 501, {{500, "A"}, {501, "B"}, {502, "C"}}, "", 2},
      {"end of data", DxfVersion::AC1018, 600, {{500, "A"}, {501, "B"}}, "", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bits b;
    // From AC1018 the records follow the maximum class number as BS, two bytes and one bit.
    if (c.release >= DxfVersion::AC1018) b.bs(static_cast<std::uint16_t>(c.max_class)).byte(0).byte(0).b("0");
    for (const auto& cls : c.classes) write_class(b, cls, c.release);
    b.b(c.terminator).pad();
    // The last argument, false here, leaves out the high size word that the AC1032 cases turn on.
    auto got = read(test::framed(kClassesSentinel, b.vector(), false), c.release);
    ASSERT_TRUE(got.has_value()) << got.error().message();
    EXPECT_EQ(got->size(), c.expected);
  }
}

// Every field of a record as written by write_class, for the AC1018 layout and for AC1015, where
// the counts read as zero.
TEST(ClassesSection, RecordFields) {
  Bits b;
  // Maximum class number 510 keeps both records, 500 and 501, within range.
  b.bs(510).byte(0).byte(0).b("0");
  write_class(b, {500, "MYENTITY", 0x1F2}, DxfVersion::AC1018);
  write_class(b, {501, "MYOBJECT", 0x1F3}, DxfVersion::AC1018);
  auto got = read(test::framed(kClassesSentinel, b.pad().vector(), false), DxfVersion::AC1018);
  ASSERT_TRUE(got.has_value());
  ASSERT_EQ(got->size(), 2u);
  const DxfClass& e = (*got)[0];
  EXPECT_EQ(e.class_number, 500);
  EXPECT_EQ(e.proxy_flags, 7);
  EXPECT_EQ(e.application_name, "App");
  EXPECT_EQ(e.class_name, "AcDbMYENTITY");
  EXPECT_EQ(e.dxf_name, "MYENTITY");
  EXPECT_TRUE(e.was_a_proxy);
  EXPECT_TRUE(e.is_an_entity);
  EXPECT_EQ(e.instance_count, 3);
  EXPECT_EQ(e.dwg_version, 0x1Fu);
  EXPECT_EQ(e.maintenance_version, 2u);
  EXPECT_EQ(e.unknown1, 0xAAu);
  EXPECT_EQ(e.unknown2, 0xBBu);
  EXPECT_FALSE((*got)[1].is_an_entity);

  // Before AC1018 the counts are not stored.
  Bits old;
  write_class(old, {500, "MYENTITY"}, DxfVersion::AC1015);
  auto r15 = read(test::framed(kClassesSentinel, old.pad().vector(), false), DxfVersion::AC1015);
  ASSERT_TRUE(r15.has_value());
  ASSERT_EQ(r15->size(), 1u);
  EXPECT_EQ((*r15)[0].instance_count, 0);
  EXPECT_EQ((*r15)[0].dwg_version, 0u);
}

// Reading does not merge class names by letter case: two records whose DXF names differ only in
// case both come back.
TEST(ClassesSection, SameNameInTwoCasesGivesTwoEntries) {
  Bits b;
  write_class(b, {500, "acdbfoo"}, DxfVersion::AC1015);
  write_class(b, {501, "AcDbFoo"}, DxfVersion::AC1015);
  auto got = read(test::framed(kClassesSentinel, b.pad().vector(), false), DxfVersion::AC1015);
  ASSERT_TRUE(got.has_value());
  ASSERT_EQ(got->size(), 2u);
  EXPECT_EQ((*got)[0].dxf_name, "acdbfoo");
  EXPECT_EQ((*got)[1].dxf_name, "AcDbFoo");

  // The collection keeps both entries in stored order and finds the name in any letter case.
  auto collection = read_classes_section_data(
      test::framed(kClassesSentinel, b.vector(), false), DxfVersion::AC1015, 0, {});
  ASSERT_TRUE(collection.has_value());
  ASSERT_EQ(collection->len(), 2u);
  EXPECT_EQ(collection->classes()[1].class_number, 501);
  // get matches without regard to letter case, so the upper-case name finds an entry.
  ASSERT_NE(collection->get("ACDBFOO"), nullptr);
}

// From AC1021 the three texts of each record are TU strings in the string stream, while numbers
// and flags stay in the main stream; the result must be the same for each later release and both
// frame variants.
TEST(ClassesSection, Ac1021TextsComeFromTheStringStream) {
  Bits main;
  // Maximum class number 501 covers both records.
  main.bs(501).byte(0).byte(0).b("0");
  Bits strings;
  for (int k = 0; k < 2; ++k) {
    // Number, proxy flags 0, was-a-proxy clear, item class id 0x1F2 (an entity) and the five BLs
    // of AC1018 and later.
    main.bs(static_cast<std::uint16_t>(500 + k)).bs(0).b("0").bs(0x1F2).bl(1).bl(0).bl(0).bl(0).bl(0);
    test::tu(strings, "ObjectDBX Classes");
    test::tu(strings, k == 0 ? "AcDbOne" : "AcDbTwo");
    test::tu(strings, k == 0 ? "ONE" : "TWO");
  }
  // Main bits up to the string data would read as a third record if the list did not end there.
  auto data = test::with_string_stream(main, strings);
  // The frame with the high size word is used for AC1024 at maintenance version 4 and for AC1032,
  // the plain frame for the other two, so the data offset has to follow from release and
  // maintenance version together.
  for (auto [release, maintenance, high] :
       {std::tuple{DxfVersion::AC1021, 0, false}, std::tuple{DxfVersion::AC1024, 4, true},
        std::tuple{DxfVersion::AC1027, 3, false}, std::tuple{DxfVersion::AC1032, 0, true}}) {
    SCOPED_TRACE(DxfVersion(release).name());
    auto got = read(test::framed(kClassesSentinel, data, high), release,
                    static_cast<std::uint8_t>(maintenance));
    ASSERT_TRUE(got.has_value()) << got.error().message();
    ASSERT_EQ(got->size(), 2u);
    EXPECT_EQ((*got)[0].dxf_name, "ONE");
    EXPECT_EQ((*got)[1].class_name, "AcDbTwo");
    EXPECT_EQ((*got)[1].application_name, "ObjectDBX Classes");
    EXPECT_TRUE((*got)[1].is_an_entity);
  }
}

// Each broken frame must fail with its own error kind and exact message; the unknown release fails
// even on a good frame.
TEST(ClassesSection, FrameFailures) {
  const std::vector<std::uint8_t> empty_data;
  auto good = test::framed(kClassesSentinel, empty_data, false);  // 38 bytes
  auto bad_sentinel = good;
  // Flips one bit inside the 16-byte sentinel.
  bad_sentinel[3] ^= 1;
  auto negative = good;
  // Sets the top bit of byte 19, which the reader reports as a negative size.
  negative[19] = 0x80;
  // Three data bytes followed by only 17 bytes after them; 18 pass, as the check after the table
  // shows.
  auto short_trailer = test::framed(kClassesSentinel, {1, 2, 3}, false, 17);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    DxfVersion release;
    DxfErrorKind kind;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"33 bytes", std::vector<std::uint8_t>(good.begin(), good.begin() + 33), DxfVersion::AC1015,
       DxfErrorKind::Parse, "Parse error: Classes section too short"},
      {"sentinel", bad_sentinel, DxfVersion::AC1015, DxfErrorKind::InvalidSentinel,
       "Invalid sentinel: Classes section start sentinel mismatch"},
      {"negative size", negative, DxfVersion::AC1015, DxfErrorKind::Parse,
       "Parse error: Classes section has a negative size"},
      {"17-byte trailer", short_trailer, DxfVersion::AC1015, DxfErrorKind::Parse,
       "Parse error: Classes section data truncated"},
      // The high size word moves the data by four bytes, so the trailer comes up short.
      {"AC1032 offset", good, DxfVersion::AC1032, DxfErrorKind::Parse,
       "Parse error: Classes section data truncated"},
      {"unknown release", good, DxfVersion::Unknown, DxfErrorKind::UnsupportedVersion,
       "Unsupported CAD version: \"Unknown\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = read(c.bytes, c.release);
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().kind(), c.kind);
    EXPECT_EQ(got.error().message(), c.message);
  }
  // Exactly 18 bytes after the data are enough.
  auto exact = read(test::framed(kClassesSentinel, {1, 2, 3}, false, 18), DxfVersion::AC1015);
  EXPECT_TRUE(exact.has_value());
}

// Random data inside a valid frame must never make the read fail, only end the list early.
TEST(ClassesSection, DamagedListsEndWithoutCrashing) {
  std::mt19937 rng(123);
  for (auto release : {DxfVersion::AC1015, DxfVersion::AC1018, DxfVersion::AC1021,
                       DxfVersion::AC1032}) {
    for (int round = 0; round < 200; ++round) {
      // Up to 399 random bytes per round; the fixed seed repeats the same inputs on every run.
      std::vector<std::uint8_t> data(rng() % 400);
      for (auto& byte : data) byte = static_cast<std::uint8_t>(rng());
      // AC1032 gets the high size word, matching its frame in the other tests.
      auto got = read(test::framed(kClassesSentinel, data, release == DxfVersion::AC1032),
                      release);
      ASSERT_TRUE(got.has_value());
      // Every record starts with an 18-bit class number.
      EXPECT_LE(got->size(), data.size() * 8 / 18);
    }
  }
}

}  // namespace
}  // namespace draftkit::dwg
