/*
 * Round-trip tests for the visibility parameter reader. They write an R2004 body with every layer
 * filled and check each field, then check how each evaluation value type code decodes.
 */
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/visibility_parameter_reader.h"

#include <gtest/gtest.h>

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/object_test_support.h"
#include "draftkit/io/dwg/dwg_type_codes.h"

namespace draftkit::dwg::object_reader::objects {
namespace {

using namespace dwg::test;  // NOLINT

// The parameter with the evaluation value written by `value` (value type included).
void write_parameter(Body& b, const std::function<void(Body&)>& value) {
  // Evaluation ints 11, 2, 3, then the callback's value type and value, then node id 44, the
  // element's name, ints 5, 6, 7, both parameter flags and the point.
  b.bl(11).bl(2).bl(3);
  value(b);
  b.bl(44).t("Visibility1").bl(5).bl(6).bl(7).b(true).b(false).bd3({1, 2, 0});
  b.bl(0);                             // no first connections
  b.bl(1).bl(9).t("UpdatedVisibility");  // one second connection
  // int_91 of -1, flag_281 true, name "Vis", description "Switches" and the flag.
  b.bl(-1).b(true).t("Vis").t("Switches").b(true);
  b.bl(2).h(0xA1).h(0xA2);
  // Two states: "On" with entity 0xA1 and no parameter handles, and "Off" with no entities and
  // parameters 0xB1 and 0xB2.
  b.bl(2).t("On").bl(1).h(0xA1).bl(0).t("Off").bl(0).bl(2).h(0xB1).h(0xB2);
}

// Round-trips a parameter whose evaluation value is written by `value`.
BlockVisibilityParameter parameter(const std::function<void(Body&)>& value) {
  return object_round_trip(
      kAc1018, kTypeBlockVisibilityParameter, [&](Body& b) { write_parameter(b, value); },
      [](DwgMergedReader& r) { return read_block_visibility_parameter(r); });
}

TEST(VisibilityParameterReader, ReadsEveryLayer) {
  // Value type 91: the handle comes from the handle stream before the entity handles.
  const BlockVisibilityParameter p = parameter([](Body& b) { b.bs(91).h(0x77); });
  const EvalExpr& eval = p.one_point.parameter.element.eval;
  EXPECT_EQ(eval.eval_ints, (std::array<std::int32_t, 3>{11, 2, 3}));
  EXPECT_EQ(eval.value_code, 91);
  EXPECT_EQ(eval.value, (EvalValue{EvalValue::HandleValue{Handle(0x77)}}));
  EXPECT_EQ(eval.node_id, 44);
  EXPECT_EQ(p.one_point.parameter.element.name, "Visibility1");
  EXPECT_EQ(p.one_point.parameter.element.element_ints, (std::array<std::int32_t, 3>{5, 6, 7}));
  EXPECT_TRUE(p.one_point.parameter.flag_280);
  EXPECT_FALSE(p.one_point.parameter.flag_281);
  EXPECT_EQ(p.one_point.point, (Vector3{1, 2, 0}));
  EXPECT_TRUE(p.one_point.connections_1.empty());
  EXPECT_EQ(p.one_point.connections_2,
            (std::vector<BlockConnection>{{"UpdatedVisibility", 9}}));
  EXPECT_EQ(p.int_91, -1);
  EXPECT_TRUE(p.flag_281);
  EXPECT_EQ(p.visibility_name, "Vis");
  EXPECT_EQ(p.visibility_description, "Switches");
  EXPECT_TRUE(p.flag);
  EXPECT_EQ(p.entity_handles, (std::vector<Handle>{Handle(0xA1), Handle(0xA2)}));
  ASSERT_EQ(p.states.size(), 2u);
  EXPECT_EQ(p.states[0], (BlockVisibilityState{"On", {Handle(0xA1)}, {}}));
  EXPECT_EQ(p.states[1], (BlockVisibilityState{"Off", {}, {Handle(0xB1), Handle(0xB2)}}));
}

TEST(VisibilityParameterReader, EvaluationValueKinds) {
  using V = EvalValue;
  // Type 1 is a text, 10 and 11 are two raw doubles, 40 a bit double, 70 a bit short and 90 a bit
  // long; types 2 and 0 read as an empty value.
  const std::pair<std::function<void(Body&)>, V> cases[] = {
      {[](Body& b) { b.bs(1).t("x"); }, V{V::TextValue{"x"}}},
      {[](Body& b) { b.bs(10).rd(1.5).rd(2.5); }, V{V::Point2Value{1.5, 2.5}}},
      {[](Body& b) { b.bs(11).rd(3.0).rd(4.0); }, V{V::Point2Value{3.0, 4.0}}},
      {[](Body& b) { b.bs(40).bd(0.5); }, V{V::RealValue{0.5}}},
      {[](Body& b) { b.bs(70).bs(7); }, V{V::Int16Value{7}}},
      {[](Body& b) { b.bs(90).bl(8); }, V{V::Int32Value{8}}},
      {[](Body& b) { b.bs(2); }, V{}},
      {[](Body& b) { b.bb(2); }, V{}},  // value type 0
  };
  // Only the evaluation value changes between cases, so each comparison isolates the decoding of
  // one type code.
  for (const auto& [write, expected] : cases) {
    EXPECT_EQ(parameter(write).one_point.parameter.element.eval.value, expected);
  }
}

}  // namespace
}  // namespace draftkit::dwg::object_reader::objects
