/*
 * Tests of DxfReader on small drawings built pair by pair. read_text opens a stream over a text or
 * binary drawing and runs read_with_stats with default options apart from the lenient flag;
 * read_ok does the same but stops the run when the read fails. Each test then checks the outcome's
 * statistics, diagnostics, notifications and document: section handling, the CLASSES section, how
 * entity records are dispatched, handle clashes with the default records, the model-space name
 * rule, and whether the text and binary forms of one drawing read the same.
 */
#include "draftkit/io/dxf/reader/dxf_reader.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "draftkit/io/dxf/reader/binary_reader.h"
#include "draftkit/io/dxf/reader/dxf_text_test_support.h"
#include "draftkit/text/group_code_value.h"

namespace draftkit::dxf {
namespace {

using test::dxf_text;

// Returns a failure to open the stream as the same error type as a failure to read, so callers see
// either kind through one Result.
Result<ReadOutcome> read_text(std::string text, bool lenient = false) {
  auto stream = open_dxf_stream(std::move(text));
  if (!stream) return std::unexpected(std::move(stream.error()));
  DxfReaderOptions options;
  options.lenient = lenient;
  return DxfReader(std::move(*stream), std::move(options)).read_with_stats();
}

ReadOutcome read_ok(std::string text, bool lenient = false) {
  auto outcome = read_text(std::move(text), lenient);
  // gtest builds the streamed message only when the check fails, so outcome.error() is called only
  // when there is an error.
  EXPECT_TRUE(outcome.has_value()) << outcome.error().message();
  // ASSERT_* only works in functions that return void, and this one must return a ReadOutcome, so
  // it aborts instead of returning an empty outcome.
  if (!outcome) std::abort();
  return std::move(*outcome);
}

// Has no EOF pair. Tests append kEof to make a complete drawing, or use it alone to read a drawing
// with no end marker.
const std::string kEmptyEntities = dxf_text({{0, "SECTION"}, {2, "ENTITIES"}, {0, "ENDSEC"}});
const std::string kOneLine =
    dxf_text({{0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}, {10, "1"}, {20, "2"}, {0, "ENDSEC"}});
const std::string kEof = dxf_text({{0, "EOF"}});

// A drawing with only an empty ENTITIES section and the end marker. It has no HEADER, yet the
// reported version is AC1032, and there are no diagnostics.
TEST(DxfReaderDriver, EmptyEntitiesSection) {
  const ReadOutcome outcome = read_ok(kEmptyEntities + kEof);
  EXPECT_EQ(outcome.stats.reader_counts, (std::array<std::uint64_t, 4>{1, 0, 0, 0}));
  EXPECT_EQ(outcome.stats.reader_flags, (std::array<bool, 4>{false, true, true, true}));
  EXPECT_EQ(outcome.stats.entity_count, 0u);
  EXPECT_EQ(outcome.stats.version, "AC1032");
  EXPECT_TRUE(outcome.stats.diagnostics.empty());
  EXPECT_TRUE(outcome.document.entities.empty());
}

TEST(DxfReaderDriver, MissingEndMarker) {
  auto strict = read_text(kOneLine);
  ASSERT_FALSE(strict.has_value());
  // Strict mode turns the missing end marker into the error of the whole read.
  EXPECT_EQ(strict.error().message(), "Parse error: drawing stream ended before the EOF marker");

  // Lenient mode keeps the LINE it read and records the missing marker as one diagnostic from the
  // records stage; flag 1 stays false because the marker never came.
  const ReadOutcome lenient = read_ok(kOneLine, true);
  EXPECT_EQ(lenient.stats.entity_count, 1u);
  ASSERT_EQ(lenient.stats.diagnostics.size(), 1u);
  const ReadDiagnostic& d = lenient.stats.diagnostics[0];
  EXPECT_EQ(d.code, "stream-ended-early");
  EXPECT_EQ(d.message, "Drawing stream ended before the EOF marker");
  EXPECT_EQ(d.stage, ReadStage::Records);
  EXPECT_EQ(d.location_kind, "file-byte");
  EXPECT_FALSE(lenient.stats.reader_flags[1]);
  EXPECT_EQ(lenient.stats.error_count, 1u);

  // Lenient, but nothing read: still an error.
  auto nothing = read_text(kEmptyEntities, true);
  ASSERT_FALSE(nothing.has_value());
  EXPECT_EQ(nothing.error().message(), "Parse error: drawing stream ended before the EOF marker");

  // The input ends right after SECTION, so the reader fails while looking for the section name,
  // not the end marker.
  auto no_name = read_text(dxf_text({{0, "SECTION"}}));
  ASSERT_FALSE(no_name.has_value());
  EXPECT_EQ(no_name.error().message(), "Parse error: drawing stream ended before the section name");

  auto bad_code = read_text(kEmptyEntities + "x1\n");
  ASSERT_FALSE(bad_code.has_value());
  EXPECT_EQ(bad_code.error().message(), "Parse error: Invalid DXF code at line 7: 'x1'");
}

TEST(DxfReaderDriver, SectionNamesAndStrayPairs) {
  // The 999 comment comes before any section, the first section is named with code 1 instead of 2,
  // and the second is named "Entities" in mixed case. None of these gives an entity, so the only
  // LINE counted is the one from kOneLine.
  const std::string text = dxf_text({{999, "comment"}, {0, "SECTION"}, {1, "ENTITIES"}, {0, "LINE"},
                                     {0, "SECTION"}, {2, "Entities"}, {0, "LINE"}, {0, "ENDSEC"},
                                     {0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1015"}, {0, "ENDSEC"},
                                     {0, "SECTION"}, {2, "THUMBNAILIMAGE"}, {90, "3"}, {310, "00FF00"},
                                     {0, "ENDSEC"}}) +
                           kOneLine + kEof;
  const ReadOutcome outcome = read_ok(text);
  EXPECT_EQ(outcome.stats.entity_count, 1u);  // only the LINE of the proper ENTITIES section
  EXPECT_EQ(outcome.stats.reader_counts, (std::array<std::uint64_t, 4>{1, 1, 1, 0}));
  // Of the skipped sections, only THUMBNAILIMAGE raises a notification, and skipped sections add
  // no diagnostics.
  ASSERT_EQ(outcome.document.notifications.size(), 1u);
  EXPECT_EQ(outcome.document.notifications.notifications()[0],
            (Notification{"THUMBNAILIMAGE section skipped", NotificationType::NotSupported}));
  EXPECT_TRUE(outcome.stats.diagnostics.empty());
}

TEST(DxfReaderDriver, ClassesSection) {
  CadDocument fresh = CadDocument::create();
  const DxfClass* before = fresh.classes.get("ACDBDICTIONARYWDFLT");
  ASSERT_NE(before, nullptr);
  const std::size_t default_count = fresh.classes.len();

  // Four classes: one whose name matches a default class except for case, one with no code 1, one
  // with every field set, and one with only a name.
  const ReadOutcome outcome = read_ok(
      dxf_text({{0, "SECTION"}, {2, "CLASSES"},
                {0, "CLASS"}, {1, "acdbdictionarywdflt"}, {2, "Other"}, {91, "7"}, {281, "1"},
                {0, "CLASS"}, {2, "NoName"}, {91, "3"},
                {0, "CLASS"}, {1, "MYTHING"}, {2, "MyThing"}, {3, "App"}, {90, "70000"}, {91, "x"}, {280, "1"},
                {281, "1"},
                {0, "CLASS"}, {1, "MYOBJECT"},
                {0, "ENDSEC"}}) +
      kEof);
  const DxfClassCollection& classes = outcome.document.classes;
  // Only two classes are added. The class with no code 1 is dropped, and the lower-case name
  // updates the existing default class instead of adding one.
  EXPECT_EQ(classes.len(), default_count + 2);
  // Only the instance count of the matched default changes; its own class name "Other" and its 281
  // flag are not taken.
  DxfClass expected_default = *before;
  expected_default.instance_count = 7;
  EXPECT_EQ(*classes.get("ACDBDICTIONARYWDFLT"), expected_default);
  const DxfClass* thing = classes.get("MYTHING");
  ASSERT_NE(thing, nullptr);
  EXPECT_EQ(thing->class_name, "MyThing");
  EXPECT_EQ(thing->application_name, "App");
  // Code 90 is kept to its low 16 bits: 70000 - 65536 = 4464.
  EXPECT_EQ(thing->proxy_flags, 70000 & 0xFFFF);
  // The unparseable 91 value "x" leaves the instance count at 0 and does not fail the read.
  EXPECT_EQ(thing->instance_count, 0);
  EXPECT_TRUE(thing->was_a_proxy);
  EXPECT_TRUE(thing->is_an_entity);
  // A class whose 281 flag is set gets item class id 498; a class without it gets 499 (see
  // MYOBJECT below).
  EXPECT_EQ(thing->item_class_id, 498);
  // A new class is numbered after the defaults, so with N default classes the first new one gets
  // 500 + N.
  EXPECT_EQ(thing->class_number, static_cast<std::int16_t>(500 + default_count));
  const DxfClass* object = classes.get("MYOBJECT");
  ASSERT_NE(object, nullptr);
  // A class that gives no application name gets "ObjectDBX Classes".
  EXPECT_EQ(object->application_name, "ObjectDBX Classes");
  EXPECT_EQ(object->item_class_id, 499);

  // A class cut off by the end of the input is kept; the read then fails for the end marker.
  auto cut = read_text(dxf_text({{0, "SECTION"}, {2, "CLASSES"}, {0, "CLASS"}, {1, "CUT"}}));
  ASSERT_FALSE(cut.has_value());
  EXPECT_EQ(cut.error().message(), "Parse error: drawing stream ended before the EOF marker");
}

TEST(DxfReaderDriver, EntitiesSectionDispatch) {
  // The section holds a stray 5 pair before any record, a lower-case record name, a SEQEND, an
  // extended entity with a 100 marker, a paper-space CIRCLE, an empty name, and an EOF pair inside
  // the section.
  const ReadOutcome outcome = read_ok(
      dxf_text({{0, "SECTION"}, {2, "ENTITIES"}, {5, "99"},
                {0, "LINE"}, {5, "2A"}, {8, "A"}, {10, "1"}, {20, "2"},
                {0, "line"}, {8, "B"}, {40, "1"},
                {0, "SEQEND"}, {8, "C"},
                {0, "WALL"}, {100, "AcDbWall"}, {5, "2A"},
                {0, "CIRCLE"}, {67, "1"},
                {0, ""},
                {0, "EOF"},
                {0, "ENDSEC"}}) +
      kEof);
  const CadDocument& doc = outcome.document;
  // Six entities: LINE, "line", WALL, CIRCLE, "" and EOF. The SEQEND with its layer yields none.
  ASSERT_EQ(doc.entities.size(), 6u);
  EXPECT_EQ(doc.entities[0]->kind(), EntityKind::Line);
  EXPECT_EQ(doc.entities[0]->handle(), Handle(0x2A));
  // A record with no 330 owner is owned by the model-space block record named in the header.
  EXPECT_EQ(doc.entities[0]->common().owner_handle, doc.header.MODEL_SPACE_BLOCK_HANDLE);
  const auto* lower = doc.entities[1]->get_if<UnknownEntity>();
  ASSERT_NE(lower, nullptr);
  EXPECT_EQ(lower->name, "line");
  EXPECT_EQ(lower->common.layer, "B");
  // Code 8 goes into the common layer field, so raw_pairs keeps only the pairs the reader did not
  // interpret.
  EXPECT_EQ(lower->raw_pairs, (std::vector<RawCodePair>{{40, "1"}}));
  const auto* wall = doc.entities[2]->get_if<ExtendedEntity>();
  ASSERT_NE(wall, nullptr);
  EXPECT_NE(wall->common.handle, Handle(0));  // the 5 was a property; the document gave one
  EXPECT_EQ(doc.entities[3]->kind(), EntityKind::Circle);
  // Code 67 set to 1 puts the CIRCLE in paper space.
  EXPECT_EQ(doc.entities[3]->common().space, kSpacePaper);
  const auto* unnamed = doc.entities[4]->get_if<UnknownEntity>();
  ASSERT_NE(unnamed, nullptr);
  EXPECT_EQ(unnamed->name, "");
  // "EOF" inside the section is only a record name.
  EXPECT_EQ(doc.entities[5]->get_if<UnknownEntity>()->name, "EOF");
  // Only the three unknown records raise notifications; the ExtendedEntity raises none.
  ASSERT_EQ(doc.notifications.size(), 3u);
  EXPECT_EQ(doc.notifications.notifications()[0].message, "Entity not supported, read as UnknownEntity: line");
  EXPECT_EQ(doc.notifications.notifications()[1].message, "Entity not supported, read as UnknownEntity: ");
  EXPECT_EQ(doc.notifications.notifications()[2].message, "Entity not supported, read as UnknownEntity: EOF");
  EXPECT_EQ(outcome.stats.reader_counts[2], 6u);
  EXPECT_EQ(outcome.stats.entity_count, 6u);
}

TEST(DxfReaderDriver, LenientSectionFailureSkipsToTheNextSection) {
  const std::string text = dxf_text({{0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}}) + "10\n1\nabc\n" +
                           dxf_text({{0, "ENDSEC"}}) + kOneLine + kEof;
  auto strict = read_text(text);
  ASSERT_FALSE(strict.has_value());
  EXPECT_EQ(strict.error().message(), "Parse error: Invalid DXF code at line 9: 'abc'");

  // In lenient mode the failing ENTITIES section becomes one diagnostic, and the read resumes at
  // the next section. The partial LINE is not kept, so the single entity is the one from kOneLine,
  // and the end marker is still reached.
  const ReadOutcome lenient = read_ok(text, true);
  ASSERT_EQ(lenient.stats.diagnostics.size(), 1u);
  const ReadDiagnostic& d = lenient.stats.diagnostics[0];
  EXPECT_EQ(d.code, "section-read-failed");
  EXPECT_EQ(d.message, "Error reading ENTITIES section: Parse error: Invalid DXF code at line 9: 'abc'");
  EXPECT_EQ(d.section, "ENTITIES");
  EXPECT_EQ(d.stage, ReadStage::Sections);
  EXPECT_EQ(lenient.stats.reader_counts, (std::array<std::uint64_t, 4>{2, 2, 1, 1}));
  EXPECT_EQ(lenient.stats.entity_count, 1u);
  EXPECT_TRUE(lenient.stats.reader_flags[1]);
}

TEST(DxfReaderDriver, DefaultEntryHandleCollisionIsRenumbered) {
  CadDocument fresh = CadDocument::create();
  const DimStyle* standard = fresh.dim_styles.get("Standard");
  ASSERT_NE(standard, nullptr);
  const Handle taken = standard->handle;
  ASSERT_EQ(fresh.header.DIMSTYLE_HANDLE, taken);
  // The handle is written in upper-case hex, the form DXF uses for handles.
  const std::string handle_text = fmt::format("{:X}", taken.value);
  const ReadOutcome outcome =
      read_ok(dxf_text({{0, "SECTION"}, {2, "ENTITIES"}, {0, "POINT"}, {5, handle_text}, {0, "ENDSEC"}}) + kEof);
  const CadDocument& doc = outcome.document;
  ASSERT_EQ(doc.entities.size(), 1u);
  // The handle from the file wins: the POINT keeps the value that the default Standard dimension
  // style held.
  EXPECT_EQ(doc.entities[0]->handle(), taken);
  const Handle renumbered = doc.dim_styles.get("Standard")->handle;
  // The default style gets a new handle, the header's DIMSTYLE_HANDLE follows it, and the new
  // value is below next_handle, so it is not handed out again.
  EXPECT_NE(renumbered, taken);
  EXPECT_EQ(doc.header.DIMSTYLE_HANDLE, renumbered);
  EXPECT_LT(renumbered.value, doc.next_handle);
}

// Some writers store the model space's record and its BLOCK entry under an anonymous name ("*U"),
// the true name kept in extended data. The model space keeps its name, its BLOCK entry and its
// entities; the odd name is noted. A plain block owned by another record keeps its own name.
TEST(DxfReaderDriver, ModelSpaceKeepsItsNameUnderAnAnonymousOne) {
  // Block record 1F is named "*U" but carries "*MODEL_SPACE" in ACDBDYNAMICBLOCKTRUENAME2 extended
  // data. BLOCK 20 is its "*U" entry, BLOCK 30 is "Door" with one LINE, and entity 40 is owned by
  // 1F.
  const ReadOutcome outcome = read_ok(
      dxf_text({{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "BLOCK_RECORD"}, {5, "1"},
                {0, "BLOCK_RECORD"}, {5, "1F"}, {330, "1"}, {2, "*U"},
                {1001, "ACDBDYNAMICBLOCKTRUENAME2"}, {1000, "*MODEL_SPACE"},
                {0, "BLOCK_RECORD"}, {5, "2A"}, {330, "1"}, {2, "Door"},
                {0, "ENDTAB"}, {0, "ENDSEC"},
                {0, "SECTION"}, {2, "BLOCKS"},
                {0, "BLOCK"}, {5, "20"}, {330, "1F"}, {2, "*U"}, {70, "1"}, {3, "*U"},
                {0, "ENDBLK"}, {5, "21"}, {330, "1F"},
                {0, "BLOCK"}, {5, "30"}, {330, "1F"}, {2, "Door"}, {70, "0"},
                {0, "LINE"}, {10, "0"}, {20, "0"}, {11, "0"}, {21, "2"},
                {0, "ENDBLK"}, {5, "31"},
                {0, "ENDSEC"},
                {0, "SECTION"}, {2, "ENTITIES"},
                {0, "LINE"}, {5, "40"}, {330, "1F"}, {10, "1"}, {20, "2"}, {11, "3"}, {21, "4"},
                {0, "ENDSEC"}}) +
      kEof);
  const CadDocument& doc = outcome.document;
  const BlockRecord* model = doc.block_records.get("*Model_Space");
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->handle, Handle{0x1F});
  // The "*U" BLOCK entry stays attached as the model space's begin record, even though its name
  // differs.
  EXPECT_EQ(model->block_begin, Handle{0x20});
  EXPECT_EQ(model->entities, std::vector<Handle>{Handle{0x40}});
  EXPECT_EQ(doc.block_records.get("*U"), nullptr);
  ASSERT_NE(doc.block_records.get("Door"), nullptr);
  EXPECT_EQ(doc.block_records.get("Door")->entities.size(), 1u);
  ASSERT_EQ(outcome.stats.diagnostics.size(), 1u);
  EXPECT_EQ(outcome.stats.diagnostics[0].code, "block-name-replaced");
  EXPECT_EQ(outcome.stats.diagnostics[0].message,
            "BLOCK entry named '*U' belongs to the block record *Model_Space, which keeps its name");
}

// ---- Text and binary forms of one drawing.

std::string binary_dxf(std::initializer_list<std::pair<int, std::string_view>> pairs) {
  // The 21-byte binary DXF sentinel and its NUL terminator, 22 bytes in all, which open_dxf_stream
  // uses to tell a binary drawing from a text one.
  std::string out("AutoCAD Binary DXF\r\n\x1a", 21);
  out.push_back('\0');
  // Appends the bytes of a value exactly as they sit in memory, with no formatting.
  auto put = [&](auto value) {
    char bytes[sizeof(value)];
    std::memcpy(bytes, &value, sizeof(value));
    out.append(bytes, sizeof(value));
  };
  for (const auto& [code, value] : pairs) {
    // Each group code is written as a 16-bit integer, and the value's width then follows from the
    // code's value type.
    put(static_cast<std::int16_t>(code));
    switch (group_code_value_type(code)) {
      case GroupCodeValueType::Double:
        // The value is dereferenced without checking the parse; every pair given to this helper
        // must hold a valid decimal for its code's type.
        put(*parse_decimal_f64(value));
        break;
      case GroupCodeValueType::Int16:
      // This helper writes 8-bit codes as 16-bit values like Int16 codes, while Bool codes take a
      // single byte.
      case GroupCodeValueType::Byte:
        put(static_cast<std::int16_t>(*parse_decimal_i64(value)));
        break;
      case GroupCodeValueType::Int32:
        put(static_cast<std::int32_t>(*parse_decimal_i64(value)));
        break;
      case GroupCodeValueType::Int64:
        put(static_cast<std::int64_t>(*parse_decimal_i64(value)));
        break;
      case GroupCodeValueType::Bool:
        out.push_back(*parse_decimal_i64(value) != 0 ? 1 : 0);
        break;
      default:
        // Strings, including handles and hex data, are written as text ended by a NUL.
        out.append(value);
        out.push_back('\0');
        break;
    }
  }
  return out;
}

// Sums up each entity and class as one line of text, so two documents can be compared with a
// single string check. Each line holds the type, handle, owner, layer and colour, the geometry of
// the kinds known here, and the counts of extended data and reactors.
std::string describe(const CadDocument& doc) {
  std::string out;
  for (const SharedEntity& e : doc.entities) {
    const EntityCommon& c = e->common();
    out += fmt::format("{} {} {} {} {} {}|", e->type_name(), e->handle(), c.owner_handle, c.layer,
                       static_cast<int>(c.color.kind()), c.color.index_value());
    if (const auto* l = e->get_if<Line>()) {
      out += fmt::format("{} {} {} {} {} {} {}", l->start.x, l->start.y, l->start.z, l->end.x, l->end.y, l->end.z,
                         l->thickness);
    } else if (const auto* ci = e->get_if<Circle>()) {
      out += fmt::format("{} {} {} {} {}", ci->center.x, ci->center.y, ci->radius, ci->normal.z, ci->thickness);
    } else if (const auto* a = e->get_if<Arc>()) {
      out += fmt::format("{} {} {} {} {}", a->center.x, a->center.y, a->radius, a->start_angle, a->end_angle);
    } else if (const auto* p = e->get_if<Point>()) {
      out += fmt::format("{} {} {} {}", p->location.x, p->location.y, p->location.z, p->x_axis_angle);
    } else if (const auto* u = e->get_if<UnknownEntity>()) {
      out += u->name;
      // An unknown entity may carry no raw pairs at all; in that case it shows only its name.
      for (const auto& [code, text] : u->raw_pairs.value_or(std::vector<RawCodePair>{})) {
        out += fmt::format(" {}={}", code, text);
      }
    }
    out += fmt::format(" xdata {} reactors {}\n", c.extras().xdata.records.size(), c.extras().reactors.size());
  }
  // Classes are listed in collection order, with the instance count and entity flag each one was
  // read with.
  for (const DxfClass& cls : doc.classes) out += fmt::format("{} {} {}\n", cls.dxf_name, cls.instance_count, cls.is_an_entity);
  return out;
}

// One pair list, spelled once, builds both the text and the binary form. It includes a huge
// coordinate, a negative zero, reactors, extended data and an unknown THING record.
#define DRAWING_PAIRS                                                                                             \
  {0, "SECTION"}, {2, "CLASSES"}, {0, "CLASS"}, {1, "MYTHING"}, {2, "MyThing"}, {90, "1"}, {91, "4"}, {280, "0"}, \
      {281, "1"}, {0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}, {5, "1F0"}, {8, "Walls"},          \
      {62, "3"}, {370, "25"}, {10, "0.1"}, {20, "-2.5"}, {30, "1e20"}, {11, "3"}, {21, "4"}, {31, "-0.0"},        \
      {39, "0.25"}, {0, "CIRCLE"}, {8, "0"}, {102, "{ACAD_REACTORS"}, {330, "1F0"}, {102, "}"}, {10, "5"},         \
      {20, "6"}, {40, "7.5"}, {230, "-1"}, {1001, "APP"}, {1000, "note"}, {1070, "3"}, {0, "ARC"}, {10, "1"},     \
      {20, "1"}, {40, "2"}, {50, "30"}, {51, "270"}, {0, "POINT"}, {10, "1"}, {20, "2"}, {30, "3"}, {50, "45"},   \
      {0, "THING"}, {8, "L"}, {40, "1.5"}, {70, "7"}, {1, "text"}, {0, "ENDSEC"}, {0, "EOF"}

TEST(DxfReaderDriver, TextAndBinaryTwinsReadAlike) {
  const std::string text = dxf_text({DRAWING_PAIRS});
  const std::string binary = binary_dxf({DRAWING_PAIRS});
  const ReadOutcome from_text = read_ok(text);
  const ReadOutcome from_binary = read_ok(binary);
  EXPECT_EQ(describe(from_text.document), describe(from_binary.document));
  EXPECT_EQ(from_text.document.entities.size(), 5u);
  // Both forms count the same during the read, not just in the document they produce.
  EXPECT_EQ(from_text.stats.reader_counts, from_binary.stats.reader_counts);
  ASSERT_EQ(from_binary.document.entities.size(), 5u);
  const auto* line = from_binary.document.entities[0]->get_if<Line>();
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->start, (Vector3{0.1, -2.5, 1e20}));
  // The -0.0 in code 31 keeps its sign in the binary form, where it is stored as a raw double.
  EXPECT_TRUE(std::signbit(line->end.z));
  // The unknown record keeps the canonical texts of the binary values, which here equal the text.
  const auto* thing = from_binary.document.entities[4]->get_if<UnknownEntity>();
  ASSERT_NE(thing, nullptr);
  // The binary 40 and 70 values are stored as their canonical texts, "1.5" and "7", matching the
  // text form.
  EXPECT_EQ(thing->raw_pairs, (std::vector<RawCodePair>{{40, "1.5"}, {70, "7"}, {1, "text"}}));
}

}  // namespace
}  // namespace draftkit::dxf
