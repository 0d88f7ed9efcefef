/*
 * These tests check the reading of extended entities through the section dispatcher and the whole
 * DXF reader, and through read_extended_entity directly for name matching and stream errors. They
 * also pin the field rules of each simple kind, section objects, arc-aligned texts and position
 * markers. Most cases build DXF text from code/value pairs with dxf_text, read one record with
 * read_extended and take the expected payload alternative with extended_payload. The inputs
 * include unparsable values, out-of-range integers and repeated groups, to fix the fallbacks, the
 * range cuts and which repeated value survives.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "draftkit/document/cad_document.h"
#include "draftkit/io/dxf/reader/dxf_reader.h"
#include "draftkit/io/dxf/reader/entities/extended_test_support.h"

namespace draftkit::dxf {
namespace {

using test::dxf_text;
using test::extended_payload;
using test::read_extended;

TEST(ExtendedDispatch, EveryNameReadsAsItsKind) {
  struct Case {
    std::string_view name;
    std::size_t payload;
  };
  // These numbers are alternative indices of the payload variant compared with payload.index().
  // Reordering the variant's alternatives means updating them here.
  constexpr std::size_t kCamera = 0, kSection = 1, kCloud = 2, kRText = 3, kMarker = 4, kModel = 5,
                        kArcText = 6, kCloudEx = 7, kPrint = 8, kOle = 9, kProxy = 10, kFormat = 11,
                        kControl = 12, kDynamic = 13;
  // There are 36 names: every table row plus the mixed-case "Format".
  const std::array<Case, 36> cases{{
      {"LOAD", kControl}, {"JUMP", kControl}, {"RTEXT", kRText}, {"CAMERA", kCamera},
      {"FORMAT", kFormat}, {"Format", kFormat}, {"REPEAT", kControl}, {"ENDREP", kControl},
      {"OLEFRAME", kOle}, {"POINTCLOUD", kCloud}, {"POINTCLOUDEX", kCloudEx}, {"XYGRIPENTITY", kDynamic},
      {"SECTIONOBJECT", kSection}, {"ARCALIGNEDTEXT", kArcText}, {"POSITIONMARKER", kMarker},
      {"ACDBPOINTCLOUD", kCloud}, {"FLIPGRIPENTITY", kDynamic}, {"NAVISWORKSMODEL", kModel},
      {"POLARGRIPENTITY", kDynamic}, {"ACDBPOINTCLOUDEX", kCloudEx}, {"LINEARGRIPENTITY", kDynamic},
      {"GEOPOSITIONMARKER", kMarker}, {"ACAD_PROXY_ENTITY", kProxy}, {"LAYOUTPRINTCONFIG", kPrint},
      {"XYPARAMETERENTITY", kDynamic}, {"COORDINATION_MODEL", kModel}, {"ROTATIONGRIPENTITY", kDynamic},
      {"FLIPPARAMETERENTITY", kDynamic}, {"POINTPARAMETERENTITY", kDynamic},
      {"VISIBILITYGRIPENTITY", kDynamic}, {"LINEARPARAMETERENTITY", kDynamic},
      {"ROTATIONPARAMETERENTITY", kDynamic}, {"ALIGNMENTPARAMETERENTITY", kDynamic},
      {"BASEPOINTPARAMETERENTITY", kDynamic}, {"VISIBILITYPARAMETERENTITY", kDynamic},
      {"BLOCKANGULARCONSTRAINTPARAMETERENTITY", kDynamic},
  }};
  for (const Case& c : cases) {
    // The input is a layer pair followed by the next record. The reader must apply the layer and
    // stop at the (0, LINE) pair without consuming it.
    XDataRecorder stream{DxfTextReader(dxf_text({{8, "L"}, {0, "LINE"}}))};
    SectionReader reader(stream);
    auto dispatched = reader.dispatch_entity(c.name, EntityScope::Block);
    ASSERT_TRUE(dispatched) << c.name;
    ASSERT_TRUE(dispatched->known) << c.name;
    ASSERT_TRUE(dispatched->entity) << c.name;
    const auto* entity = dispatched->entity->get_if<ExtendedEntity>();
    ASSERT_NE(entity, nullptr) << c.name;
    EXPECT_EQ(entity->payload.index(), c.payload) << c.name;
    EXPECT_EQ(entity->common.layer, "L") << c.name;
    // The next pair read must be the LINE name, which shows that the code-0 pair that ended the
    // record was given back.
    auto next = stream.read_pair();
    ASSERT_TRUE(next && *next);
    EXPECT_EQ((*next)->text(), "LINE") << c.name;
  }
  // This checks separately that a grip's dynamic-block kind follows its record name.
  const auto grip = extended_payload<DynamicBlockData>(read_extended("FLIPGRIPENTITY", ""));
  EXPECT_EQ(grip.kind(), DynamicBlockKind::FlipGripEntity);
}

// Through the whole reader: the ENTITIES and BLOCKS sections keep these records as extended
// entities, without the notification of an unknown record.
TEST(ExtendedDispatch, SectionsKeepExtendedEntities) {
  // Four extended records are placed here, one inside block B and three in ENTITIES, including the
  // mixed-case Format and a proxy with no groups. The count of 4 below expects all of them in the
  // document's entities.
  const std::string text = dxf_text({{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {2, "B"}, {0, "RTEXT"},
                                     {1, "in block"}, {0, "ENDBLK"}, {0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"},
                                     {0, "CAMERA"}, {8, "L"}, {0, "Format"}, {1, "f"}, {0, "ACAD_PROXY_ENTITY"},
                                     {0, "ENDSEC"}, {0, "EOF"}});
  auto document = DxfReader(XDataRecorder(DxfTextReader(text))).read();
  ASSERT_TRUE(document) << document.error().message();
  std::size_t extended = 0;
  for (const SharedEntity& entity : document->entities) {
    EXPECT_EQ(entity->get_if<UnknownEntity>(), nullptr);
    if (entity->get_if<ExtendedEntity>() != nullptr) ++extended;
  }
  EXPECT_EQ(extended, 4u);
  // An extended record must not produce the not-supported notification raised for unknown records.
  for (const Notification& n : document->notifications) EXPECT_NE(n.kind, NotificationType::NotSupported) << n.message;
}

TEST(ExtendedDispatch, NamesAreUpperCasedAndOthersAreNotHandled) {
  EXPECT_TRUE(std::holds_alternative<ProgramControlPayload>(read_extended("rePeat", "").payload));
  // Names outside the table, including the empty name and names extending a listed one, must give
  // an empty success.
  for (std::string_view name : {"LINE", "", "REPEATX", "WALL", "ACAD_PROXY_ENTITY_WRAPPER", "OLE2FRAME"}) {
    XDataRecorder stream{DxfTextReader(dxf_text({{1, "kept"}}))};
    SectionReader reader(stream);
    auto read = read_extended_entity(reader, name);
    ASSERT_TRUE(read) << name;
    EXPECT_FALSE(*read) << name;
    // The record is left to the caller, unread.
    auto next = stream.read_pair();
    ASSERT_TRUE(next && *next);
    EXPECT_EQ((*next)->text(), "kept");
  }
}

TEST(ExtendedDispatch, StreamErrorsEndTheRead) {
  for (std::string_view name : {"REPEAT", "SECTIONOBJECT", "POINTCLOUDEX", "ACAD_PROXY_ENTITY",
                                "BLOCKANGULARCONSTRAINTPARAMETERENTITY", "FORMAT"}) {
    // The second pair's code line is not a number, so the stream fails and each reader must return
    // the error rather than an entity.
    XDataRecorder stream{DxfTextReader(std::string("8\nL\nnot-a-code\nvalue\n"))};
    SectionReader reader(stream);
    EXPECT_FALSE(read_extended_entity(reader, name)) << name;
  }
}

TEST(ExtendedSimpleKinds, ProgramControlRecords) {
  const auto record = [](std::string_view name, std::string text) {
    return extended_payload<ProgramControlPayload>(read_extended(name, std::move(text))).record;
  };
  // 70000 wraps through the 16-bit count to 4464 (70000 - 65536). JUMP keeps 70000, and -5 is cut
  // to 0.
  EXPECT_EQ(std::get<ProgramControlPayload::Repeat>(record("REPEAT", dxf_text({{90, "70000"}}))).count, 4464);
  EXPECT_EQ(std::get<ProgramControlPayload::Jump>(record("JUMP", dxf_text({{90, "-5"}}))).target, 0);
  EXPECT_EQ(std::get<ProgramControlPayload::Jump>(record("JUMP", dxf_text({{90, "70000"}}))).target, 70000);
  // For a repeated 1 group, the last one wins.
  EXPECT_EQ(std::get<ProgramControlPayload::Load>(record("LOAD", dxf_text({{1, "first"}, {1, "second"}}))).text,
            "second");
  const auto end = std::get<ProgramControlPayload::EndRepeat>(
      record("ENDREP", dxf_text({{70, "3"}, {71, "40000"}, {40, "1.5"}, {41, "x"}, {90, "9"}})));
  EXPECT_EQ(end.first, 3);
  EXPECT_EQ(end.second, 0);  // out of the 16-bit range
  EXPECT_EQ(end.first_real, 1.5);
  EXPECT_EQ(end.second_real, 0.0);
}

TEST(ExtendedSimpleKinds, RemoteTextCameraAndPrintConfig) {
  const auto rtext = extended_payload<RemoteTextPayload>(read_extended(
      "RTEXT", dxf_text({{1, "r"}, {7, "S"}, {10, "1"}, {20, "2"}, {210, "0"}, {220, "1"}, {50, "90"},
                         {40, "2.5"}, {70, "5"}, {100, "AcDbRText"}})));
  EXPECT_EQ(rtext.text, "r");
  EXPECT_EQ(rtext.style_name, "S");
  EXPECT_EQ(rtext.insertion_point, (Vector3{1, 2, 0}));
  EXPECT_EQ(rtext.normal, (Vector3{0, 1, 0}));
  EXPECT_EQ(rtext.rotation, 90.0);
  EXPECT_EQ(rtext.height, 2.5);
  EXPECT_EQ(rtext.flags, 5);

  // The second 340 wins. The 330 owner and the 100 marker go to the common codes.
  const auto camera = read_extended("CAMERA", dxf_text({{340, "1A"}, {340, "2B"}, {330, "3C"}, {100, "X"}}));
  EXPECT_EQ(extended_payload<CameraPayload>(camera).view_handle, Handle{0x2B});
  EXPECT_EQ(camera.common.owner_handle, Handle{0x3C});

  const auto print =
      extended_payload<LayoutPrintConfigPayload>(read_extended("LAYOUTPRINTCONFIG", dxf_text({{93, "4"}, {93, "7"}})));
  EXPECT_EQ(print.first_value, 7);
  EXPECT_EQ(print.raw_version, kNoRawVersionByte);
}

TEST(ExtendedSimpleKinds, FormatListsEveryPairAndAppliesTheCommonOnes) {
  const ExtendedEntity format =
      read_extended("Format", dxf_text({{100, "AcDbEntity"}, {8, "L1"}, {62, "3"}, {1, "text"}}));
  const auto& payload = extended_payload<FormatPayload>(format);
  EXPECT_EQ(payload.pairs, (std::vector<RawCodePair>{{100, "AcDbEntity"}, {8, "L1"}, {62, "3"}, {1, "text"}}));
  EXPECT_EQ(payload.raw_version, kNoRawVersionByte);
  EXPECT_EQ(format.common.layer, "L1");
  EXPECT_EQ(format.common.color, Color::index(3));
}

TEST(ExtendedSimpleKinds, CoordinationModelMatrixAndScale) {
  test::Pairs seventeen;
  // There are 18 real groups: 16 fill the matrix, the 17th is the scale and the 18th is dropped.
  for (int i = 1; i <= 18; ++i) seventeen.emplace_back(40, std::to_string(i));
  seventeen.emplace_back(70, "2");
  seventeen.emplace_back(340, "FF");
  const auto full = extended_payload<CoordinationModelPayload>(read_extended("NAVISWORKSMODEL", dxf_text(seventeen)));
  for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(full.transform[i], static_cast<double>(i + 1));
  EXPECT_EQ(full.scale, 17.0);
  EXPECT_EQ(full.flags, 2);
  EXPECT_EQ(full.definition_handle, Handle{0xFF});

  const auto short_list = extended_payload<CoordinationModelPayload>(
      read_extended("COORDINATION_MODEL", dxf_text({{40, "4"}, {40, "x"}, {40, "6"}})));
  const std::array<double, 16> expected{4, 0, 6};
  EXPECT_EQ(short_list.transform, expected);
  EXPECT_EQ(short_list.scale, 1.0);
}

TEST(ExtendedSimpleKinds, OleFrameWithoutCompoundFileKeepsItsBytes) {
  const auto ole = extended_payload<OleFramePayload>(read_extended(
      "OLEFRAME", dxf_text({{70, "1"}, {71, "2"}, {90, "4"}, {310, "0A0b"}, {311, "ZZ0c"}, {100, "AcDbOleFrame"}})));
  EXPECT_EQ(ole.flags, 1);
  EXPECT_EQ(ole.mode, 2);
  std::vector<std::uint8_t> kept;
  for (const BinaryRecord& r : ole.data.leading) kept.insert(kept.end(), r.bytes.begin(), r.bytes.end());
  for (const BinaryRecord& r : ole.data.trailing) kept.insert(kept.end(), r.bytes.begin(), r.bytes.end());
  EXPECT_EQ(kept, (std::vector<std::uint8_t>{0x0A, 0x0B, 0x0C}));
  EXPECT_FALSE(ole.data.root);
}

TEST(ExtendedSimpleKinds, GripEntitiesKeepOnlyCommonData) {
  const ExtendedEntity grip =
      read_extended("XYGRIPENTITY", dxf_text({{1010, "5"}, {1020, "6"}, {8, "G"}, {100, "AcDbBlockGrip"}}));
  EXPECT_EQ(extended_payload<DynamicBlockData>(grip).kind(), DynamicBlockKind::XyGripEntity);
  EXPECT_EQ(grip.common.layer, "G");
}

TEST(SectionObjectReader, SubclassGroupsAndVertices) {
  // The 1, 40 and 90 groups before the AcDbSection marker do not set section fields, so the name
  // comes from the later 1 and the heights and state stay at 0.
  const ExtendedEntity early = read_extended(
      "SECTIONOBJECT", dxf_text({{1, "early"}, {40, "9"}, {90, "3"}, {11, "1"}, {21, "2"}, {31, "3"},
                                 {100, "AcDbSection"}, {1, "name"}, {10, "0"}, {20, "1"}, {41, "-2"},
                                 {62, "-5"}, {70, "50"}, {91, "6"}, {360, "AB"}, {12, "7"}, {22, "8"},
                                 {0, "LINE"}}));
  const auto& section = extended_payload<SectionObjectPayload>(early);
  EXPECT_EQ(section.name, "name");
  EXPECT_EQ(section.top_height, 0.0);
  EXPECT_EQ(section.bottom_height, -2.0);
  EXPECT_EQ(section.state, 0);
  EXPECT_EQ(section.flags, 6);
  EXPECT_EQ(section.vertical_direction, (Vector3{0, 1, 0}));
  EXPECT_EQ(section.indicator_color, Color::index(5));
  EXPECT_EQ(section.indicator_transparency, 50);
  EXPECT_EQ(section.geometry_settings_handle, Handle{0xAB});
  EXPECT_EQ(section.vertices, (std::vector<Vector3>{{1, 2, 3}}));
  // The pending back-line vertex is closed by the next record's 0 pair.
  EXPECT_EQ(section.back_line_vertices, (std::vector<Vector3>{{7, 8, 0}}));

  const auto vertices = [](test::Pairs pairs) {
    return extended_payload<SectionObjectPayload>(read_extended("SECTIONOBJECT", dxf_text(pairs))).vertices;
  };
  // The second 11 closes (1, 2, 0), and then 31 closes (3, 4, 5).
  EXPECT_EQ(vertices({{11, "1"}, {21, "2"}, {11, "3"}, {21, "4"}, {31, "5"}}),
            (std::vector<Vector3>{{1, 2, 0}, {3, 4, 5}}));
  // Each 31 pushes (0, 0, 0) because X and Y are not both set at that point.
  EXPECT_EQ(vertices({{31, "5"}, {11, "1"}, {31, "2"}}), (std::vector<Vector3>{{0, 0, 0}, {0, 0, 0}}));
  // Without a following record the pending vertex is not closed.
  EXPECT_EQ(vertices({{11, "1"}, {21, "2"}}), std::vector<Vector3>{});
  // The (0, EOF) pair ends the record at a code-0 pair, so the open vertex (1, 2, 0) is kept.
  EXPECT_EQ(vertices({{11, "1"}, {21, "2"}, {0, "EOF"}}), (std::vector<Vector3>{{1, 2, 0}}));

  const auto colour = [](std::string_view value) {
    return extended_payload<SectionObjectPayload>(
               read_extended("SECTIONOBJECT", dxf_text({{100, "AcDbSection"}, {62, "1"}, {62, value}})))
        .indicator_color;
  };
  // An unparsable second 62 replaces the earlier 1 with by-layer.
  EXPECT_EQ(colour("x"), Color::by_layer());
  EXPECT_EQ(colour("0"), Color::by_block());
  EXPECT_EQ(colour("300"), Color::index(7));
}

TEST(ArcAlignedTextReader, AnglesFlagsAndColour) {
  const auto arc = extended_payload<ArcAlignedTextPayload>(read_extended(
      "ARCALIGNEDTEXT",
      dxf_text({{1, "t"}, {2, "f"}, {3, "b"}, {7, "s"}, {10, "1"}, {20, "2"}, {30, "3"}, {40, "5"}, {41, "x"},
                {42, "1.5"}, {50, "90"}, {51, "abc"}, {70, "70000"}, {71, "2"}, {74, "1"}, {75, "0"}, {76, "40000"},
                {79, "1"}, {90, "4294967295"}, {280, "1"}, {330, "C"}, {210, "1"}, {220, "0"}})));
  EXPECT_EQ(arc.text, "t");
  EXPECT_EQ(arc.font_name, "f");
  EXPECT_EQ(arc.big_font_name, "b");
  EXPECT_EQ(arc.style_name, "s");
  EXPECT_EQ(arc.center, (Vector3{1, 2, 3}));
  EXPECT_EQ(arc.radius, 5.0);
  EXPECT_EQ(arc.width_factor, 1.0);
  EXPECT_EQ(arc.text_height, 1.5);
  EXPECT_EQ(arc.start_angle, 1.5707963267948966);
  EXPECT_EQ(arc.end_angle, 0.0);
  EXPECT_TRUE(arc.reversed_character_order);
  EXPECT_EQ(arc.direction, 2);
  EXPECT_TRUE(arc.bold);
  EXPECT_FALSE(arc.italic);
  EXPECT_FALSE(arc.underline);  // out of the 16-bit range
  EXPECT_TRUE(arc.flag);
  EXPECT_TRUE(arc.wizard_flag);
  EXPECT_EQ(arc.color, 0xFFFFFFFFu);
  EXPECT_EQ(arc.arc_handle, Handle{0xC});
  EXPECT_EQ(arc.normal, (Vector3{1, 0, 0}));
  // 4294967296 is outside 32 bits, so the colour falls back to 0.
  EXPECT_EQ(extended_payload<ArcAlignedTextPayload>(read_extended("ARCALIGNEDTEXT", dxf_text({{90, "4294967296"}}))).color,
            0u);
}

TEST(GeoPositionMarkerReader, RadiusGapFlagsAndEmbeddedText) {
  const auto marker = extended_payload<GeoPositionMarkerPayload>(read_extended(
      "GEOPOSITIONMARKER",
      dxf_text({{100, "AcDbGeoPositionMarker"}, {90, "2"}, {10, "4"}, {20, "5"}, {30, "6"}, {40, "5"}, {40, "2"},
                {40, "3"}, {1, "notes"}, {7, "style"}, {280, "3"}, {290, "1"}, {290, "0"}, {290, "1"}})));
  EXPECT_EQ(marker.type, 2);
  EXPECT_EQ(marker.position, (Vector3{4, 5, 6}));
  EXPECT_EQ(marker.radius, 5.0);
  EXPECT_EQ(marker.landing_gap, 3.0);
  EXPECT_EQ(marker.notes, "notes");
  EXPECT_EQ(marker.text_alignment, 3);
  EXPECT_TRUE(marker.first_flag);
  EXPECT_TRUE(marker.second_flag);
  EXPECT_FALSE(marker.mtext);

  const auto embedded = [](test::Pairs text_pairs) {
    test::Pairs pairs{{100, "AcDbGeoPositionMarker"}, {10, "4"}, {20, "5"}, {100, "AcDbMTextObjectEmbedded"}};
    pairs.insert(pairs.end(), text_pairs.begin(), text_pairs.end());
    return extended_payload<GeoPositionMarkerPayload>(read_extended("POSITIONMARKER", dxf_text(pairs)));
  };
  // The text has no point of its own, so its insertion point is the marker position (4, 5, 0).
  const auto at_marker = embedded({{1, "hello"}, {7, "S2"}, {40, "2.5"}, {41, "8"}, {230, "-1"}});
  ASSERT_TRUE(at_marker.mtext);
  EXPECT_EQ((*at_marker.mtext)->value, "hello");
  EXPECT_EQ((*at_marker.mtext)->style, "S2");
  EXPECT_EQ((*at_marker.mtext)->insertion_point, (Vector3{4, 5, 0}));
  EXPECT_EQ((*at_marker.mtext)->height, 2.5);
  EXPECT_EQ((*at_marker.mtext)->rectangle_width, 8.0);
  EXPECT_EQ((*at_marker.mtext)->normal, Vector3::unit_z());  // a lone Z is dropped
  EXPECT_EQ((*at_marker.mtext)->line_spacing_factor, 1.0);
  // The text's own 10/20/30 replace the marker position. With no 7 group the style keeps the MText
  // default checked here.
  const auto own_place = embedded({{10, "7"}, {20, "8"}, {30, "9"}});
  ASSERT_TRUE(own_place.mtext);
  EXPECT_EQ((*own_place.mtext)->insertion_point, (Vector3{7, 8, 9}));
  EXPECT_EQ((*own_place.mtext)->style, "Standard");
}

}  // namespace
}  // namespace draftkit::dxf
