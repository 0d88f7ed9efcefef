/*
 * Writes solid-history record bodies with the test Body writer, reads them back through
 * read_solid_history_data and checks the history record and each step layout. Every step body
 * starts with write_node, the shared node layer, and the step's own fields follow it. read_history
 * builds and reads under one release, and node_of pulls the step out of the result. The last test
 * uses object_read_with_message to see the message left by a rejected entity size.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/object_test_support.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/dynamic_block_readers.h"

namespace draftkit::dwg::object_reader::dynamic_block {
namespace {

using namespace dwg::test;  // NOLINT
using Node = SolidHistoryNode;

// Object type the records are built under; the reader chooses the layout from the class name.
constexpr std::uint16_t kShistTestType = 501;

// The history-node layer: expression without value, two numbers, sixteen reals (k / 2), a
// colour, a number and the material handle.
void write_node(Body& b) {
  // Expression ints 1, 2, 3 and value code 0, which carries no value, then node id 4.
  b.bl(1).bl(2).bl(3).bs(0).bl(4);
  b.bl(90).bl(91);
  // Sixteen reals k / 2.0, so m[1] is 0.5 and m[15] is 7.5 in the checks below.
  for (int k = 0; k < 16; ++k) b.bd(k / 2.0);
  // A colour the sphere test expects to read back as colour index 3.
  b.cmc(3, 0xC3000003);
  b.bl(92).h(0x347);
}

std::optional<DynamicBlockData> read_history(std::string_view name,
                                             const std::function<void(Body&)>& write,
                                             Release rel = kAc1018) {
  return object_round_trip(rel, kShistTestType, write, [&](DwgMergedReader& r) {
    // The family and release of rel are both passed on, so the same body can be read under every
    // release.
    return read_solid_history_data(r, name, rel.family, rel.release);
  });
}

// The step the record holds (a copy: the record is a temporary of the caller).
Node node_of(const std::optional<DynamicBlockData>& d) {
  // Both a missing record and a non-step alternative count as a failure.
  const Node* n = d ? std::get_if<Node>(&d->value) : nullptr;
  if (n == nullptr) {
    ADD_FAILURE() << "no step record";
    // A default Node lets the calling test go on to its own checks.
    return Node{};
  }
  return *n;
}

TEST(SolidHistoryRecords, HistoryRecordAndNodeLayer) {
  const auto history = read_history("ACSH_HISTORY_CLASS", [](Body& b) {
    // Ints 1 and 2, handle 0x88, value 3 and two flag bits, with no node layer before them.
    b.bl(1).bl(2).h(0x88).bl(3).b(false).b(true);
  });
  ASSERT_TRUE(history.has_value());
  EXPECT_EQ(std::get<SolidHistory>(history->value),
            (SolidHistory{{1, 2}, Handle(0x88), 3, {false, true}}));

  // The sphere and its node layer must decode the same in every release.
  for (const Release& rel : kAllReleases) {
    const auto sphere = read_history("ACSH_SPHERE_CLASS", [](Body& b) {
      write_node(b);
      b.bl(5).bl(6).bd(2.5);
    }, rel);
    const Node n = node_of(sphere);
    EXPECT_EQ(n.eval.node_id, 4) << rel.release.name();
    EXPECT_EQ(n.node_ints, (std::array<std::int32_t, 2>{90, 91}));
    EXPECT_DOUBLE_EQ(n.node_matrix.m[1], 0.5);
    EXPECT_DOUBLE_EQ(n.node_matrix.m[15], 7.5);
    EXPECT_EQ(n.color, Color::from_index(3));
    EXPECT_EQ(n.node_int, 92);
    EXPECT_EQ(n.material_handle, Handle(0x347));
    const auto& s = std::get<Node::Sphere>(n.kind);
    EXPECT_EQ(s.ints, (std::array<std::int32_t, 2>{5, 6}));
    EXPECT_DOUBLE_EQ(s.real, 2.5);
  }
}

TEST(SolidHistoryRecords, NamesAreComparedExactly) {
  const BuiltRecord rec =
      object_record(kAc1018.family, kAc1018.release, kShistTestType, 0x2A, {}, write_node);
  // Names are not folded: lower case, a missing suffix, a dynamic-block name and the empty name
  // all give none without moving the reader.
  for (const std::string_view name : {"acsh_box_class", "ACSH_BOX", "BLOCKXYGRIP", ""}) {
    OpenedObject o = open_object(rec, kAc1018);
    const std::int64_t at = o.record.reader.main().position_in_bits();
    EXPECT_FALSE(
        read_solid_history_data(o.record.reader, name, kAc1018.family, kAc1018.release))
        << name;
    EXPECT_EQ(o.record.reader.main().position_in_bits(), at);
  }
}

TEST(SolidHistoryRecords, BoxAndWedgeShareTheirFieldsInDifferentKinds) {
  const auto primitive = [](Body& b) {
    write_node(b);
    // Two ints, then three reals; box and wedge read the same bytes into different alternatives.
    b.bl(1).bl(2).bd(3.0).bd(4.0).bd(5.0);
  };
  const Node box = node_of(read_history("ACSH_BOX_CLASS", primitive));
  const Node wedge = node_of(read_history("ACSH_WEDGE_CLASS", primitive));
  const auto& b = std::get<Node::Box>(box.kind);
  const auto& w = std::get<Node::Wedge>(wedge.kind);
  EXPECT_EQ(std::tie(b.ints, b.reals), std::tie(w.ints, w.reals));
  EXPECT_EQ(b.reals, (std::array<double, 3>{3.0, 4.0, 5.0}));
}

TEST(SolidHistoryRecords, StepLayouts) {
  const Node boolean = node_of(read_history("ACSH_BOOLEAN_CLASS", [](Body& b) {
    write_node(b);
    // Ints 1 and 2, the operation as one RC byte, 3, then two BL values.
    b.bl(1).bl(2).rc(3).bl(4).bl(5);
  }));
  const auto& bo = std::get<Node::Boolean>(boolean.kind);
  EXPECT_EQ(bo.operation, 3);
  EXPECT_EQ(bo.values, (std::array<std::int32_t, 2>{4, 5}));

  const Node fillet = node_of(read_history("ACSH_FILLET_CLASS", [](Body& b) {
    write_node(b);
    // Ints 1 and 2, value 3, then a BL count of 2 with 7 and 8.
    b.bl(1).bl(2).bl(3).bl(2).bl(7).bl(8);
    // Three real lists: the single value 0.1, an empty list, then 0.3 and 0.4.
    b.bl(1).bd(0.1).bl(0).bl(2).bd(0.3).bd(0.4);
  }));
  const auto& f = std::get<Node::Fillet>(fillet.kind);
  EXPECT_EQ(f.value, 3);
  EXPECT_EQ(f.int_list, (std::vector<std::int32_t>{7, 8}));
  EXPECT_EQ(f.real_lists[0], (std::vector<double>{0.1}));
  EXPECT_TRUE(f.real_lists[1].empty());
  EXPECT_EQ(f.real_lists[2], (std::vector<double>{0.3, 0.4}));

  const Node chamfer = node_of(read_history("ACSH_CHAMFER_CLASS", [](Body& b) {
    write_node(b);
    // Ints 1 and 2, value 3, two reals, a list of one int 9, then the trailing BL 10.
    b.bl(1).bl(2).bl(3).bd(0.5).bd(0.6).bl(1).bl(9).bl(10);
  }));
  const auto& c = std::get<Node::Chamfer>(chamfer.kind);
  EXPECT_EQ(c.reals, (std::array<double, 2>{0.5, 0.6}));
  EXPECT_EQ(c.int_list, (std::vector<std::int32_t>{9}));
  EXPECT_EQ(c.trailing, 10);

  const Node pyramid = node_of(read_history("ACSH_PYRAMID_CLASS", [](Body& b) {
    write_node(b);
    // Ints 1 and 2, real_1 1.5, a BL 6, then two reals.
    b.bl(1).bl(2).bd(1.5).bl(6).bd(2.5).bd(3.5);
  }));
  const auto& p = std::get<Node::Pyramid>(pyramid.kind);
  EXPECT_EQ(std::tie(p.real_1, p.value), std::tuple(1.5, 6));
  EXPECT_EQ(p.reals, (std::array<double, 2>{2.5, 3.5}));
}

TEST(SolidHistoryRecords, LoftListsDropEntitiesOfTypeZero) {
  const Node loft = node_of(read_history("ACSH_LOFT_CLASS", [](Body& b) {
    write_node(b);
    // Three cross sections: modeler data flagged empty, type 0 (its BL only), modeler data.
    b.bl(3).bl(16).b(true).bl(0).bl(15).b(true);
    b.bl(0);  // no guides
    b.bl(0);  // no path
    b.bd(1).bd(2).bd(3).bd(4);
    // The flags alternate starting with true, so flags[0] is true and flags[7] is false.
    for (int k = 0; k < 8; ++k) b.b(k % 2 == 0);
    b.bl(42);
  }));
  const auto& l = std::get<Node::Loft>(loft.kind);
  // The type-0 entry is dropped, so three written entries give two, and the second one kept is the
  // type-15 entry.
  ASSERT_EQ(l.cross_sections.size(), 2u);
  EXPECT_EQ(l.cross_sections[0].type_code, 16);
  EXPECT_TRUE(l.cross_sections[0].flag);
  const auto* body = std::get_if<EmbeddedEntity::AcisBody>(&l.cross_sections[0].entity->value);
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->type_code, 16u);
  // With the flag bit set no modeler data is read, so both data forms stay empty.
  EXPECT_TRUE(body->acis.sat.empty());
  EXPECT_TRUE(body->acis.sab.empty());
  EXPECT_EQ(l.cross_sections[1].type_code, 15);
  EXPECT_TRUE(l.guides.empty());
  EXPECT_FALSE(l.path.has_value());
  EXPECT_EQ(l.reals, (std::array<double, 4>{1, 2, 3, 4}));
  EXPECT_TRUE(l.flags[0]);
  EXPECT_FALSE(l.flags[7]);
  EXPECT_EQ(l.value, 42);
}

TEST(SolidHistoryRecords, SweepAndRevolveEntities) {
  const auto sweep = [](Body& b) {
    write_node(b);
    // Two ints, point_1, six reals, flag_1, two BS, four flag bits, point_2 and flag_2.
    b.bl(1).bl(2).bd3({1, 2, 3});
    for (int k = 0; k < 6; ++k) b.bd(k);
    b.b(true).bs(4).bs(5).b(true).b(false).b(true).b(false).bd3({4, 5, 6}).b(true);
    // 32 reals fill two matrices of sixteen, so matrices[1].m[0] is 16.
    for (int k = 0; k < 32; ++k) b.bd(k);
    // Two entity slots: type 0 gives none, and type 16 with its bit set gives an empty modeler
    // body.
    b.bl(0).bl(16).b(true);
  };
  const Node s = node_of(read_history("ACSH_SWEEP_CLASS", sweep));
  // Extrusion uses the sweep layout, so the same body reads under both names.
  const Node e = node_of(read_history("ACSH_EXTRUSION_CLASS", sweep));
  const SolidHistorySweep& sw = std::get<Node::Sweep>(s.kind).sweep;
  EXPECT_EQ(std::get<Node::Extrusion>(e.kind).sweep.matrices, sw.matrices);
  EXPECT_EQ(sw.point_2, (Vector3{4, 5, 6}));
  EXPECT_EQ(sw.shorts, (std::array<std::int16_t, 2>{4, 5}));
  EXPECT_DOUBLE_EQ(sw.matrices[1].m[0], 16.0);
  EXPECT_FALSE(sw.entities[0].entity.has_value());
  EXPECT_TRUE(sw.entities[1].entity.has_value());

  const Node revolve = node_of(read_history("ACSH_REVOLVE_CLASS", [](Body& b) {
    write_node(b);
    b.bl(1).bl(2).bd3({1, 0, 0}).bd3({0, 1, 0});
    for (int k = 0; k < 6; ++k) b.bd(k);
    // Two flag bits, then the entity: type 16 with its bit set.
    b.b(true).b(false).bl(16).b(true);
  }));
  const auto& rv = std::get<Node::Revolve>(revolve.kind);
  EXPECT_EQ(rv.point_2, (Vector3{0, 1, 0}));
  EXPECT_EQ(rv.entity.type_code, 16);
  EXPECT_TRUE(rv.entity.entity.has_value());
}

TEST(SolidHistoryRecords, RejectedEntityBitCountGivesNoEntity) {
  const auto [data, message] = object_read_with_message(
      kAc1018, kShistTestType,
      [](Body& b) {
        write_node(b);
        b.bl(1).bl(2).bd3({1, 0, 0}).bd3({0, 1, 0});
        for (int k = 0; k < 6; ++k) b.bd(k);
        // Entity type 1 with a bit size of 0x7FFFFFFF, which the array guard rejects.
        b.b(true).b(false).bl(1).bl(0x7FFFFFFF);
      },
      [](DwgMergedReader& r) {
        return read_solid_history_data(r, "ACSH_REVOLVE_CLASS", DwgVersion::AC18,
                                       DxfVersion::AC1018);
      });
  // The step record is still returned, with its entity left empty.
  ASSERT_TRUE(data.has_value());
  EXPECT_FALSE(std::get<Node::Revolve>(std::get<Node>(data->value).kind).entity.entity);
  EXPECT_NE(message.find("Invalid DWG array count 2147483647"), std::string::npos) << message;
}

}  // namespace
}  // namespace draftkit::dwg::object_reader::dynamic_block
