/*
 * These tests check the class-object reader by round trip. Each test writes a record body with a
 * Body writer, builds an object record with the fixed type number, and opens it for the given
 * release. It then calls read_class_object_data with a class name and checks which ClassObjectData
 * alternative comes back and its fields. The helpers can also measure how many main-stream bits a
 * call consumed. Together the tests cover name matching, release gates, guarded and capped counts,
 * render-settings version shifts, whole-record capture and probe rollback.
 */
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/class_object_readers.h"

#include <gtest/gtest.h>

#include <string>

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/object_test_support.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/record_probe.h"

namespace draftkit::dwg::object_reader::objects {
namespace {

using namespace dwg::test;  // NOLINT
using ClassData = ClassObjectData;

// Every built record gets this type number. read_class_object_data is given only the class name
// and the release, so the name alone picks the decoder in these tests.
constexpr std::uint16_t kClassObjectType = 500;

// Reads `name`'s body written by `write`, expecting it to consume the record exactly.
ClassObjectData read_class_record(Release rel, std::string_view name, const BodyWriter& write) {
  // The reader lambda passes the release's family and DXF version, so version-dependent branches
  // follow the release named by the test.
  auto out = object_round_trip(rel, kClassObjectType, write, [&](DwgMergedReader& r) {
    return read_class_object_data(r, name, rel.family, rel.release);
  });
  // A none result means the name was not decoded. A default ClassObjectData is still returned so
  // the caller's field checks fail with a message instead of stopping the test.
  EXPECT_TRUE(out.has_value()) << name;
  return out.value_or(ClassObjectData{});
}

// Checks the variant alternative before std::get. On a mismatch it returns T{}, so the following
// field checks report the failure instead of throwing bad_variant_access.
template <class T>
T read_class_kind(Release rel, std::string_view name, const BodyWriter& write) {
  const ClassObjectData data = read_class_record(rel, name, write);
  EXPECT_TRUE(std::holds_alternative<T>(data.value)) << name << " kind " << data.value.index();
  return std::holds_alternative<T>(data.value) ? std::get<T>(data.value) : T{};
}

// The class name and where the main stream stands after the call.
std::pair<bool, std::int64_t> offer_class_name(std::string_view name, Release rel = kAc1024) {
  // The body is a single BS. A name that the reader declines must leave the main stream where it
  // was, so a none result comes with zero bits moved.
  const BuiltRecord rec =
      object_record(rel.family, rel.release, kClassObjectType, 0x2A, {}, [](Body& b) { b.bs(7); });
  OpenedObject o = open_object(rec, rel);
  // The start is taken after open_object, so the difference counts only bits consumed by
  // read_class_object_data.
  const std::int64_t start = o.record.reader.main().position_in_bits();
  const auto out = read_class_object_data(o.record.reader, name, rel.family, rel.release);
  return {out.has_value(), o.record.reader.main().position_in_bits() - start};
}

// Matching ignores letter case, so all three spellings decode the same BS 7 into class_version.
// Names that differ by a trailing space, a dropped letter, or that are other classes must not
// match.
TEST(ClassObjectReaders, NamesAreUpperCasedAndMatchedWhole) {
  const auto acme = [](Body& b) { b.bs(7); };
  for (const std::string_view name : {"ACMESCOPE", "acmescope", "AcmeScope"}) {
    EXPECT_EQ(read_class_kind<ClassData::AcmeScope>(kAc1024, name, acme).class_version, 7) << name;
  }
  // The trailing space and the shortened name show there is no trimming or prefix match. Every
  // declined name also reads no bits.
  for (const std::string_view name : {"ACMESCOPE ", "ACMESCOP", "SPATIAL_INDEX", "XY", "",
                                      "SPATIAL_FILTER", "IDBUFFER"}) {
    const auto [read, moved] = offer_class_name(name);
    EXPECT_FALSE(read) << name;
    EXPECT_EQ(moved, 0) << name;
  }
}

// VBA_PROJECT is declined before AC1015. From AC1015 on, the body is a BL byte count followed by
// that many raw bytes. The payload equals StructuredStoragePayload::decode of the same bytes,
// including the zero-length case.
TEST(ClassObjectReaders, VbaProjectFromAc1015) {
  EXPECT_FALSE(offer_class_name("VBA_PROJECT", kAc1014).first);
  const auto empty = read_class_kind<ClassData::VbaProject>(kAc1015, "VBA_PROJECT", [](Body& b) { b.bl(0); });
  EXPECT_EQ(empty.payload, StructuredStoragePayload::decode({}));
  const auto some =
      read_class_kind<ClassData::VbaProject>(kAc1018, "VBA_PROJECT", [](Body& b) { b.bl(3).rc(1).rc(2).rc(3); });
  EXPECT_EQ(some.payload, StructuredStoragePayload::decode(std::vector<std::uint8_t>{1, 2, 3}));
}

// A count of 100000 is rejected by the count guard. The object is still returned, its list stays
// empty, and the reader keeps a message naming the rejected count.
TEST(ClassObjectReaders, GuardedCounts) {
  const auto [filter, message] = object_read_with_message(
      kAc1024, kClassObjectType, [](Body& b) { b.bl(100000); },
      [](DwgMergedReader& r) {
        // The DXF version comes from the opened reader, so the guard runs under AC1024's own
        // settings.
        return read_class_object_data(r, "LAYERFILTER", DwgVersion::AC24, r.release());
      });
  ASSERT_TRUE(filter);
  EXPECT_TRUE(std::get<ClassData::LayerFilter>(filter->value).layer_names.empty());
  EXPECT_NE(message.find("Invalid DWG array count 100000"), std::string::npos) << message;

  const auto names = read_class_kind<ClassData::LayerFilter>(kAc1021, "LAYERFILTER",
                                               [](Body& b) { b.bl(2).t("A").t("B"); });
  EXPECT_EQ(names.layer_names, (std::vector<std::string>{"A", "B"}));

  // A count of 0 reads no flag bit.
  const auto none =
      read_class_kind<ClassData::PartialViewingIndex>(kAc1018, "PARTIAL_VIEWING_INDEX", [](Body& b) { b.bl(0); });
  EXPECT_FALSE(none.flag);
  EXPECT_TRUE(none.entries.empty());
  // With a count of 1, the flag bit follows the count and comes before the entries. Each entry is
  // then two 3BD points and a handle.
  const auto one = read_class_kind<ClassData::PartialViewingIndex>(
      kAc1018, "PARTIAL_VIEWING_INDEX",
      [](Body& b) { b.bl(1).b(true).bd3({1, 2, 3}).bd3({4, 5, 6}).h(0x33); });
  EXPECT_TRUE(one.flag);
  ASSERT_EQ(one.entries.size(), 1u);
  EXPECT_EQ(one.entries[0].extents_max, (Vector3{4, 5, 6}));
  EXPECT_EQ(one.entries[0].handle, Handle(0x33));

  // Layout traced: manager handle 0x10 and sub-manager count 2. The first sub-manager has handle
  // 0x11 and one entry (handle 0x12, name "one"). The second has handle 0x13 and zero entries.
  const auto manager = read_class_kind<ClassData::ContextDataManager>(kAc1024, "CONTEXTDATAMANAGER", [](Body& b) {
    b.h(0x10).bl(2).h(0x11).bl(1).h(0x12).t("one").h(0x13).bl(0);
  });
  EXPECT_EQ(manager.handle, Handle(0x10));
  ASSERT_EQ(manager.sub_managers.size(), 2u);
  ASSERT_EQ(manager.sub_managers[0].entries.size(), 1u);
  EXPECT_EQ(manager.sub_managers[0].entries[0].name, "one");
  EXPECT_EQ(manager.sub_managers[1].handle, Handle(0x13));
}

// CSACDOCUMENTOPTIONS keeps the whole merged record as raw bytes, the release's version byte, and
// a handle-stream bit size, alongside the class version it decodes.
TEST(ClassObjectReaders, DocumentOptionsKeepTheWholeRecord) {
  const BuiltRecord rec = object_record(kAc1032.family, kAc1032.release, kClassObjectType, 0x2A, {},
                                        [](Body& b) { b.bs(2).bl(77).h(0x40); });
  OpenedObject o = open_object(rec, kAc1032);
  // The bytes are captured before the read, which shows the stored raw_record is the record as it
  // was opened.
  const std::vector<std::uint8_t> bytes = o.record.reader.raw_merged_data();
  const auto data =
      read_class_object_data(o.record.reader, "CSACDOCUMENTOPTIONS", kAc1032.family, kAc1032.release);
  ASSERT_TRUE(data);
  const auto& options = std::get<ClassData::DocumentOptions>(data->value);
  EXPECT_EQ(options.class_version, 2);
  EXPECT_EQ(options.raw_record, bytes);
  EXPECT_EQ(options.dxf_version, DxfVersion(DxfVersion::AC1032).byte());
  ASSERT_TRUE(options.handle_stream_bits);
  EXPECT_GT(*options.handle_stream_bits, 0u);
}

// Each check looks at fields read late in its record. A skipped, extra or reordered field would
// shift these values.
TEST(ClassObjectReaders, SmallRecordsInStreamOrder) {
  const auto motion = read_class_kind<ClassData::MotionPath>(kAc1024, "ACDBMOTIONPATH", [](Body& b) {
    b.bl(1).h(0x20).h(0x21).h(0x22).bs(3).bs(30).b(true);
  });
  EXPECT_EQ(motion.handle_3, Handle(0x22));
  EXPECT_EQ(motion.value_2, 30);
  EXPECT_TRUE(motion.flag);

  // GEOMAPIMAGE's point is three RDs and its size an RD pair. The record ends with three raw bytes
  // 7, 8 and 9.
  const auto image = read_class_kind<ClassData::GeoMapImage>(kAc1027, "GEOMAPIMAGE", [](Body& b) {
    b.bl(2).rd(1).rd(2).rd(3).rd2({4, 5}).bs(6).b(true).rc(7).rc(8).rc(9);
  });
  EXPECT_EQ(image.point, (Vector3{1, 2, 3}));
  EXPECT_EQ(image.size, (Vector2{4, 5}));
  EXPECT_EQ(image.bytes, (std::array<std::uint8_t, 3>{7, 8, 9}));

  // 0x1234567890 needs more than 32 bits, so value_4 shows the BLL is kept at full width.
  const auto device = read_class_kind<ClassData::TvDeviceProperties>(kAc1032, "TVDEVICEPROPERTIES", [](Body& b) {
    b.bl(1).bs(2).bl(3).bll(4).bll(0x1234567890).bll(6).bl(7).bd(8.5).bd(9.5);
  });
  EXPECT_EQ(device.value_4, 0x1234567890u);
  EXPECT_EQ(device.value_5, 6u);
  EXPECT_EQ(device.value_8, 9.5);

  // NAVISWORKSMODELDEF decodes into the CoordinationModel alternative.
  const auto model = read_class_kind<ClassData::CoordinationModel>(kAc1021, "NAVISWORKSMODELDEF", [](Body& b) {
    b.bs(1).t("model.nwd").b(true).bd3({1, 1, 1}).bd3({2, 2, 2}).b(true);
  });
  EXPECT_EQ(model.file_name, "model.nwd");
  EXPECT_TRUE(model.flag_2);
}

TEST(ClassObjectReaders, PointClouds) {
  // The eight raw bytes 1..8 become size_value least significant first, which gives
  // 0x0807060504030201.
  const auto write_definition = [](Body& b) {
    b.bl(1).t("scan.rcs").b(true);
    for (std::uint8_t k = 1; k <= 8; ++k) b.rc(k);
    b.bd3({0, 0, 0}).bd3({10, 20, 30});
  };
  const auto ex = read_class_kind<ClassData::PointCloudDefEx>(kAc1027, "POINTCLOUDDEFEX", write_definition);
  EXPECT_EQ(ex.definition.size_value, 0x0807060504030201u);
  EXPECT_EQ(ex.definition.file_name, "scan.rcs");
  EXPECT_EQ(ex.definition.extents_max, (Vector3{10, 20, 30}));
  // ACDBPOINTCLOUDDEF_EX is a second name for the same PointCloudDefEx decoding of the same body.
  const auto same = read_class_kind<ClassData::PointCloudDefEx>(kAc1027, "ACDBPOINTCLOUDDEF_EX", write_definition);
  EXPECT_EQ(same.definition.size_value, ex.definition.size_value);
  EXPECT_EQ(read_class_kind<ClassData::PointCloudDefReactorEx>(kAc1027, "ACDBPOINTCLOUDDEF_REACTOR_EX",
                                                [](Body& b) { b.bl(3); })
                .class_version,
            3u);

  // The first list is empty, the second has a ramp of no colours: its text is still read.
  const auto map = read_class_kind<ClassData::PointCloudColorMap>(kAc1032, "POINTCLOUDCOLORMAP", [](Body& b) {
    // The colour map starts with a BS version and three texts, then the two ramp lists.
    b.bs(1).t("a").t("b").t("c");
    b.bl(0);
    // Second list traced: count 2. Ramp "ramp" has value 4, zero colours and text "after". Ramp
    // "two" has value 5, one colour 0xFF00FF with flag true, and text "end".
    b.bl(2).t("ramp").bs(4).bl(0).t("after").t("two").bs(5).bl(1).bl(0xFF00FF).b(true).t("end");
  });
  EXPECT_TRUE(map.first_ramps.empty());
  ASSERT_EQ(map.second_ramps.size(), 2u);
  EXPECT_EQ(map.second_ramps[0].text, "after");
  ASSERT_EQ(map.second_ramps[1].colors.size(), 1u);
  EXPECT_EQ(map.second_ramps[1].colors[0].color, 0xFF00FFu);
  EXPECT_EQ(map.second_ramps[1].text, "end");
}

// This is the shared render-settings prefix: a version BL, a name, four flag bits, two texts and a
// BL.
void write_settings_base(Body& b, std::uint32_t version) {
  b.bl(version).t("Draft").b(true).b(false).b(true).b(false).t("t2").t("t3").bl(9);
}

// Plain render settings read an extra flag_5 bit from AC1027 on, and there store the version less
// one (2 becomes 1). In AC1024 the 2 is stored as read and no extra bit is read.
TEST(ClassObjectReaders, RenderSettingsVersionsByRelease) {
  const auto plain = [](bool extra) {
    return [extra](Body& b) {
      write_settings_base(b, 2);
      if (extra) b.b(true);
    };
  };
  const auto in_1027 = read_class_kind<ClassData::RenderSettings>(kAc1027, "RENDERSETTINGS", plain(true));
  EXPECT_EQ(in_1027.base.class_version, 1u);
  EXPECT_TRUE(in_1027.base.flag_5);
  EXPECT_EQ(in_1027.base.name, "Draft");
  EXPECT_EQ(in_1027.base.int_1, 9u);
  const auto in_1024 = read_class_kind<ClassData::RenderSettings>(kAc1024, "RENDERSETTINGS", plain(false));
  EXPECT_EQ(in_1024.base.class_version, 2u);
  EXPECT_FALSE(in_1024.base.flag_5);

  // RapidRT settings add one to the version in AC1027 only (1 becomes 2). In AC1032 the version
  // stays 1.
  const auto rapid = [](Body& b) {
    write_settings_base(b, 1);
    for (std::uint32_t k = 2; k <= 7; ++k) b.bl(k);
    b.bd(0.5).bd(1.5).b(true);
  };
  const auto rapid_1027 = read_class_kind<ClassData::RapidRtRenderSettings>(kAc1027, "RAPIDRTRENDERSETTINGS", rapid);
  EXPECT_EQ(rapid_1027.base.class_version, 2u);
  EXPECT_EQ(rapid_1027.ints[5], 7u);
  EXPECT_TRUE(rapid_1027.flag_6);
  EXPECT_EQ(read_class_kind<ClassData::RapidRtRenderSettings>(kAc1032, "RAPIDRTRENDERSETTINGS", rapid)
                .base.class_version,
            1u);

  // The mental-ray version 0 at AC1032 is shifted down by one and wraps to 4294967295. The writes
  // total 14 BLs, 7 BSs, 12 BDs and 10 bits, so the checked indexes are each array's last slot.
  const auto mental = read_class_kind<ClassData::MentalRayRenderSettings>(
      kAc1032, "MENTALRAYRENDERSETTINGS", [](Body& b) {
        write_settings_base(b, 0);
        b.bl(2).bl(3).bl(4).bs(1);
        for (int k = 1; k <= 6; ++k) b.bd(k);
        b.bs(2).b(true).b(false).bl(5).bl(6).bl(7).b(true).bl(8).b(false).bd(7);
        b.bl(9).bl(10).bl(11).bl(12).b(true).bl(13).b(false).b(true).b(false);
        b.bd(8).bd(9).bd(10).bs(3).bs(4).bd(11).bs(5).bs(6).b(true).t("mr").bl(14).bs(7).bl(15);
        b.b(true).bd(12);
      });
  EXPECT_EQ(mental.base.class_version, 4294967295u);
  EXPECT_EQ(mental.ints[13], 15u);
  EXPECT_EQ(mental.shorts[6], 7);
  EXPECT_EQ(mental.reals[11], 12.0);
  EXPECT_EQ(mental.flags[9], true);
  EXPECT_EQ(mental.text_4, "mr");
}

TEST(ClassObjectReaders, SunAndBackgrounds) {
  const auto sun = [](std::uint16_t map_size) {
    return read_class_kind<ClassData::Sun>(kAc1024, "SUN", [map_size](Body& b) {
      // Field order is version, on bit, CMC colour, intensity, shadow bit, Julian day, time,
      // daylight bit and shadow type. The map size BS and a softness byte follow.
      b.bl(1).b(true).cmc(7, 0xC2FFFFFF).bd(1.5).b(true).bl(2459000).bl(43200000).b(false).bl(1);
      b.bs(map_size).rc(3);
    });
  };
  const auto big = sun(256);  // BS code 11
  EXPECT_EQ(big.shadow_map_size, 256);
  EXPECT_EQ(big.julian_day, 2459000u);
  EXPECT_EQ(big.shadow_softness, 3);
  EXPECT_EQ(sun(0).shadow_map_size, 0);  // BS code 10

  // RAPIDRTRENDERENVIRONMENT decodes into the IblBackground alternative.
  const auto ibl = read_class_kind<ClassData::IblBackground>(kAc1032, "RAPIDRTRENDERENVIRONMENT", [](Body& b) {
    b.bl(1).b(true).t("sky.hdr").bd(0.25).b(true).h(0x50);
  });
  EXPECT_EQ(ibl.image_name, "sky.hdr");
  EXPECT_EQ(ibl.secondary_background_handle, Handle(0x50));

  const auto lights = read_class_kind<ClassData::LightList>(kAc1021, "LIGHTLIST", [](Body& b) {
    // Count 2, followed by one handle and name per light.
    b.bl(1).bl(2).h(0x60).t("L1").h(0x61).t("L2");
  });
  ASSERT_EQ(lights.lights.size(), 2u);
  EXPECT_EQ(lights.lights[1].handle, Handle(0x61));
  EXPECT_EQ(lights.lights[1].name, "L2");
}

// This tail follows the date list: a range bit with start, end and interval, then a counted list
// of hour bits, then layout values and four handles.
void write_sun_study_tail(Body& b) {
  b.b(true).bl(1).bl(2).bl(3);  // range of dates
  b.bl(2).b(true).b(false);     // hours
  b.bl(1).bl(2).bl(3).bl(4).bd(0.5).b(true).b(false);
  b.h(0x70).h(0x71).h(0x72).h(0x73);
}

TEST(ClassObjectReaders, SunStudy) {
  // An output type of 1 skips the sheet-set fields, so use_subset stays false and both names stay
  // empty.
  const auto other_output = read_class_kind<ClassData::SunStudy>(kAc1024, "SUNSTUDY", [](Body& b) {
    b.bl(1).t("setup").t("about").bl(1);
    // Calendar bit, a date count of 1, then one date: Julian day 2459001 at time 3600.
    b.b(true).bl(1).bl(2459001).bl(3600);
    write_sun_study_tail(b);
  });
  EXPECT_FALSE(other_output.use_subset);
  EXPECT_TRUE(other_output.sheet_set_name.empty());
  ASSERT_EQ(other_output.dates.size(), 1u);
  EXPECT_EQ(other_output.dates[0].time, 3600u);
  EXPECT_EQ(other_output.interval, 3u);
  EXPECT_EQ(other_output.hours, (std::vector<bool>{true, false}));
  EXPECT_EQ(other_output.text_style_handle, Handle(0x73));

  // 12,000 dates: 10,000 are read, and the next field comes from where the last one ended.
  const BuiltRecord rec =
      object_record(kAc1024.family, kAc1024.release, kClassObjectType, 0x2A, {}, [](Body& b) {
        b.bl(1).t("s").t("d").bl(0).b(true).t("set").t("subset");
        // A calendar bit of false, then 12000 date pairs written as (k, k).
        b.b(false).bl(12000);
        for (std::uint32_t k = 0; k < 12000; ++k) b.bl(k).bl(k);
      });
  OpenedObject o = open_object(rec, kAc1024);
  const auto study =
      read_class_object_data(o.record.reader, "SUNSTUDY", kAc1024.family, kAc1024.release);
  ASSERT_TRUE(study);
  const auto& s = std::get<ClassData::SunStudy>(study->value);
  EXPECT_TRUE(s.use_subset);
  EXPECT_EQ(s.sheet_subset_name, "subset");
  ASSERT_EQ(s.dates.size(), 10000u);
  // Only k = 0..9999 are read, so the last stored Julian day is 9999.
  EXPECT_EQ(s.dates.back().julian_day, 9999u);
  // The 10,001st date's first value (BL 10000, code 00) starts with a clear bit: no range.
  EXPECT_FALSE(s.select_range_of_dates);
}

// read_whole_record is a probe. When the inner read fails it answers none, clears nothing into an
// error state and rewinds. When the read succeeds it keeps the stream advanced.
TEST(ClassObjectReaders, WholeRecordProbeLeavesAFailedRecordAlone) {
  const BuiltRecord rec =
      object_record(kAc1024.family, kAc1024.release, kClassObjectType, 0x2A, {}, [](Body& b) { b.bl(1); });
  OpenedObject o = open_object(rec, kAc1024);
  DwgMergedReader& r = o.record.reader;
  const std::int64_t start = r.main().position_in_bits();
  // A sun needs far more than one BL: the probe answers none and the reader stays put and sound.
  const auto sun = read_whole_record(r, [](DwgMergedReader& body) {
    return read_class_object_data(body, "SUN", kAc1024.family, kAc1024.release);
  });
  EXPECT_FALSE(sun);
  EXPECT_FALSE(r.has_error());
  EXPECT_EQ(r.main().position_in_bits(), start);
  // POINTCLOUDDEF_REACTOR reads only its version BL, which the one-BL body provides, so this probe
  // succeeds and moves the stream.
  const auto reactor = read_whole_record(r, [](DwgMergedReader& body) {
    return read_class_object_data(body, "POINTCLOUDDEF_REACTOR", kAc1024.family, kAc1024.release);
  });
  ASSERT_TRUE(reactor);
  EXPECT_GT(r.main().position_in_bits(), start);
}

}  // namespace
}  // namespace draftkit::dwg::object_reader::objects
