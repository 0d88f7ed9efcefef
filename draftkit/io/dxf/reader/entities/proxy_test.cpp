/*
 * Tests the extended-entity readers for point clouds, the angular constraint parameter and proxy
 * entities. Each test turns code/value pairs into DXF text with dxf_text, reads one entity with
 * read_extended, and takes its typed payload with extended_payload. Local helpers build a
 * registered-class byte payload, render bytes as hex text, and join a payload's record bytes so
 * the results can be compared.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draftkit/io/dxf/reader/entities/extended_test_support.h"

namespace draftkit::dxf {
namespace {

using test::dxf_text;
using test::extended_payload;
using test::read_extended;
using ProxyTestBytes = std::vector<std::uint8_t>;

// The code 1 before the AcDbPointCloud marker leaves saved_file_name empty, while 11/21 still give
// extents_min; 10/20 after the marker give the origin. A count above 32 bits is kept whole, and an
// unparsable 43 leaves its threshold at 0.
TEST(PointCloudReader, SubclassGroupsFrameAndLists) {
  const auto cloud = extended_payload<PointCloudPayload>(read_extended(
      "POINTCLOUD", dxf_text({{1, "too early"}, {10, "9"}, {20, "9"}, {11, "1"}, {21, "2"}, {100, "AcDbPointCloud"},
                              {2, "a"}, {2, "b"}, {2, "c"}, {3, "ucs"}, {10, "4"}, {20, "5"}, {70, "2"}, {71, "3"},
                              {92, "5000000000"}, {40, "0.5"}, {43, "x"}, {290, "1"}, {330, "1F"}, {360, "2F"},
                              {90, "7"}})));
  EXPECT_EQ(cloud.saved_file_name, "");
  EXPECT_EQ(cloud.source_file_names, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(cloud.ucs_name, "ucs");
  EXPECT_EQ(cloud.origin, (Vector3{4, 5, 0}));
  EXPECT_EQ(cloud.extents_min, (Vector3{1, 2, 0}));
  EXPECT_EQ(cloud.class_version, 2);
  EXPECT_EQ(cloud.intensity_scheme, 3);
  EXPECT_EQ(cloud.point_count, 5000000000);
  EXPECT_EQ(cloud.intensity_min, 0.5);
  EXPECT_EQ(cloud.intensity_high_threshold, 0.0);
  EXPECT_TRUE(cloud.show_intensity);
  EXPECT_FALSE(cloud.show_clipping);
  EXPECT_EQ(cloud.reactor_handle, Handle{0x1F});
  EXPECT_EQ(cloud.definition_handle, Handle{0x2F});
  EXPECT_EQ(cloud.ucs_x_axis, Vector3::unit_x());
  EXPECT_EQ(cloud.ucs_y_axis, Vector3::unit_y());
  EXPECT_EQ(cloud.ucs_z_axis, Vector3::unit_z());
  EXPECT_TRUE(cloud.clips.empty());

  const auto tilted = extended_payload<PointCloudPayload>(
      read_extended("ACDBPOINTCLOUD", dxf_text({{211, "0"}, {221, "0"}, {231, "1"}, {1, "name"}})));
  EXPECT_EQ(tilted.ucs_y_axis, Vector3::unit_z());
  EXPECT_EQ(tilted.saved_file_name, "");
}

// Code 280 opens a crop element; 13/23/33 pairs after it give its reference point, then its listed
// vertices or, for type 2, its vectors from the 213 codes.
TEST(PointCloudExReader, TextsValuesAndCropElements) {
  const ExtendedEntity read = read_extended(
      "POINTCLOUDEX",
      dxf_text({{100, "AcDbPointCloudEx"}, {93, "2"},  {1, "first"},  {1, "crop a"}, {1, "crop b"}, {1, "t1"},
                {1, "t2"},   {1, "t3"},  {1, "t4"},    {93, "3"},     {93, "7"},     {93, "8"},      {10, "1"},
                {20, "2"},   {12, "3"},  {22, "4"},    {32, "5"},     {212, "0"},    {222, "1"},     {232, "0"},
                {40, "1.5"}, {72, "9"},  {91, "11"},   {295, "1"},    {330, "A"},    {360, "B"},
                // A crop element with two announced points.
                {280, "1"},  {13, "9"},  {23, "9"},    {93, "2"},     {13, "1"},     {23, "1"},      {33, "1"},
                {13, "2"},   {23, "2"},  {33, "2"},
                // Without an open element these go to the common codes.
                {13, "7"},   {213, "7"},
                // A second element: its reference point and two vectors, closed by the next record.
                {280, "2"},  {13, "5"},  {23, "6"},    {33, "7"},     {213, "0"},    {223, "0"},     {233, "1"},
                {213, "0"},  {223, "-1"}, {0, "LINE"}}));
  const auto& cloud = extended_payload<PointCloudExPayload>(read);
  EXPECT_EQ(cloud.name, "first");
  EXPECT_EQ(cloud.crop_names, (std::vector<std::string>{"crop a", "crop b"}));
  EXPECT_EQ(cloud.texts, (std::array<std::string, 3>{"t1", "t2", "t3"}));
  EXPECT_EQ(cloud.values, (std::vector<std::int32_t>{7, 8}));
  EXPECT_EQ(cloud.extents_min, (Vector3{1, 2, 0}));
  EXPECT_EQ(cloud.origin, (Vector3{3, 4, 5}));
  EXPECT_EQ(cloud.orientation, (std::array<double, 9>{1, 0, 0, 0, 1, 0, 0, 1, 0}));
  EXPECT_EQ(cloud.reals[0], 1.5);
  EXPECT_EQ(cloud.shorts[2], 9);
  EXPECT_EQ(cloud.integers[1], 11);
  EXPECT_TRUE(cloud.flags[5]);
  EXPECT_EQ(cloud.reactor_handle, Handle{0xA});
  EXPECT_EQ(cloud.definition_handle, Handle{0xB});
  ASSERT_EQ(cloud.crops.size(), 2u);
  EXPECT_EQ(cloud.crops[0].type, 1);
  EXPECT_EQ(cloud.crops[0].reference_point, (Vector3{9, 9, 0}));
  EXPECT_EQ(cloud.crops[0].vertices, (std::vector<Vector3>{{1, 1, 1}, {2, 2, 2}}));
  EXPECT_EQ(cloud.crops[1].type, 2);
  EXPECT_EQ(cloud.crops[1].reference_point, (Vector3{5, 6, 7}));
  EXPECT_EQ(cloud.crops[1].first_vector, (Vector3{0, 0, 1}));
  EXPECT_EQ(cloud.crops[1].second_vector, (Vector3{0, -1, 0}));
  EXPECT_TRUE(cloud.crops[1].vertices.empty());
}

TEST(PointCloudExReader, CountsOnlyWhatArrives) {
  // A huge announced count reserves nothing; a 93 of 0 closes an element; the end of the input
  // leaves the open element out; 330 outside the cloud subclasses is the owner.
  const ExtendedEntity read = read_extended(
      "POINTCLOUDEX", dxf_text({{93, "2147483647"}, {93, "1"}, {330, "C"}, {280, "3"}, {93, "0"}, {280, "4"},
                                {93, "2147483647"}, {13, "1"}, {23, "1"}, {33, "1"}, {93, "5"}}));
  const auto& cloud = extended_payload<PointCloudExPayload>(read);
  EXPECT_EQ(cloud.values, (std::vector<std::int32_t>{1}));
  // The 330 before any cloud subclass becomes the owner, so the reactor handle stays empty.
  EXPECT_EQ(read.common.owner_handle, Handle{0xC});
  EXPECT_EQ(cloud.reactor_handle, Handle{});
  ASSERT_EQ(cloud.crops.size(), 1u);
  EXPECT_EQ(cloud.crops[0].type, 3);
}

// The first 90 comes before any subclass and is not the node id. A fifth 91 and the 302 before its
// connection are dropped. The trailing 8 is not taken by the last subclass, so it still sets the
// layer.
TEST(AngularConstraintParameterReader, LayeredSubclasses) {
  const ExtendedEntity read = read_extended(
      "BLOCKANGULARCONSTRAINTPARAMETERENTITY",
      dxf_text({{90, "3"},       {100, "AcDbEvalExpr"}, {90, "4"},       {98, "5"},         {99, "6"},
                {70, "90"},      {90, "7"},             {100, "AcDbBlockElement"},          {300, "angle"},
                {98, "8"},       {1071, "9"},           {100, "AcDbBlockParameter"},        {280, "1"},
                {100, "AcDbBlock2PtParameter"},         {1010, "1"},     {1020, "2"},       {1011, "3"},
                {1021, "4"},     {91, "1"},             {91, "2"},       {91, "3"},         {91, "4"},
                {91, "5"},       {302, "lost"},         {93, "4"},       {302, "named"},    {177, "2"},
                {100, "AcDbBlockConstraintParameter"},  {330, "1C"},
                {100, "AcDbBlockAngularConstraintParameterEntity"},      {1011, "5"},       {1021, "6"},
                {1012, "7"},     {1022, "8"},           {305, "a"},      {306, "b"},        {307, "c"},
                {96, "10"},      {128, "1.5"},          {140, "2.5"},    {131, "0.1"},      {131, "0.2"},
                {280, "1"},      {8, "Layer"}}));
  EXPECT_EQ(read.common.layer, "Layer");
  const auto& data = extended_payload<DynamicBlockData>(read);
  ASSERT_EQ(data.kind(), DynamicBlockKind::AngularConstraintParameterEntity);
  const auto& entity = std::get<DynamicBlockData::AngularConstraintParameterEntity>(data.value);
  const BlockTwoPointParameter& two_point = entity.constraint.two_point;
  const EvalExpr& eval = two_point.parameter.element.eval;
  EXPECT_EQ(eval.node_id, 4);
  EXPECT_EQ(eval.eval_ints, (std::array<std::int32_t, 3>{0, 5, 6}));
  EXPECT_EQ(eval.value_code, 90);
  EXPECT_EQ(eval.value, (EvalValue{EvalValue::Int32Value{7}}));
  EXPECT_EQ(two_point.parameter.element.name, "angle");
  EXPECT_EQ(two_point.parameter.element.element_ints, (std::array<std::int32_t, 3>{8, 0, 9}));
  EXPECT_TRUE(two_point.parameter.flag_280);
  EXPECT_EQ(two_point.base_point, (Vector3{1, 2, 0}));
  EXPECT_EQ(two_point.end_point, (Vector3{3, 4, 0}));
  EXPECT_EQ(two_point.state_ints, (std::array<std::int32_t, 4>{1, 2, 3, 4}));
  EXPECT_EQ(two_point.base_location, 2);
  EXPECT_TRUE(two_point.connections[0].empty());
  EXPECT_EQ(two_point.connections[1], (std::vector<BlockConnection>{{"named", 4}}));
  EXPECT_EQ(entity.constraint.constraint_handle, Handle{0x1C});
  EXPECT_EQ(entity.point_1, (Vector3{5, 6, 0}));
  EXPECT_EQ(entity.point_2, (Vector3{7, 8, 0}));
  EXPECT_EQ(entity.texts, (std::array<std::string, 2>{"a", "b"}));
  EXPECT_EQ(entity.value_set.text, "c");
  EXPECT_EQ(entity.value_set.flags, 10);
  EXPECT_EQ(entity.value_set.minimum, 1.5);
  EXPECT_EQ(entity.value, 2.5);
  EXPECT_EQ(entity.value_set.values, (std::vector<double>{0.1, 0.2}));
  EXPECT_TRUE(entity.flag);
}

TEST(AngularConstraintParameterReader, TypedValueOfTheExpression) {
  const auto value_of = [](test::Pairs pairs) {
    // Each case starts with the AcDbEvalExpr marker, so every pair reaches the expression reader.
    pairs.insert(pairs.begin(), std::pair<int, std::string>{100, "AcDbEvalExpr"});
    const ExtendedEntity read = read_extended("BLOCKANGULARCONSTRAINTPARAMETERENTITY", dxf_text(pairs));
    const auto& data = extended_payload<DynamicBlockData>(read);
    return std::get<DynamicBlockData::AngularConstraintParameterEntity>(data.value)
        .constraint.two_point.parameter.element.eval;
  };
  EXPECT_EQ(value_of({{90, "7"}}).node_id, 7);
  EXPECT_EQ(value_of({{10, "1.5"}, {20, "2.5"}}).value, (EvalValue{EvalValue::Point2Value{1.5, 2.5}}));
  // A 20 without a 10 takes x as 0.
  EXPECT_EQ(value_of({{20, "2.5"}}).value, (EvalValue{EvalValue::Point2Value{0.0, 2.5}}));
  // A later typed group replaces the value whatever its kind.
  EXPECT_EQ(value_of({{1, "text"}, {40, "3"}}).value, (EvalValue{EvalValue::RealValue{3.0}}));
  EXPECT_EQ(value_of({{40, "3"}, {91, "2A"}}).value, (EvalValue{EvalValue::HandleValue{Handle{0x2A}}}));
  EXPECT_EQ(value_of({{40, "3"}, {1, "text"}}).value, (EvalValue{EvalValue::TextValue{"text"}}));
}

// The package's own registered-class payload with no properties.
ProxyTestBytes registered_class_bytes(std::uint8_t version) {
  ProxyTestBytes out(kRegisteredClassMagic.begin(), kRegisteredClassMagic.end());
  const auto u32 = [&out](std::uint32_t v) {
    // Little-endian: the lowest byte is written first.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  const auto text = [&](std::string_view s) {
    u32(static_cast<std::uint32_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
  };
  out.push_back(version);
  text("MYENTITY");
  text("MyEntityClass");
  out.push_back(1);
  u32(12);
  u32(2);
  out.push_back(0xAB);
  out.push_back(0xC0);
  u32(0);
  return out;
}

// Two upper-case hex digits per byte; for example 0xAB gives "AB".
std::string proxy_hex_text(const ProxyTestBytes& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (std::uint8_t b : bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  return text;
}

// Joins the bytes of every record in order, ignoring record boundaries.
ProxyTestBytes proxy_data_bytes(const ProxyPayload& payload) {
  ProxyTestBytes bytes;
  for (const ProxyPayloadRecord& r : payload.records) bytes.insert(bytes.end(), r.data.begin(), r.data.end());
  return bytes;
}

TEST(ProxyEntityReader, ClassNumbersAndDrawingFormat) {
  const auto proxy = [](test::Pairs pairs) {
    return extended_payload<ProxyEntityPayload>(read_extended("ACAD_PROXY_ENTITY", dxf_text(pairs)));
  };
  const ProxyEntityPayload plain = proxy({});
  // With no 90, or with an unparsable one, the type code is 498.
  EXPECT_EQ(plain.type_code, 498u);
  EXPECT_EQ(plain.class_id, 0);
  EXPECT_EQ(proxy({{90, "x"}}).type_code, 498u);
  const ProxyEntityPayload numbered = proxy({{90, "499"}, {91, "501"}, {70, "1"}});
  EXPECT_EQ(numbered.type_code, 499u);
  EXPECT_EQ(numbered.class_id, 501);
  EXPECT_TRUE(numbered.r14_format);

  const ProxyEntityPayload halves = proxy({{71, "2"}, {97, "1"}});
  // 65538 is 1 * 65536 + 2: maintenance 1 in the upper half and version 2 in the lower half.
  EXPECT_EQ(halves.version_word, 65538);
  const ProxyEntityPayload word = proxy({{95, "65538"}});
  EXPECT_EQ(word.version, 2);
  EXPECT_EQ(word.maintenance_version, 1);
  // The upper half of -65536 reads as maintenance -1.
  EXPECT_EQ(proxy({{95, "-65536"}}).maintenance_version, -1);
}

TEST(ProxyEntityReader, GraphicsSizes) {
  // 160 'A' characters are 80 bytes of 0xAA, and 40 'B' characters are 20 bytes of 0xBB.
  const std::string eighty(160, 'A');
  const std::string twenty(40, 'B');
  const auto graphics = [](std::string size, const std::string& hex) {
    return read_extended("ACAD_PROXY_ENTITY", dxf_text({{100, "AcDbEntity"}, {92, size}, {310, hex}}))
        .common.extras()
        .graphics_data;
  };
  EXPECT_EQ(graphics("50", eighty), ProxyTestBytes(50, 0xAA));
  EXPECT_EQ(graphics("50", twenty), ProxyTestBytes(20, 0xBB));
  // Size -3 clamps to 0, so, like size 0, no graphics are set.
  EXPECT_FALSE(graphics("-3", twenty));
  EXPECT_FALSE(graphics("0", twenty));

  // Graphics data of the proxy subclass without a declared size are dropped.
  const ExtendedEntity dropped =
      read_extended("ACAD_PROXY_ENTITY", dxf_text({{100, "AcDbProxyEntity"}, {310, twenty}}));
  EXPECT_TRUE(extended_payload<ProxyEntityPayload>(dropped).graphics.records.empty());
  EXPECT_FALSE(dropped.common.extras().graphics_data);

  const ExtendedEntity sized = read_extended(
      "ACAD_PROXY_ENTITY", dxf_text({{100, "AcDbProxyEntity"}, {92, "3"}, {310, "0102"}, {310, "0304"}, {310, "05"}}));
  const auto& payload = extended_payload<ProxyEntityPayload>(sized);
  EXPECT_EQ(proxy_data_bytes(payload.graphics), (ProxyTestBytes{1, 2, 3}));
  EXPECT_EQ(payload.graphics.total_bits, 24u);
  EXPECT_FALSE(payload.graphics.bit_stream);
  // Once buffer 1 is full the further bytes are entity data.
  EXPECT_EQ(proxy_data_bytes(payload.data), (ProxyTestBytes{5}));
}

TEST(ProxyEntityReader, EntityDataObjectIdsAndReferences) {
  // The 330 before entity data is the owner; 93 starts entity data, so the four later handles
  // become references.
  const ExtendedEntity read = read_extended(
      "ACAD_PROXY_ENTITY", dxf_text({{330, "1F"}, {100, "AcDbProxyEntity"}, {93, "30"}, {310, "01020304"},
                                     {330, "A"}, {340, "B"}, {350, "C"}, {360, "D"}, {310, "0506"}, {96, "16"}}));
  EXPECT_EQ(read.common.owner_handle, Handle{0x1F});
  const auto& payload = extended_payload<ProxyEntityPayload>(read);
  // Buffer 2 holds bytes 1 to 6; the 30 data bits take the first four bytes and the 16 object-id
  // bits the last two.
  EXPECT_EQ(proxy_data_bytes(payload.data), (ProxyTestBytes{1, 2, 3, 4}));
  EXPECT_EQ(payload.data.total_bits, 30u);
  EXPECT_TRUE(payload.data.bit_stream);
  EXPECT_EQ(proxy_data_bytes(payload.text_data), (ProxyTestBytes{5, 6}));
  EXPECT_EQ(payload.text_data.total_bits, 16u);
  EXPECT_EQ(payload.references,
            (std::vector<ProxyObjectReference>{{Handle{0xA}, ProxyObjectReference::kSoftPointer},
                                               {Handle{0xB}, ProxyObjectReference::kHardPointer},
                                               {Handle{0xC}, ProxyObjectReference::kSoftOwner},
                                               {Handle{0xD}, ProxyObjectReference::kHardOwner}}));

  // Sizes far beyond the data keep all of it and allocate nothing from the number.
  const auto huge = extended_payload<ProxyEntityPayload>(read_extended(
      "ACAD_PROXY_ENTITY",
      dxf_text({{93, "99999999999999"}, {310, "0102"}, {96, "99999999999999"}, {92, "99999999999"}})));
  // The clamped sizes leave the data empty while the object ids receive both bytes with 2^31 - 1
  // bits.
  EXPECT_TRUE(huge.data.records.empty());
  EXPECT_EQ(proxy_data_bytes(huge.text_data), (ProxyTestBytes{1, 2}));
  EXPECT_EQ(huge.text_data.total_bits, 2147483647u);
}

TEST(ProxyEntityReader, RegisteredClassesDecode) {
  const auto read = [](std::uint8_t version) {
    const ProxyTestBytes data = registered_class_bytes(version);
    // "EEFF" fills the 2-byte buffer 1; 93 starts entity data, so the class bytes go to buffer 2
    // and the trailing 330 becomes a soft-pointer reference.
    return read_extended("ACAD_PROXY_ENTITY",
                         dxf_text({{100, "AcDbProxyEntity"}, {92, "2"}, {310, "EEFF"},
                                   {93, std::to_string(data.size() * 8)}, {310, proxy_hex_text(data)}, {330, "5"}}));
  };
  // Version 1 decodes, and buffer 1 becomes the entity's graphics data.
  const ExtendedEntity decoded = read(1);
  const auto& payload = extended_payload<ClassEntityPayload>(decoded);
  EXPECT_EQ(payload.dxf_name, "MYENTITY");
  EXPECT_EQ(payload.class_name, "MyEntityClass");
  EXPECT_EQ(payload.payload.total_bits, 12u);
  EXPECT_EQ(payload.references, (std::vector<ProxyObjectReference>{{Handle{5}, ProxyObjectReference::kSoftPointer}}));
  EXPECT_EQ(decoded.common.extras().graphics_data, (ProxyTestBytes{0xEE, 0xFF}));

  // Version 2 does not decode, so the bytes remain generic proxy data and buffer 1 stays proxy
  // graphics.
  const ExtendedEntity generic = read(2);
  const auto& proxy = extended_payload<ProxyEntityPayload>(generic);
  EXPECT_EQ(proxy_data_bytes(proxy.data), registered_class_bytes(2));
  EXPECT_EQ(proxy_data_bytes(proxy.graphics), (ProxyTestBytes{0xEE, 0xFF}));
  EXPECT_FALSE(generic.common.extras().graphics_data);
}

}  // namespace
}  // namespace draftkit::dxf
