/*
 * Tests for the OBJECTS section reader, driven through a small helper that wraps DXF text in an
 * XDataRecorder and SectionReader and then calls read_objects_section. One table test checks the
 * branch that object_branch picks for each name. The other tests read sections and check the
 * result: unknown, duplicate and stray records, the choice of root dictionary, viewports attached
 * to layouts, stopping on a stream error, and a whole drawing read through DxfReader.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "draftkit/document/cad_document.h"
#include "draftkit/io/dxf/reader/dxf_reader.h"
#include "draftkit/io/dxf/reader/dxf_text_test_support.h"
#include "draftkit/io/dxf/reader/objects/readers.h"

namespace draftkit::dxf {
namespace {

using test::dxf_text;

// Reads one OBJECTS section (the text starts after its name) into `document`; returns the
// record count and, in `next`, the value of the pair after the section ("<end>" at the end).
std::uint64_t read_section_into(CadDocument& document, std::string text,
                                std::string* next = nullptr) {
  // EXPECT rather than ASSERT, so a failed read still returns the count and lets the caller's
  // checks report too.
  XDataRecorder stream{DxfTextReader(std::move(text))};
  SectionReader reader(stream);
  const auto read = read_objects_section(reader, document);
  EXPECT_TRUE(read.has_value()) << read.error().message();
  if (next != nullptr) {
    // Reads the pair after the section to show where the loop stopped: for example, "EOF" after an
    // ENDSEC.
    auto pair = stream.read_pair();
    *next = pair && *pair ? std::string((*pair)->text()) : std::string("<end>");
  }
  return reader.record_count();
}

TEST(ObjectsDispatch, NamesTakeTheirBranchInTheOrderOfTheTests) {
  struct Case {
    std::string_view name;
    ObjectBranch branch;
  };
  // "BLOCKPROPERTIESTABLE" is Unknown because only "BLOCKPROPERTIESTABLEGRIP" is listed. "ENDSEC "
  // with a trailing space is Unknown because table look-ups need exact matches.
  const Case cases[] = {
      {"DICTIONARY", ObjectBranch::Table},
      {"dictionary", ObjectBranch::Unknown},
      {"ACSH_BOX_CLASS", ObjectBranch::Table},
      {"TABLECONTENT", ObjectBranch::Table},
      {"ACDB_TEXTOBJECTCONTEXTDATA_CLASS", ObjectBranch::Table},
      {"ACDB_FOOBAR_OBJECTCONTEXTDATA_CLASS", ObjectBranch::ContextData},
      {"OBJECTCONTEXTDATA", ObjectBranch::ContextData},
      {"acdb_foobar_objectcontextdata_class", ObjectBranch::Unknown},
      {"ACDBASSOCNETWORK", ObjectBranch::Associative},
      {"assocnetwork", ObjectBranch::Associative},
      {"PERSUBENTMGR", ObjectBranch::Associative},
      {"ACDBPERSSUBENTMANAGER", ObjectBranch::Associative},
      {"SUN", ObjectBranch::ClassObject},
      {"sun", ObjectBranch::Unknown},
      {"LsDefinition", ObjectBranch::DgnLineStyle},
      {"ACAD_PROXY_OBJECT", ObjectBranch::Proxy},
      {"acad_proxy_object", ObjectBranch::Unknown},
      {"acad_proxy_object_wrapper", ObjectBranch::Stub},
      {"BLOCKPROPERTIESTABLE", ObjectBranch::Unknown},
      {"LINE", ObjectBranch::Unknown},
      {"ENDSEC ", ObjectBranch::Unknown},
      {"EOF", ObjectBranch::Unknown},
      {"", ObjectBranch::Unknown},
  };
  for (const Case& c : cases) EXPECT_EQ(object_branch(c.name), c.branch) << '"' << c.name << '"';
}

TEST(ObjectsSection, UnknownNamesDuplicatesAndStrayPairs) {
  CadDocument document = CadDocument::create();
  ASSERT_FALSE(document.objects.empty());
  std::string next;
  // The records read are dictionary(A0), "ENDSEC "(A1), EOF(A2), FOOBAR(A3) and DICTIONARY(A4)
  // twice. The first ENDSEC ends the section and leaves the final EOF unread.
  const std::uint64_t records = read_section_into(
      document, dxf_text({{5, "FF"},  // a stray pair before the first record
                          {0, "dictionary"}, {5, "A0"},   {0, "ENDSEC "},    {5, "A1"},
                          {0, "EOF"},        {5, "A2"},   {0, "FOOBAR"},     {5, "A3"},
                          {330, "zz"},       {330, "1A"}, {330, "1B"},       {100, "AcDbFoo"},
                          {0, "DICTIONARY"}, {5, "A4"},   {0, "DICTIONARY"}, {5, "A4"},
                          {3, "K"},          {350, "1"},  {0, "ENDSEC"},     {0, "EOF"}}),
      &next);
  EXPECT_EQ(next, "EOF");
  // Six records give five objects. The count rises only when the map grows, so the second A4 adds
  // nothing.
  EXPECT_EQ(records, 5u);                  // the second A4 replaced the first and added nothing
  ASSERT_EQ(document.objects.size(), 5u);  // the default objects are gone
  EXPECT_FALSE(document.objects.contains(Handle{0xFF}));

  const auto unknown = [&](std::uint64_t handle) {
    return object_as<UnknownObject>(document.objects.at(Handle{handle}));
  };
  ASSERT_NE(unknown(0xA0), nullptr);
  EXPECT_EQ(unknown(0xA0)->name, "dictionary");
  EXPECT_FALSE(unknown(0xA0)->raw_pairs.has_value());
  EXPECT_EQ(unknown(0xA1)->name, "ENDSEC ");
  EXPECT_EQ(unknown(0xA2)->name, "EOF");
  const UnknownObject* foobar = unknown(0xA3);
  // "zz" fails to parse but is used up by the owner search. "1A" then becomes the owner, and "1B"
  // stays raw.
  EXPECT_EQ(foobar->owner, Handle{0x1A});
  ASSERT_TRUE(foobar->raw_pairs.has_value());
  EXPECT_EQ(*foobar->raw_pairs, (RawPairs{{330, "1B"}, {100, "AcDbFoo"}}));
  const Dictionary* later = object_as<Dictionary>(document.objects.at(Handle{0xA4}));
  ASSERT_NE(later, nullptr);
  EXPECT_EQ(later->entries.size(), 1u);

  std::vector<std::string> messages;
  for (const Notification& n : document.notifications.notifications()) {
    if (n.kind == NotificationType::NotSupported) messages.push_back(n.message);
  }
  // One notice per unknown record, in reading order. The listed DICTIONARY records raise none.
  EXPECT_EQ(messages, (std::vector<std::string>{"Object not supported, read as Unknown: dictionary",
                                                "Object not supported, read as Unknown: ENDSEC ",
                                                "Object not supported, read as Unknown: EOF",
                                                "Object not supported, read as Unknown: FOOBAR"}));
}

TEST(ObjectsSection, RootDictionaryIsChosenAmongOwnerlessOnesAlsoAtTheEndOfTheInput) {
  const std::string three_entries =
      dxf_text({{3, "a"}, {350, "1"}, {3, "b"}, {350, "2"}, {3, "c"}, {350, "3"}});
  // Dictionaries C and 1F are owner-less with three entries each. Dictionary 20 is owned by 1F and
  // gets a fourth entry from the trailing {3, "d"} pair.
  const std::string text = dxf_text({{0, "DICTIONARY"}, {5, "C"}}) + three_entries +
                           dxf_text({{0, "DICTIONARY"}, {5, "1F"}}) + three_entries +
                           dxf_text({{0, "DICTIONARY"}, {5, "20"}, {330, "1F"}}) + three_entries +
                           dxf_text({{3, "d"}, {350, "4"}});
  struct Case {
    const char* what;
    std::uint64_t named_before;
    std::uint64_t named_after;
  };
  const Case cases[] = {
      {"names none: the larger handle among equal counts", 0x5, 0x1F},
      {"names an owned dictionary", 0x20, 0x1F},
      {"names an owner-less dictionary", 0xC, 0xC},
  };
  for (const Case& c : cases) {
    CadDocument document = CadDocument::create();
    document.header.NAMED_OBJECTS_DICTIONARY_HANDLE = Handle{c.named_before};
    read_section_into(document, text);  // no ENDSEC: the input ends the section
    EXPECT_EQ(document.header.NAMED_OBJECTS_DICTIONARY_HANDLE, Handle{c.named_after}) << c.what;
  }

  CadDocument without = CadDocument::create();
  without.header.NAMED_OBJECTS_DICTIONARY_HANDLE = Handle{0x5};
  // The only dictionary has an owner, so there is no candidate and the header keeps 0x5 even
  // though 0x5 names nothing.
  read_section_into(without, dxf_text({{0, "DICTIONARY"}, {5, "9"}, {330, "C"}}));
  EXPECT_EQ(without.header.NAMED_OBJECTS_DICTIONARY_HANDLE, Handle{0x5});
}

TEST(ObjectsSection, LayoutsTakeTheViewportsOfTheirBlockRecord) {
  CadDocument document = CadDocument::create();
  const auto add = [&document](EntityType entity, std::uint64_t handle) {
    entity.common_mut().handle = Handle{handle};
    document.insert_entity(std::move(entity));
  };
  add(EntityType(Viewport{}), 0x300);
  add(EntityType(Line{}), 0x301);
  add(EntityType(Viewport{}), 0x302);
  BlockRecord* paper = document.block_records.get_mut("*Paper_Space");
  ASSERT_NE(paper, nullptr);
  // 0x301 is a line and 0x999 has no entity, so only 0x300 and 0x302 become viewports, kept in
  // this order.
  paper->entities = {Handle{0x300}, Handle{0x301}, Handle{0x999}, Handle{0x302}};

  Layout on_paper;
  on_paper.handle = Handle{0x400};
  on_paper.block_record = paper->handle;
  on_paper.viewports = {Handle{0x1}};
  Layout elsewhere;
  elsewhere.handle = Handle{0x401};
  // 0x777 is not a block record, so this layout keeps its own {0x2}.
  elsewhere.block_record = Handle{0x777};
  elsewhere.viewports = {Handle{0x2}};
  document.objects.clear();
  document.objects.insert_or_assign(on_paper.handle, ObjectType(Box<Layout>(on_paper)));
  document.objects.insert_or_assign(elsewhere.handle, ObjectType(Box<Layout>(elsewhere)));

  attach_layout_viewports(document);
  EXPECT_EQ(object_as<Layout>(document.objects.at(Handle{0x400}))->viewports,
            (std::vector<Handle>{Handle{0x300}, Handle{0x302}}));
  EXPECT_EQ(object_as<Layout>(document.objects.at(Handle{0x401}))->viewports,
            std::vector<Handle>{Handle{0x2}});
}

TEST(ObjectsSection, StreamErrorEndsTheSectionAndKeepsWhatWasStored) {
  CadDocument document = CadDocument::create();
  XDataRecorder stream{
      DxfTextReader(dxf_text({{0, "DICTIONARY"}, {5, "A"}, {0, "DICTIONARY"}}) + "5\n")};
  SectionReader reader(stream);
  EXPECT_FALSE(read_objects_section(reader, document).has_value());
  EXPECT_TRUE(document.objects.contains(Handle{0xA}));
}

TEST(ObjectsSection, DrawingWithUnknownObjectsReadsItsLine) {
  // A full drawing in which the OBJECTS section holds unknown names. It checks that the line
  // entity, FOOBAR's owner and the "EOF"-named record all survive a read through DxfReader.
  const std::string text =
      dxf_text({{0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"},       {5, "50"},  {8, "0"},
                {10, "0"},      {20, "0"},       {11, "1"},         {21, "1"},  {0, "ENDSEC"},
                {0, "SECTION"}, {2, "OBJECTS"},  {0, "dictionary"}, {5, "A0"},  {0, "FOOBAR"},
                {5, "A1"},      {330, "zz"},     {330, "1A"},       {0, "EOF"}, {5, "A2"},
                {0, "ENDSEC"},  {0, "EOF"}});
  auto stream = open_dxf_stream(text);
  ASSERT_TRUE(stream.has_value());
  auto document = DxfReader(std::move(*stream)).read();
  ASSERT_TRUE(document.has_value()) << document.error().message();
  EXPECT_NE(document->entity(Handle{0x50}), nullptr);
  const UnknownObject* foobar = object_as<UnknownObject>(document->objects.at(Handle{0xA1}));
  ASSERT_NE(foobar, nullptr);
  EXPECT_EQ(foobar->owner, Handle{0x1A});
  EXPECT_TRUE(document->objects.contains(Handle{0xA2}));
}

}  // namespace
}  // namespace draftkit::dxf
