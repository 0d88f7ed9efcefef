/*
 * Exercises DwgObjectReader on hand-built and writer-built sections: creation and the handle list,
 * every framing failure, type-code peeking, the bit helper, the AC1015 and AC1021 size and
 * boundary rules, the text-stream location from AC1021, and the common entity, object and
 * extended-data prefixes across all releases. Most tests write a record with DwgBitWriter or the
 * record builders and put a two-byte size word in front of it. They then frame it with
 * read_record_at and read the common data, so the merged reader must end up on the body's first
 * field. Errors are compared as whole message strings, so any change to a message text in the
 * reader breaks these tests.
 */
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/object_reader.h"

#include <gtest/gtest.h>

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/records_test_support.h"
#include "draftkit/io/dwg/dwg_type_codes.h"

namespace draftkit::dwg {
namespace {

using namespace test;  // NOLINT
using Bytes = std::vector<std::uint8_t>;

// Uses an empty object map and the default encoding, and dereferences the result unchecked, so it
// is only called with known releases.
DwgObjectReader raw_reader(Bytes section, DxfVersion release) {
  return std::move(*DwgObjectReader::create(std::move(section), release, {}, {}));
}

// Both overloads turn a success into a fixed marker, so an EXPECT_EQ against an expected message
// prints something readable when the call unexpectedly succeeds.
std::string error_of(const Result<DwgFramedRecord>& r) {
  return r ? std::string("(framed)") : r.error().message();
}
std::string error_of(const Result<std::uint16_t>& r) {
  return r ? std::string("(type)") : r.error().message();
}

// The release is checked at creation, and the message has to name the refused release.
TEST(DwgObjectReader, UnknownReleaseIsRefused) {
  auto r = DwgObjectReader::create({1, 2, 3}, DxfVersion::Unknown, {}, {});
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind(), DxfErrorKind::UnsupportedVersion);
  EXPECT_NE(r.error().message().find("Unknown"), std::string::npos);
}

// The map is a hash map, so handles() comes back in no fixed order and is sorted before the
// comparison.
TEST(DwgObjectReader, HandlesListsTheMap) {
  EXPECT_TRUE(raw_reader({}, DxfVersion::AC1018).handles().empty());
  RecordOffsetMap map{{5, 0}, {7, 10}};
  auto r = DwgObjectReader::create({0}, DxfVersion::AC1018, map, {});
  auto hs = r->handles();
  std::sort(hs.begin(), hs.end());
  EXPECT_EQ(hs, (std::vector<std::uint64_t>{5, 7}));
}

// The size is an MS: 16-bit little-endian words with 15 value bits each and bit 15 as the
// continuation. Four 0xFFFF words fill bits 0 to 59, so a fifth word may carry only 4 more bits.
// With 0x000F it fills all 64 bits, while 0x0010 or a set continuation overflows. A continuation
// followed by only one byte is reported as truncation instead. From AC1024 an MC follows, with 7
// value bits per byte and bit 7 as the continuation.
TEST(DwgObjectReader, FramingFailuresCarryTheirMessages) {
  struct Case {
    const char* what;
    DxfVersion release;
    Bytes section;
    std::int64_t offset;
    std::string expected;
  };
  const Bytes ten(10, 0);
  // Four 0xFFFF words and then 0x000F give 2^64-1, which fails the past-data check rather than
  // overflowing. Nine 0x80 bytes put the tenth MC group at bit 63, where 0x02 needs bit 64. In the
  // AC1015 case the record's 48 bits start with the 2-bit code 10, then an RL whose bits 111111
  // and 11 make 255, a boundary beyond the record.
  const Case cases[] = {
      {"offset at the end", DxfVersion::AC1018, ten, 10,
       "Parse error: Object offset 10 out of range (data len 10)"},
      {"negative offset", DxfVersion::AC1018, ten, -1,
       "Parse error: Object offset -1 out of range (data len 10)"},
      {"one byte of MS",
       DxfVersion::AC1018,
       {0x01},
       0,
       "Parse error: Truncated DWG record framing"},
      {"MS continues past the data",
       DxfVersion::AC1018,
       {0xFF, 0xFF, 0x01},
       0,
       "Parse error: Truncated DWG record framing"},
      {"fifth MS word above 15",
       DxfVersion::AC1018,
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x10, 0x00},
       0,
       "Parse error: DWG record framing integer overflow"},
      {"fifth MS word continues with data after it",
       DxfVersion::AC1018,
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x80, 0x00, 0x00},
       0,
       "Parse error: DWG record framing integer overflow"},
      {"fifth MS word continues at the end",
       DxfVersion::AC1018,
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x80, 0x00},
       0,
       "Parse error: Truncated DWG record framing"},
      {"all 64 bits of size set",
       DxfVersion::AC1018,
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x00},
       0,
       "Parse error: Object record extends past data: offset=0, size=18446744073709551615, "
       "data_len=10"},
      {"MC missing",
       DxfVersion::AC1024,
       {0x02, 0x00},
       0,
       "Parse error: Truncated DWG record framing"},
      {"MC continues at the end",
       DxfVersion::AC1024,
       {0x02, 0x00, 0x81},
       0,
       "Parse error: Truncated DWG record framing"},
      {"MC past 64 bits",
       DxfVersion::AC1024,
       {0x02, 0x00, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01},
       0,
       "Parse error: DWG record framing integer overflow"},
      {"MC group at bit 63 too wide",
       DxfVersion::AC1024,
       {0x02, 0x00, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x02},
       0,
       "Parse error: DWG record framing integer overflow"},
      {"record past the data",
       DxfVersion::AC1018,
       {0x10, 0x00, 0x00},
       0,
       "Parse error: Object record extends past data: offset=0, size=16, data_len=3"},
      // BS code 10, then RL 255 in a 48-bit record.
      {"AC1015 object size beyond the record",
       DxfVersion::AC1015,
       {0x06, 0x00, 0xBF, 0xC0, 0x00, 0x00, 0x00, 0x00},
       0,
       "Parse error: Invalid DWG object handle-stream boundary"},
      {"AC1021 record of size 0",
       DxfVersion::AC1021,
       {0x00, 0x00},
       0,
       "Parse error: Invalid DWG object handle-stream boundary"},
  };
  // A new reader is built for each case because the section and release differ from case to case.
  for (const auto& c : cases) {
    const auto reader = raw_reader(c.section, c.release);
    EXPECT_EQ(error_of(reader.read_record_at(c.offset)), c.expected) << c.what;
  }
}

// Trace: 0x10 0x00 is an MS of 16, so the record spans bytes 2 to 17, hence the resize to 18. 77
// is 0b1001101, so 0x40 | 19 gives 0b01010011. Its code 01 announces an 8-bit value, made of the
// six bits 010011 and the top two bits 01 of the next byte, which is 77 again.
TEST(DwgObjectReader, TypeCodeAtReadsTheFirstBytesOnly) {
  // MS 0x0010: size 16, read as the type's record; a 0-size record has no type.
  Bytes sixteen{0x10, 0x00, 0x40 | (77 >> 2), static_cast<std::uint8_t>((77 & 3) << 6)};
  sixteen.resize(18, 0);
  EXPECT_EQ(raw_reader(sixteen, DxfVersion::AC1018).type_code_at(0).value(), 77);
  // A size of 0 leaves no room for a type, and a size of 5 that runs past the three available
  // bytes reports the same message.
  EXPECT_EQ(error_of(raw_reader({0x00, 0x00, 0x00}, DxfVersion::AC1018).type_code_at(0)),
            "Parse error: Object record at 0 has no type prefix");
  EXPECT_EQ(error_of(raw_reader({0x05, 0x00, 0x00}, DxfVersion::AC1018).type_code_at(0)),
            "Parse error: Object record at 0 has no type prefix");

  // Every type encoding of every family, from records our writer framed.
  const std::uint16_t types[] = {0, 7, 77, 256, 499, 500, 0x1F5, 0xFFFE};
  // Both type_code_at and read_record_at must return the same type for every release and every
  // code in the list.
  for (const Release rel : kAllReleases) {
    for (const std::uint16_t type : types) {
      const BuiltRecord rec = object_record(rel.family, rel.release, type, 0x2A, {}, nullptr);
      const DwgObjectReader reader = reader_for(rec, rel.release);
      EXPECT_EQ(reader.type_code_at(0).value(), type) << rel.release.name() << " " << type;
      auto framed = reader.read_record_at(0);
      ASSERT_TRUE(framed.has_value()) << error_of(framed);
      EXPECT_EQ(framed->type_code, type);
    }
  }
}

// 0xAB 0xCD is 1010 1011 1100 1101. From bit 4 the next eight bits are 1011 1100, or 0xBC, and the
// position moves to 12. From bit 12 only 1101 remains, padded with zeros to 0xD0, and from bit 20
// nothing remains.
TEST(DwgObjectReader, ReadByteAtBitTakesBitsAcrossBytes) {
  const Bytes b{0xAB, 0xCD};
  std::uint64_t bit = 4;
  EXPECT_EQ(read_byte_at_bit(b, bit), 0xBC);
  EXPECT_EQ(bit, 12u);
  EXPECT_EQ(read_byte_at_bit(b, bit), 0xD0);  // bits beyond the slice are 0
  EXPECT_EQ(read_byte_at_bit(b, bit), 0x00);
}

// Before AC1021 a size of 0 still frames, with type 0, whereas AC1021 refuses it in the framing
// cases. Reading the prefix then runs off the empty stream, and that is only recorded as a message
// in the merged reader.
TEST(DwgObjectReader, SizeZeroFramesBeforeAc1021AndLatchesLater) {
  auto reader = raw_reader({0x00, 0x00}, DxfVersion::AC1015);
  auto framed = reader.read_record_at(0);
  ASSERT_TRUE(framed.has_value()) << error_of(framed);
  EXPECT_EQ(framed->type_code, 0);
  reader.read_common_entity_data(framed->reader, 0);
  EXPECT_NE(first_message(framed->reader).find("Truncated DWG stream"), std::string::npos);
}

// The record is a 10-bit BS, a 32-bit RL and a 16-bit handle: 58 bits, flushed to 8 bytes. An RL
// of 64 therefore equals the whole record and is accepted. Framing leaves the main stream on the
// RL at bit 10, and read_common_data skips the RL before reading the handle. After that the merged
// reader also reports that handle as its own.
TEST(DwgObjectReader, Ac1015ObjectSizeMayEqualTheRecordBitsAndIsSkipped) {
  // BS type 0x22 (10 bits), RL 64 = the whole 8-byte record, then the handle (16 bits).
  DwgBitWriter w(DwgVersion::AC15, DxfVersion::AC1015);
  w.write_bit_short(0x22);
  for (const std::uint8_t b : {64, 0, 0, 0}) w.write_byte(b);
  w.write_handle(0, 0x2A);
  w.flush();
  Bytes section{static_cast<std::uint8_t>(w.buffer().size()), 0x00};
  section.insert(section.end(), w.buffer().begin(), w.buffer().end());
  auto reader = raw_reader(section, DxfVersion::AC1015);
  auto framed = reader.read_record_at(0);
  ASSERT_TRUE(framed.has_value()) << error_of(framed);
  EXPECT_EQ(framed->reader.main().position_in_bits(), 10);  // on the RL
  const DwgCommonData common = reader.read_common_data(framed->reader, framed->type_code);
  EXPECT_EQ(common.handle, Handle(0x2A));
  EXPECT_EQ(framed->reader.own_handle(), Handle(0x2A));
  EXPECT_EQ(common.type_code, 0x22);
}

// BS 1 takes 10 bits and the RL 32, so 42 is the first bit after them, and a boundary equal to the
// end of this prefix is refused during framing. The single written bit only pads the record.
TEST(DwgObjectReader, Ac1021BoundaryAtThePrefixEndIsRefused) {
  // BS type 1 then RL = 42, the bit position right after them.
  DwgBitWriter w(DwgVersion::AC21, DxfVersion::AC1021);
  w.write_bit_short(1);
  for (const std::uint8_t b : {42, 0, 0, 0}) w.write_byte(b);
  w.write_bit(false);
  w.flush();
  Bytes section{static_cast<std::uint8_t>(w.buffer().size()), 0x00};
  section.insert(section.end(), w.buffer().begin(), w.buffer().end());
  EXPECT_EQ(error_of(raw_reader(section, DxfVersion::AC1021).read_record_at(0)),
            "Parse error: Invalid DWG object handle-stream boundary");
}

// From AC1021 the location of the string data sets where the main data ends. Both main_data_end
// and the main stream's bit limit must match the end the builder recorded.
TEST(DwgObjectReader, TextStreamLocationSetsTheMainDataEnd) {
  for (const Release rel : {kAc1021, kAc1024, kAc1032}) {
    // Without strings the main data ends at the flag bit; a text read finds none.
    const BuiltRecord plain =
        object_record(rel.family, rel.release, 0x40, 0x2A, {}, [](Body& b) { b.bd(2.5); });
    auto reader = reader_for(plain, rel.release);
    auto framed = reader.read_record_at(0);
    ASSERT_TRUE(framed.has_value()) << error_of(framed);
    EXPECT_EQ(framed->reader.main_data_end(), plain.main_end);
    EXPECT_EQ(framed->reader.main().bit_limit(), plain.main_end);
    reader.read_common_non_entity_data(framed->reader, framed->type_code);
    EXPECT_EQ(framed->reader.read_bit_double(), 2.5);
    // With no strings, the text read yields an empty string. The double after it reads past the
    // body as 0.0 and leaves the reader in error.
    EXPECT_EQ(framed->reader.read_text(), "");
    EXPECT_EQ(framed->reader.read_bit_double(), 0.0);
    EXPECT_TRUE(framed->reader.has_error());

    // With strings the main data ends where they start.
    const BuiltRecord texts = object_record(rel.family, rel.release, 0x40, 0x2A, {},
                                            [](Body& b) { b.t("abc").bd(2.5).t("de"); });
    reader = reader_for(texts, rel.release);
    framed = reader.read_record_at(0);
    ASSERT_TRUE(framed.has_value()) << error_of(framed);
    EXPECT_EQ(framed->reader.main_data_end(), texts.main_end);
    reader.read_common_non_entity_data(framed->reader, framed->type_code);
    // Texts come from the string data and the double from the main data, so interleaved reads
    // still return the values in the order they were written.
    EXPECT_EQ(framed->reader.read_text(), "abc");
    EXPECT_EQ(framed->reader.read_bit_double(), 2.5);
    EXPECT_EQ(framed->reader.read_text(), "de");
    // check_error() holding a value means no error was recorded, the opposite sense of
    // has_error().
    EXPECT_TRUE(framed->reader.check_error().has_value());
  }
}

// The boundary of 59 bits is the 10-bit BS, the 32-bit RL, a 16-bit size word and one flag bit.
// The set flag says strings are present, and the size word written as 0xFF 0x00 cannot fit, so
// framing itself fails rather than leaving a message.
TEST(DwgObjectReader, Ac1021ImpossibleTextSizeFailsTheRecord) {
  // Type, RL boundary, then a size word claiming more string bits than the record holds.
  DwgBitWriter w(DwgVersion::AC21, DxfVersion::AC1021);
  w.write_bit_short(1);
  const std::int64_t boundary = 10 + 32 + 16 + 1;
  for (int k = 0; k < 4; ++k) w.write_byte(static_cast<std::uint8_t>(boundary >> (8 * k)));
  w.write_byte(0xFF);
  w.write_byte(0x00);
  w.write_bit(true);
  w.flush();
  Bytes section{static_cast<std::uint8_t>(w.buffer().size()), 0x00};
  section.insert(section.end(), w.buffer().begin(), w.buffer().end());
  EXPECT_EQ(error_of(raw_reader(section, DxfVersion::AC1021).read_record_at(0)),
            "Parse error: Invalid DWG text-stream size");
}

// One prefix with every optional part filled is read under each release. The expectations show
// which fields each family carries: previous and next links up to AC15, colour book and
// transparency from AC18, material and shadow from AC21, visual styles from AC24, and plot style
// and line weight only above AC12.
TEST(DwgObjectReader, CommonEntityDataOfEveryRelease) {
  for (const Release rel : kAllReleases) {
    SCOPED_TRACE(rel.release.name());
    const bool r12 = rel.family <= DwgVersion::AC12;
    EntityPrefix p;
    p.xdata = {{0x12, {1, 2, 3}}, {0x13, {}}};
    p.xdata[1].second.assign(300, 0xEE);  // a size of 300 takes the RS form
    p.graphics = Bytes{9, 8, 7};
    p.entity_mode = 0;
    p.owner = 0x1F;
    p.reactors = {0x30, 0x31};
    p.xdictionary = 0x40;
    p.layer = 0x11;
    p.linetype_flags = 3;
    p.linetype = 0x15;
    if (rel.family <= DwgVersion::AC15) p.links = {{0x50, 0x51}};
    if (rel.family >= DwgVersion::AC18) {
      p.color_word = 5;
      p.transparency = 0x020000FF;
      p.color_book = 0x60;
    } else {
      p.color_word = 5;
    }
    p.linetype_scale = 2.5;
    p.material_flags = 3;
    p.material = 0x70;
    p.shadow_flags = 2;
    p.plot_style_flags = 3;
    p.plot_style = 0x80;
    p.visual_styles = {0x90, std::nullopt, 0x92};
    p.invisibility = 1;
    p.line_weight = 0x0D;
    const BuiltRecord rec = entity_record(rel.family, rel.release, kTypeLine, 0x2A, p,
                                          [](Body& b) { b.bd(4.5).h(0x99); });
    auto e = open_entity(rec, rel);
    const DwgCommonEntityData& c = e.common;
    EXPECT_EQ(c.common.handle, Handle(0x2A));
    EXPECT_EQ(c.common.type_code, kTypeLine);
    ASSERT_EQ(c.common.extended_data.size(), 2u);
    EXPECT_EQ(c.common.extended_data[0], (DwgExtendedDataBlock{Handle(0x12), {1, 2, 3}}));
    EXPECT_EQ(c.common.extended_data[1].bytes.size(), 300u);
    EXPECT_TRUE(c.graphics_present);
    EXPECT_EQ(c.graphics, (Bytes{9, 8, 7}));
    EXPECT_EQ(c.entity_mode, 0);
    EXPECT_EQ(c.owner, Handle(0x1F));
    EXPECT_EQ(c.reactors, (std::vector<Handle>{Handle(0x30), Handle(0x31)}));
    EXPECT_EQ(c.xdictionary, Handle(0x40));
    EXPECT_EQ(c.has_ds_data, false);
    EXPECT_EQ(c.layer, Handle(0x11));
    EXPECT_EQ(c.linetype_flags, 3);
    EXPECT_EQ(c.linetype, Handle(0x15));
    if (rel.family <= DwgVersion::AC15) {
      EXPECT_EQ(c.previous_entity, Handle(0x50));
      EXPECT_EQ(c.next_entity, Handle(0x51));
    } else {
      EXPECT_FALSE(c.previous_entity.has_value());
      EXPECT_FALSE(c.next_entity.has_value());
    }
    if (rel.family >= DwgVersion::AC18) {
      EXPECT_EQ(c.color, Color::index(5));
      EXPECT_EQ(c.transparency_kind, 2);
      EXPECT_EQ(c.transparency_value, 0);
      EXPECT_EQ(c.color_book, Handle(0x60));
    } else {
      EXPECT_EQ(c.color, Color::index(5));
      EXPECT_EQ(c.transparency_kind, 0);
      EXPECT_FALSE(c.color_book.has_value());
    }
    EXPECT_EQ(c.linetype_scale, 2.5);
    const bool from21 = rel.family >= DwgVersion::AC21;
    EXPECT_EQ(c.material_flags, from21 ? 3 : 0);
    EXPECT_EQ(c.material, from21 ? std::optional<Handle>(Handle(0x70)) : std::nullopt);
    EXPECT_EQ(c.shadow_flags, from21 ? 2 : 0);
    EXPECT_EQ(c.plot_style_flags, r12 ? 0 : 3);
    EXPECT_EQ(c.plot_style, r12 ? std::nullopt : std::optional<Handle>(Handle(0x80)));
    const bool from24 = rel.family >= DwgVersion::AC24;
    EXPECT_EQ(c.full_visual_style, from24 ? std::optional<Handle>(Handle(0x90)) : std::nullopt);
    EXPECT_FALSE(c.face_visual_style.has_value());
    EXPECT_EQ(c.edge_visual_style, from24 ? std::optional<Handle>(Handle(0x92)) : std::nullopt);
    EXPECT_TRUE(c.invisible);
    EXPECT_EQ(c.line_weight, r12 ? 0 : 0x0D);

    // The body follows in both streams.
    DwgMergedReader& r = e.record.reader;
    // After the prefix both streams must stand exactly at the body. The double comes from the main
    // stream and the handle from the handle stream, and both positions must end at the builder's
    // recorded ends.
    EXPECT_EQ(r.read_bit_double(), 4.5);
    EXPECT_EQ(r.read_handle(), Handle(0x99));
    EXPECT_TRUE(r.check_error().has_value()) << first_message(r);
    EXPECT_EQ(r.main().position_in_bits(), rec.main_end);
    EXPECT_EQ(r.handles()->position_in_bits(), rec.handles_end);
  }
}

// With the default prefix, entity mode 2 reads no owner and linetype flags 0 read no linetype
// handle. The handle stream must still end where the builder ended it.
TEST(DwgObjectReader, PlainEntityReadsNoOptionalHandles) {
  for (const Release rel : kAllReleases) {
    SCOPED_TRACE(rel.release.name());
    EntityPrefix p;
    if (rel.family >= DwgVersion::AC18) p.color_value = 0xC2102030;
    const BuiltRecord rec = entity_record(rel.family, rel.release, kTypeLine, 0x2A, p, nullptr);
    auto e = open_entity(rec, rel);
    EXPECT_EQ(e.common.entity_mode, 2);
    EXPECT_EQ(e.common.owner, Handle());
    EXPECT_FALSE(e.common.xdictionary.has_value());  // a 0 handle before AC1018 is none
    EXPECT_EQ(e.common.linetype_flags, 0);
    EXPECT_EQ(e.common.linetype, Handle());
    EXPECT_FALSE(e.common.graphics.has_value());
    // From AC18 the low three bytes of the colour value become the RGB components; earlier
    // families, given no colour, read by-layer.
    EXPECT_EQ(e.common.color,
              rel.family >= DwgVersion::AC18 ? Color::rgb(0x10, 0x20, 0x30) : Color::by_layer());
    EXPECT_EQ(e.common.layer, Handle(0x10));
    EXPECT_TRUE(e.record.reader.check_error().has_value());
    EXPECT_EQ(e.record.reader.handles()->position_in_bits(), rec.handles_end);
  }
}

// The prefix asks for DS data in every release, but the flag only comes back true from AC1027.
TEST(DwgObjectReader, CommonObjectDataOfEveryRelease) {
  for (const Release rel : kAllReleases) {
    SCOPED_TRACE(rel.release.name());
    ObjectPrefix p;
    p.owner = 0x0C;
    p.reactors = {0x21};
    p.xdictionary = 0x22;
    p.has_ds_data = true;
    const BuiltRecord rec = object_record(rel.family, rel.release, 0x2B, 0x2A, p,
                                          [](Body& b) { b.bl(77).t("name").h(0x23); });
    auto reader = reader_for(rec, rel.release);
    auto framed = reader.read_record_at(0);
    ASSERT_TRUE(framed.has_value()) << error_of(framed);
    const DwgCommonNonEntityData c =
        reader.read_common_non_entity_data(framed->reader, framed->type_code);
    EXPECT_EQ(c.common.handle, Handle(0x2A));
    EXPECT_EQ(c.owner, Handle(0x0C));
    EXPECT_EQ(c.reactors, std::vector<Handle>{Handle(0x21)});
    EXPECT_EQ(c.xdictionary, Handle(0x22));
    EXPECT_EQ(c.has_ds_data, rel.release >= DxfVersion::AC1027);
    DwgMergedReader& r = framed->reader;
    EXPECT_EQ(r.read_bit_long(), 77);
    EXPECT_EQ(r.read_text(), "name");
    EXPECT_EQ(r.read_handle(), Handle(0x23));
    EXPECT_TRUE(r.check_error().has_value());
    EXPECT_EQ(r.main().position_in_bits(), rec.main_end);
  }
}

// In the negative case the 2-bit code 00 announces a full 16-bit short, written as 0x00 0x80,
// whose bit 15 stops the list with a message. In the other case a BS of 0 stops the list quietly.
// Either way the list stays empty and the BL 5 is left for the body.
TEST(DwgObjectReader, ExtendedDataSizes) {
  // A first size of 0 gives no blocks; a size word with bit 15 set ends the list with a message.
  for (const bool negative : {false, true}) {
    DwgBitWriter w(DwgVersion::AC18, DxfVersion::AC1018);
    w.write_bit_short(0x33);
    for (const std::uint8_t b : {0, 0, 0, 0}) w.write_byte(b);  // RL, skipped
    w.write_handle(0, 0x2A);
    if (negative) {
      w.write_2bits(0);
      w.write_byte(0x00);
      w.write_byte(0x80);
    } else {
      w.write_bit_short(0);
    }
    w.write_bit_long(5);
    w.flush();
    Bytes section{static_cast<std::uint8_t>(w.buffer().size()), 0x00};
    section.insert(section.end(), w.buffer().begin(), w.buffer().end());
    auto reader = raw_reader(section, DxfVersion::AC1018);
    auto framed = reader.read_record_at(0);
    ASSERT_TRUE(framed.has_value()) << error_of(framed);
    const DwgCommonData c = reader.read_common_data(framed->reader, framed->type_code);
    EXPECT_TRUE(c.extended_data.empty());
    if (negative) {
      EXPECT_EQ(first_message(framed->reader), "Parse error: Negative DWG extended-data length");
    }
  }
}

}  // namespace
}  // namespace draftkit::dwg
