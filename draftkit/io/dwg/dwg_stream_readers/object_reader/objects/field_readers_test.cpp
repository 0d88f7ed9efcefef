/*
 * Builds FIELD and FIELDLIST bodies by hand for several releases and checks that the readers map
 * every written value to its field. write_value emits a cell value in the form the release
 * expects.
 */
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/field_readers.h"

#include <gtest/gtest.h>

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/object_test_support.h"
#include "draftkit/io/dwg/dwg_type_codes.h"

namespace draftkit::dwg::object_reader::objects {
namespace {

using namespace dwg::test;  // NOLINT

// A string value of data type 0x200: before AC1021 the bit is not kept and the value is a long.
void write_value(Body& b) {
  if (b.family() >= DwgVersion::AC21) {
    // From AC21 on, this writes a value whose data type 0x200 is kept and whose text comes out as
    // "o".
    b.bl(0).bl(0x200).bl(4).rc('o').rc(0).rc(0).rc(0).bl(0).t("").t("");
  } else {
    // For older families the expectations below are data type 0 and a number of 3.0.
    b.bl(0x200).bl(3);
  }
}

TEST(FieldReader, FieldLayoutByRelease) {
  for (const Release rel : {kAc1018, kAc1021, kAc1032}) {
    SCOPED_TRACE(rel.release.name());
    // Selects both the extra format text and the expected value decoding.
    const bool ac1021 = rel.family >= DwgVersion::AC21;
    const Field f = object_round_trip(
        rel, kTypeField,
        [&](Body& b) {
          // Declares 2 child fields and 1 object, which matches the three handles written at the
          // end.
          b.t("AcVar").t("%<\\AcVar Date>%").bl(2).bl(1);
          if (!ac1021) b.t("fmt");
          b.bl(1).bl(2).bl(3).bl(4).bl(5).t("err");
          write_value(b);
          // The display string, its length 5, a child-value count of 1 and that child's key.
          b.t("shown").bl(5).bl(1).t("child");
          write_value(b);
          // The readers split these as 0x41 and 0x42 for child fields and 0x43 for objects.
          b.h(0x41).h(0x42).h(0x43);
        },
        [&](DwgMergedReader& r) { return read_field_object(r, rel.family); });
    EXPECT_EQ(f.evaluator_id, "AcVar");
    EXPECT_EQ(f.field_code, "%<\\AcVar Date>%");
    EXPECT_EQ(f.format, ac1021 ? "" : "fmt");
    EXPECT_EQ(f.evaluation_option, 1);
    EXPECT_EQ(f.error_code, 5);
    EXPECT_EQ(f.error_message, "err");
    if (ac1021) {
      EXPECT_EQ(f.value.data_type, 512u);
      EXPECT_EQ(f.value.text, "o");
    } else {
      EXPECT_EQ(f.value.data_type, 0u);
      EXPECT_EQ(f.value.number, 3.0);
    }
    EXPECT_EQ(f.value_string, "shown");
    EXPECT_EQ(f.value_string_length, 5);
    ASSERT_EQ(f.child_values.size(), 1u);
    EXPECT_EQ(f.child_values[0].key, "child");
    EXPECT_EQ(f.child_fields, (std::vector<Handle>{Handle(0x41), Handle(0x42)}));
    EXPECT_EQ(f.objects, std::vector<Handle>{Handle(0x43)});
  }
}

// An empty list still keeps its flag. The second case reads two handles on a later release.
TEST(FieldReader, FieldList) {
  const FieldList empty = object_round_trip(
      kAc1018, kTypeFieldList, [](Body& b) { b.bl(0).b(true); },
      [](DwgMergedReader& r) { return read_field_list(r); });
  EXPECT_TRUE(empty.flag);
  EXPECT_TRUE(empty.fields.empty());
  const FieldList two = object_round_trip(
      kAc1032, kTypeFieldList, [](Body& b) { b.bl(2).b(false).h(0x51).h(0x52); },
      [](DwgMergedReader& r) { return read_field_list(r); });
  EXPECT_FALSE(two.flag);
  EXPECT_EQ(two.fields, (std::vector<Handle>{Handle(0x51), Handle(0x52)}));
}

}  // namespace
}  // namespace draftkit::dwg::object_reader::objects
