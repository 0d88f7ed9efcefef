/*
 * Builds single object records with a body writer, reads them through read_associative_data, and
 * checks both the decoded fields and where the bit readers stop. read_assoc keeps the raw outcome:
 * the value, the first latched message and the bits left in the main and handle streams. read_kind
 * adds the checks that the read was sound and ended both streams, then picks the expected variant
 * alternative. The write_* helpers emit the shared layers in the order the readers consume them,
 * so each test writes only the record-specific tail. Every expected value below can be traced back
 * to the numbers these writers put in.
 */
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/associative_readers.h"

#include <gtest/gtest.h>

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/object_test_support.h"

namespace draftkit::dwg::object_reader::associative {
namespace {

using namespace dwg::test;  // NOLINT
using A = AssociativeData;

// Passed as the object type of every built record; the layout is chosen by the class name given to
// read_associative_data, not by this number.
constexpr std::uint16_t kAssocType = 500;

// The whole outcome of one read, so that failure cases can check the message and the leftover bits
// and not only the value.
struct AssocRead {
  std::optional<AssociativeData> value;
  std::string message;
  std::int64_t main_left = 0;     // main bits between the reader and the end of the body
  std::int64_t handles_left = 0;  // handle bits likewise
};

// The leftover counts are measured against the ends the writer recorded. A positive main_left
// means bits stayed unread, and a negative one means the reader ran past the body.
AssocRead read_assoc(Release rel, std::string_view name, const BodyWriter& write) {
  const BuiltRecord rec = object_record(rel.family, rel.release, kAssocType, 0x2A, {}, write);
  OpenedObject o = open_object(rec, rel);
  DwgMergedReader& r = o.record.reader;
  AssocRead out;
  out.value = read_associative_data(r, name, rel.family, rel.release);
  out.message = first_message(r);
  out.main_left = rec.main_end - r.main().position_in_bits();
  // A record may have no handle stream; handles_left then stays 0.
  if (r.handles() != nullptr) out.handles_left = rec.handles_end - r.handles()->position_in_bits();
  return out;
}

// The record of kind T, read soundly and to the end of both streams.
template <class T>
T read_kind(Release rel, std::string_view name, const BodyWriter& write) {
  AssocRead read = read_assoc(rel, name, write);
  // "(sound)" is what first_message gives when nothing was latched.
  EXPECT_EQ(read.message, "(sound)") << name;
  EXPECT_EQ(read.main_left, 0) << name;
  EXPECT_EQ(read.handles_left, 0) << name;
  if (!read.value) {
    ADD_FAILURE() << name << " gave none";
    // After recording the failure it returns a default T, so the test goes on and its field checks
    // fail against defaults instead of crashing.
    return T{};
  }
  const T* kind = std::get_if<T>(&read.value->value);
  if (kind == nullptr) {
    ADD_FAILURE() << name << " gave kind " << read.value->value.index();
    return T{};
  }
  return *kind;
}

// ---- Writers of the shared layers

// An action part of `class_version` with one dependency and, from version 2, one owned
// parameter and one value parameter holding one real variable.
void write_action_part(Body& b, std::int16_t class_version) {
  // The BS is written through uint16, so a class version of -1 goes in as 0xFFFF and reads back as
  // -1. Handle 0x10 is the owning network, and the last three items form a one-dependency list
  // whose entry is owned and points at 0x12.
  b.bs(static_cast<std::uint16_t>(class_version)).bl(7).h(0x10).h(0x11).bl(3).bl(4);
  b.bl(1).b(true).h(0x12);
  // Versions -1, 0 and 1 all skip this block, as the action test checks.
  if (class_version > 1) {
    b.bs(0).bl(1).h(0x13);
    b.bs(0).bl(1);
    b.bl(2).t("P").bl(5);
    // One variable of group code 40, so a real of 2.5, followed by its handle 0x14; the handle
    // 0x15 after it is the parameter's object.
    b.bl(1).bs(40).bd(2.5).h(0x14);
    b.h(0x15);
  }
}

void write_dependency_part(Body& b, bool named) {
  // Four flag bits in the order true, false, true, false, then a BL of 4 and the dependent-on
  // handle 0x20.
  b.bs(2).bl(9).b(true).b(false).b(true).b(false).bl(4).h(0x20);
  // The name text follows only after a set bit, which is why the reader keeps the name optional.
  b.b(named);
  if (named) b.t("dep");
  // Handles a, b and c are 0x21, 0x22 and 0x23, and the trailing BL is 6.
  b.h(0x21).h(0x22).h(0x23).bl(6);
}

void write_param_part(Body& b, std::string_view name) {
  b.bs(1);
  // Mirrors the reader's version gate: the BL of 77 exists only from AC1027, so the tests expect
  // 77 there and 0 before.
  if (b.release() >= DxfVersion::AC1027) b.bl(77);
  b.t(name);
}

void write_single_param(Body& b) {
  write_param_part(b, "S");
  // Status 2, dependency handle 0x30, trailing value 3.
  b.bl(2).h(0x30).bl(3);
}

// Before AC1027: one dependency, no value parameters and, when `with_dependency`, the BL and
// handle that annotation bodies store after an empty list.
void write_param_based_body(Body& b, bool with_dependency) {
  // From AC1027 the bodies in these tests carry none of this layer, so nothing is written.
  if (b.release() >= DxfVersion::AC1027) return;
  // One dependency handle 0x40, a third value of 3, then a zero count. The surface test expects
  // exactly one handle and third_value 3 for these releases.
  b.bl(1).bl(2).bl(1).h(0x40).bl(3).bl(0);
  // The BL becomes fourth_value 4 and the handle becomes dependency_handle 0x41; surface bodies
  // leave them out, so their dependency_handle stays null.
  if (with_dependency) b.bl(4).h(0x41);
}

// ---- Names

TEST(AssociativeDispatch, CanonicalNamesPickTheirKinds) {
  // The restore-entity-state body reads exactly BL, BL, H.
  const auto restore = [](Body& b) { b.bl(1).bl(2).h(0x50); };
  struct Case {
    std::string_view name;
    std::size_t kind;
    int sub_kind;  // annotation sub-kind, -1 when not an annotation body
    BodyWriter write;
  };
  // With version 1 there are no parameter lists; a BS and three zero BLs then end the network
  // exactly, which the main_left check proves.
  const auto network = [](Body& b) {
    write_action_part(b, 1);
    b.bs(0).bl(0).bl(0).bl(0);
  };
  const auto aligned = [](Body& b) { b.bs(1).bl(0).h(0x10).bl(2).h(0x11).h(0x12); };
  // kind is the index of the variant alternative in AssociativeData::value. The cases cover the
  // prefixed, bare, mixed-case and lower-case forms of a name.
  const std::vector<Case> cases = {
      {"ACDBASSOCNETWORK", 6, -1, network},
      {"AssocNetwork", 6, -1, network},
      {"ASSOCALIGNEDIMACTIONBODY", 7, 2, aligned},
      {"acdbassocrestoreentitystateactionbody", 7, 0, restore},
      {"ACDBPERSSUBENTMANAGER", 26, -1, [](Body& b) { b.bl(1).bl(2).bl(3).bl(4).bl(5); }},
      {"ACDBCENTERMARKACTIONBODY", 32, -1, [](Body& b) { b.bl(1).bl(2); }},
  };
  for (const Case& c : cases) {
    AssocRead read = read_assoc(kAc1032, c.name, c.write);
    ASSERT_TRUE(read.value.has_value()) << c.name;
    EXPECT_EQ(read.value->value.index(), c.kind) << c.name;
    EXPECT_EQ(read.message, "(sound)") << c.name;
    EXPECT_EQ(read.main_left, 0) << c.name;
    EXPECT_EQ(read.handles_left, 0) << c.name;
    // The aligned and restore cases check sub-kinds 2 and 0, matching the numbering of
    // read_assoc_annotation_body.
    if (c.sub_kind >= 0) {
      EXPECT_EQ(std::get<A::AnnotationActionBody>(read.value->value).body.annotation_kind,
                c.sub_kind);
    }
  }
  // The other manager layout: four BL, values while bits are left, a trailing flag.
  const auto manager = read_kind<A::AssocPersSubentManager>(
      kAc1032, "ACDBASSOCPERSSUBENTMANAGER",
      [](Body& b) { b.bl(1).bl(2).bl(3).bl(4).bl(9).b(true); });
  // Only the fifth BL, 9, counts as a value. The bit after it has too few bits behind it for
  // another value and becomes the flag.
  EXPECT_EQ(manager.values, std::vector<std::int32_t>{9});
  EXPECT_TRUE(manager.trailing_flag);
}

TEST(AssociativeDispatch, NamesOutsideTheTableReadNothing) {
  // Each name differs from a known one only by a trailing space, a missing or extra letter, or a
  // suffix. Matching must be exact after case and prefix handling, and nothing may be read.
  for (std::string_view name : {"ACDBASSOC", "DIMASSOC ", "ASSOCNETWOR", "ASSOCNETWORKS",
                                "ACDBASSOCNETWORKX", "SSOCNETWORK", "ACAD_TABLE"}) {
    AssocRead read = read_assoc(kAc1032, name, [](Body& b) { b.bl(5).bl(6); });
    EXPECT_FALSE(read.value.has_value()) << name;
    EXPECT_EQ(read.message, "(sound)") << name;
    EXPECT_GT(read.main_left, 0) << name;  // no bits consumed
  }
}

// ---- Actions, dependencies, values

TEST(AssociativeActions, ParameterListsExistFromClassVersionTwo) {
  // Version 2 is the only case that writes the lists; the negative version also checks that the BS
  // reads back signed.
  for (const std::int16_t version : {-1, 0, 1, 2}) {
    const auto action = read_kind<A::Action>(kAc1024, "ASSOCACTION",
                                             [&](Body& b) { write_action_part(b, version); });
    EXPECT_EQ(action.action.class_version, version);
    EXPECT_EQ(action.action.owning_network.value, 0x10u);
    ASSERT_EQ(action.action.dependencies.size(), 1u);
    EXPECT_TRUE(action.action.dependencies[0].is_owned);
    EXPECT_EQ(action.action.dependencies[0].handle.value, 0x12u);
    if (version > 1) {
      EXPECT_EQ(action.action.owned_params, std::vector<Handle>{Handle(0x13)});
      ASSERT_EQ(action.action.value_params.size(), 1u);
      const AssocValueParam& param = action.action.value_params[0];
      EXPECT_EQ(param.name, "P");
      EXPECT_EQ(param.kind, 5);
      ASSERT_EQ(param.variables.size(), 1u);
      EXPECT_EQ(std::get<AssocEvalValue::Real>(param.variables[0].value.value).value, 2.5);
      EXPECT_EQ(param.variables[0].handle.value, 0x14u);
      EXPECT_EQ(param.object.value, 0x15u);
    } else {
      EXPECT_TRUE(action.action.owned_params.empty());
      EXPECT_TRUE(action.action.value_params.empty());
    }
  }
}

TEST(AssociativeActions, TypedValuesFollowTheGroupCode) {
  struct Case {
    std::uint16_t code;
    std::size_t kind;  // variant index of AssocEvalValue::value
    BodyWriter value;
  };
  // Each code selects which field follows. Codes 10, 290 and 256 have no value written, so they
  // read nothing more and keep index 0. The record still ending exactly proves that no bits were
  // consumed. 0xFFFF reads a handle, like 330.
  const std::vector<Case> cases = {
      {10, 0, {}},
      {290, 0, {}},
      {256, 0, {}},  // BS code 11
      {1, 6, [](Body& b) { b.t("txt"); }},
      {40, 1, [](Body& b) { b.bd(1.5); }},
      {70, 3, [](Body& b) { b.bs(3); }},
      {90, 2, [](Body& b) { b.bl(9); }},
      {280, 4, [](Body& b) { b.rc(4); }},
      {330, 5, [](Body& b) { b.h(0x66); }},
      {1071, 2, [](Body& b) { b.bl(9); }},
      {0xFFFF, 5, [](Body& b) { b.h(0x66); }},
  };
  for (const Case& c : cases) {
    const auto dependency =
        read_kind<A::ValueDependency>(kAc1032, "ASSOCVALUEDEPENDENCY", [&](Body& b) {
          write_dependency_part(b, false);
          // A BL of 3 and the name "v", then the group code of the value.
          b.bl(3).t("v");
          // 256 as the BS code 11.
          if (c.code == 256) {
            b.bb(3);
          } else {
            b.bs(c.code);
          }
          if (c.value) c.value(b);
        });
    // The cast lets 0xFFFF compare equal whatever signedness group_code has.
    EXPECT_EQ(static_cast<std::uint16_t>(dependency.variable.value.group_code), c.code);
    EXPECT_EQ(dependency.variable.value.value.index(), c.kind) << c.code;
    EXPECT_EQ(dependency.value_name, "v");
    EXPECT_FALSE(dependency.dependency.name.has_value());
    EXPECT_EQ(dependency.dependency.handle_c.value, 0x23u);
  }
}

TEST(AssociativeActions, DependencyPartWithAndWithoutName) {
  for (const bool named : {false, true}) {
    const auto d = read_kind<A::Dependency>(kAc1018, "ASSOCDEPENDENCY",
                                            [&](Body& b) { write_dependency_part(b, named); });
    EXPECT_EQ(d.dependency.name.has_value(), named);
    // With no name, value_or gives an empty string, so both cases compare the same way.
    EXPECT_EQ(d.dependency.name.value_or(""), named ? "dep" : "");
    EXPECT_TRUE(d.dependency.flags[0]);
    EXPECT_FALSE(d.dependency.flags[1]);
    EXPECT_TRUE(d.dependency.flags[2]);
    EXPECT_EQ(d.dependency.dependent_on.value, 0x20u);
    EXPECT_EQ(d.dependency.handle_a.value, 0x21u);
    EXPECT_EQ(d.dependency.trailing_value, 6);
  }
}

TEST(AssociativeActions, VariableTrailingValueOnlyWhenBitsAreLeft) {
  const auto head = [](Body& b) {
    write_action_part(b, 1);
    // After the action part come a BL, four texts, a real typed value of code 40, a bit, the text
    // "x" and a bit. The trailing BL is left to the caller.
    b.bl(4).t("d1").t("").t("").t("").bs(40).bd(3.0).b(true).t("x").b(false);
  };
  const auto with = read_kind<A::Variable>(kAc1027, "ASSOCVARIABLE", [&](Body& b) {
    head(b);
    b.bl(12);
  });
  EXPECT_EQ(with.texts[0], "d1");
  EXPECT_EQ(with.extra_text, "x");
  EXPECT_EQ(with.trailing_value, 12);
  // With no bit left, or one spare bit, the trailing value stays 0 and nothing is latched. The
  // spare bit stays unread, so main_left equals pad.
  for (const int pad : {0, 1}) {
    AssocRead read = read_assoc(kAc1027, "ASSOCVARIABLE", [&](Body& b) {
      head(b);
      if (pad == 1) b.b(true);
    });
    ASSERT_TRUE(read.value.has_value());
    EXPECT_EQ(read.message, "(sound)");
    EXPECT_EQ(std::get<A::Variable>(read.value->value).trailing_value, 0);
    EXPECT_EQ(read.main_left, pad);
  }
}

// ---- Parameters

TEST(AssociativeParams, ParamValueFromAc1027AndPointReferenceChild) {
  for (const Release rel : {kAc1024, kAc1027}) {
    const auto param = read_kind<A::ActionParam>(rel, "ASSOCACTIONPARAM",
                                                 [](Body& b) { write_param_part(b, "n"); });
    EXPECT_EQ(param.param.name, "n");
    EXPECT_EQ(param.param.param_value, rel.release >= DxfVersion::AC1027 ? 77 : 0);
  }
  for (const std::uint32_t id : {0u, 5u}) {
    const auto point =
        read_kind<A::PointRefActionParam>(kAc1027, "ASSOCPOINTREFACTIONPARAM", [&](Body& b) {
          write_param_part(b, "p");
          // The compound layer: two BS versions, then a one-handle list holding 0x31.
          b.bs(1).bs(2).bl(1).h(0x31);
          // The child: version 3, the id, then handle 0x32. The three fields after it exist only
          // for a non-zero id.
          b.bs(3).bl(id).h(0x32);
          if (id != 0) b.h(0x33).bl(8).h(0x34);
        });
    EXPECT_EQ(point.compound.params, std::vector<Handle>{Handle(0x31)});
    ASSERT_TRUE(point.compound.child.has_value());
    EXPECT_EQ(point.compound.child->handle.value, 0x32u);
    EXPECT_EQ(point.compound.child->handle_3.value, id != 0 ? 0x34u : 0u);
  }
  const auto view =
      read_kind<A::ViewRepActionParam>(kAc1032, "ACDBASSOCVIEWSYMBOLACTIONPARAM", [](Body& b) {
        write_single_param(b);
        b.bs(6);
      });
  EXPECT_EQ(view.view_kind, 2);
  EXPECT_EQ(view.view_value, 6);
  EXPECT_EQ(view.single.dependency_handle.value, 0x30u);
}

TEST(AssociativeParams, HatchManagerCountBeyondTheRecordGivesNoItems) {
  AssocRead read = read_assoc(kAc1032, "ASSOCVIEWREPHATCHMANAGER", [](Body& b) {
    write_param_part(b, "m");
    // A compound part with two versions and an empty list, then manager version 1 and an item
    // count of 100000 with no bits behind it.
    b.bs(0).bs(0).bl(0).bs(1).bl(100000);
  });
  ASSERT_TRUE(read.value.has_value());
  EXPECT_TRUE(std::get<A::ViewRepHatchManager>(read.value->value).items.empty());
  // The count fails its guard, yet the record still gives a value with an empty item list; the
  // message records the failure.
  EXPECT_NE(read.message.find("Invalid DWG array count"), std::string::npos);
}

// ---- Bodies

TEST(AssociativeBodies, SurfaceBodiesByReleaseAndSubKind) {
  // Surface bodies of the older releases go from an empty value-parameter list straight to
  // their own fields; a revolved body ends with one more bit.
  for (const Release rel : {kAc1018, kAc1024, kAc1027}) {
    for (const std::string_view name :
         {"ASSOCNETWORKSURFACEACTIONBODY", "ASSOCPLANESURFACEACTIONBODY",
          "ASSOCEXTENDSURFACEACTIONBODY", "ASSOCBLENDSURFACEACTIONBODY",
          "ASSOCFILLETSURFACEACTIONBODY", "ASSOCREVOLVEDSURFACEACTIONBODY"}) {
      const auto s = read_kind<A::SurfaceActionBody>(rel, name, [&](Body& b) {
        // A BL, then the parameter-based layer without the dependency pair that annotation bodies
        // store.
        b.bl(1);
        write_param_based_body(b, false);
        // The tail shared by all six kinds; the network surface stops here, so its path_value
        // stays 0.
        b.bl(2).h(0x60).b(true).bl(3).b(false).bs(4).bl(5);
        if (name == "ASSOCNETWORKSURFACEACTIONBODY") return;
        b.bl(6);
        if (name == "ASSOCREVOLVEDSURFACEACTIONBODY") b.b(true);
        if (name == "ASSOCEXTENDSURFACEACTIONBODY") b.rc(9);
        // The bits and BS values interleave as bit 1, bit 0, bit 1, BS 7, bit 1, bit 1, BS 8. This
        // gives flags true, false, true, true, true and values 7 and 8.
        if (name == "ASSOCBLENDSURFACEACTIONBODY") b.b(1).b(0).b(1).bs(7).b(1).b(1).bs(8);
        if (name == "ASSOCFILLETSURFACEACTIONBODY") b.bs(2).rd(1).rd(2).rd(3).rd(4);
      });
      EXPECT_EQ(s.body.surface_handle.value, 0x60u);
      EXPECT_EQ(s.body.fourth_value, 5);
      EXPECT_EQ(s.body.path_value, name == "ASSOCNETWORKSURFACEACTIONBODY" ? 0 : 6);
      // Before AC1027 the body holds the one dependency handle and third value 3 from
      // write_param_based_body; from AC1027 both stay empty or 0.
      const bool old = rel.release < DxfVersion::AC1027;
      EXPECT_EQ(s.body.param_body.dependency_handles.size(), old ? 1u : 0u);
      EXPECT_EQ(s.body.param_body.third_value, old ? 3 : 0);
      EXPECT_TRUE(s.body.param_body.dependency_handle.is_null());
      if (name == "ASSOCBLENDSURFACEACTIONBODY") {
        EXPECT_EQ(s.body.blend_values, (std::array<std::int16_t, 2>{7, 8}));
        EXPECT_EQ(s.body.blend_flags, (std::array<bool, 5>{true, false, true, true, true}));
      }
      if (name == "ASSOCFILLETSURFACEACTIONBODY") {
        EXPECT_EQ(s.body.fillet_doubles[3], 4.0);
      }
    }
  }
}

TEST(AssociativeBodies, AnnotationBodiesByReleaseAndSubKind) {
  // Rotated: class version as BS; aligned: as BL. Up to AC1024 the header is a BL and the
  // parameter-based part, from AC1027 a BS, a BL and a handle.
  const auto rotated = read_kind<A::AnnotationActionBody>(
      kAc1032, "ASSOCROTATEDDIMACTIONBODY",
      [](Body& b) { b.bs(2).bl(4).h(0x70).bs(0xFFFF).h(1).h(2); });
  EXPECT_EQ(rotated.body.class_version, -1);
  EXPECT_EQ(rotated.body.annotation_version, 2);
  EXPECT_EQ(rotated.body.body_value, 4);
  EXPECT_EQ(rotated.body.assoc_handle.value, 0x70u);
  for (const Release rel : {kAc1018, kAc1024}) {
    const auto aligned =
        read_kind<A::AnnotationActionBody>(rel, "ASSOCALIGNEDDIMACTIONBODY", [](Body& b) {
          b.bl(3);
          write_param_based_body(b, true);
          // 70000 does not fit a BS, so reading it back whole shows that the aligned class version
          // is a BL.
          b.bl(70000).h(1).h(2);
        });
    EXPECT_EQ(aligned.body.class_version, 70000);
    EXPECT_EQ(aligned.body.body_value, 3);
    EXPECT_EQ(aligned.body.param_body.dependency_handles, std::vector<Handle>{Handle(0x40)});
    EXPECT_EQ(aligned.body.param_body.fourth_value, 4);
    EXPECT_EQ(aligned.body.param_body.dependency_handle.value, 0x41u);
    EXPECT_EQ(aligned.body.node_handles[1].value, 2u);
  }
  const auto angular = read_kind<A::AnnotationActionBody>(
      kAc1032, "ASSOC3POINTANGULARDIMACTIONBODY",
      [](Body& b) { b.bs(2).bl(0).h(0x70).bs(1).h(1).h(2).h(3); });
  EXPECT_EQ(angular.body.node_handles[2].value, 3u);
  const auto leader = read_kind<A::AnnotationActionBody>(
      kAc1032, "ASSOCMLEADERACTIONBODY",
      [](Body& b) { b.bs(2).bl(0).h(0x70).bl(1).bl(2).bl(5).h(7).bl(6).h(8); });
  ASSERT_EQ(leader.body.leader_dependencies.size(), 2u);
  EXPECT_EQ(leader.body.leader_dependencies[1].index, 6);
  EXPECT_EQ(leader.body.leader_dependencies[1].handle.value, 8u);
}

void write_matrix(Body& b, double first) {
  // Writes first, first + 1, ..., first + 15; with first = 30, element 15 is 45.
  for (int k = 0; k < 16; ++k) b.bd(first + k);
}

TEST(AssociativeBodies, ArrayItemsByFlags) {
  const auto params =
      read_kind<A::ArrayParameters>(kAc1032, "ASSOCARRAYPOLARPARAMETERS", [](Body& b) {
        b.bl(1).bl(2).t("arr");
        // Each item is four BLs and a flag BL. Flag 0 gives a single matrix; flag 18, on the
        // second item, adds a second matrix and an item handle.
        b.bl(1).bl(2).bl(3).bl(4).bl(0);
        write_matrix(b, 0);
        b.bl(1).bl(2).bl(3).bl(4).bl(18);
        write_matrix(b, 10);
        write_matrix(b, 20);
        b.h(0x80);
        // Three tail values read after the items; tail_values[2] is 9.
        b.bl(7).bl(8).bl(9);
      });
  ASSERT_EQ(params.parameters.items.size(), 2u);
  EXPECT_FALSE(params.parameters.items[0].second_matrix.has_value());
  EXPECT_FALSE(params.parameters.items[0].item_handle.has_value());
  EXPECT_EQ((*params.parameters.items[1].second_matrix)[0], 20.0);
  EXPECT_EQ(params.parameters.items[1].item_handle->value, 0x80u);
  EXPECT_EQ(params.parameters.tail_values[2], 9);
  EXPECT_EQ(params.parameters.array_name, "arr");

  const auto modify =
      read_kind<A::ArrayModifyActionBody>(kAc1027, "ASSOCARRAYMODIFYACTIONBODY", [](Body& b) {
        b.bl(1).bl(2).t("a").bl(3).bl(2).t("b");
        // The first item's flag is 0, and here it is followed by an offset point and a handle
        // instead of a matrix.
        b.bl(1).bl(2).bl(3).bl(4).bl(0);
        b.bd3({1, 2, 3}).h(0x81);
        // Flag 4 gives a matrix starting at 5 and then the item handle 0x82, with no offset point.
        b.bl(1).bl(2).bl(3).bl(4).bl(4);
        write_matrix(b, 5);
        b.h(0x82);
        // The body's own matrix, 30 to 45, follows the items.
        write_matrix(b, 30);
        // A BS, a count of one modified item, and that item's three values, the third of which is
        // 6.
        b.bs(1).bl(1).bl(4).bl(5).bl(6);
      });
  const AssocArrayBodyData& body = modify.body;
  ASSERT_EQ(body.items.size(), 2u);
  EXPECT_TRUE(body.items[0].has_offset);
  EXPECT_EQ(body.items[0].offset_point, (Vector3{1, 2, 3}));
  EXPECT_FALSE(body.items[1].has_offset);
  EXPECT_EQ(body.items[1].matrix[0], 5.0);
  EXPECT_EQ(body.items[1].item_handle->value, 0x82u);
  EXPECT_EQ(body.matrix[15], 45.0);
  ASSERT_EQ(modify.modified_items.size(), 1u);
  EXPECT_EQ(modify.modified_items[0][2], 6);
}

// ---- Sub-entities and curves

TEST(AssociativeSubents, EdgeCurvesAndTheirTokens) {
  const auto edge = [](std::uint32_t kind, const BodyWriter& curve) {
    return read_kind<A::EdgeActionParam>(kAc1027, "ASSOCEDGEACTIONPARAM", [&](Body& b) {
      write_single_param(b);
      // The edge handle, a bit, then the curve kind as a BL; the curve's tokens follow.
      b.h(0x90).b(true).bl(kind);
      if (curve) curve(b);
    });
  };
  // Kind 19 maps to curve type 3 in assoc_curve_type, and no geometry is written or read for it.
  const auto line = edge(19, {});
  EXPECT_EQ(line.subent.curve_type, 3);
  EXPECT_TRUE(line.subent.values.empty());
  EXPECT_EQ(line.edge_handle.value, 0x90u);
  // A composite of a segment and a NURBS curve.
  const auto composite = edge(47, [](Body& b) {
    // A two-element composite. Kind 47 is absent from assoc_curve_type, so curve_type is 0.
    b.bl(2).bl(23).bd3({1, 1, 1}).bd3({2, 2, 2});
    b.bl(42).b(true).b(false).bl(3).bd(0.5);
    b.bl(1).bl(0).bl(0).bd(7);
    b.bl(0).bl(0).bl(0);
    b.bl(1).bl(0).bl(0).bd3({3, 3, 3});
  });
  EXPECT_EQ(composite.subent.curve_type, 0);
  ASSERT_EQ(composite.subent.values.size(), 1u + 1 + 2 + 1 + 4 + 4 + 3 + 4);
  EXPECT_EQ(std::get<Vector3>(composite.subent.values.back().value), (Vector3{3, 3, 3}));
  // Eight composites deep, an element of kind 47 appends its kind token only; one of kind 11
  // is read in full.
  for (const std::uint32_t inner : {47u, 11u}) {
    // Each of the eight levels writes an element count of 1 and a kind, giving 16 tokens. An
    // innermost kind 11 adds three points and four reals, 23 in all.
    const auto deep = edge(47, [&](Body& b) {
      for (int k = 0; k < 7; ++k) b.bl(1).bl(47);
      b.bl(1).bl(inner);
      if (inner == 11) {
        for (int k = 0; k < 3; ++k) b.bd3({1, 2, 3});
        for (int k = 0; k < 4; ++k) b.bd(k);
      }
    });
    EXPECT_EQ(deep.subent.values.size(), 16u + (inner == 11 ? 7u : 0u));
  }
}

TEST(AssociativeSubents, ArcsOfOlderDrawingsHoldOneRealFewer) {
  struct Case {
    Release rel;
    std::uint32_t kind;
    int reals;
  };
  for (const Case c : {Case{kAc1018, 11, 3}, Case{kAc1018, 17, 4}, Case{kAc1024, 17, 4},
                       Case{kAc1027, 11, 4}, Case{kAc1027, 17, 5}}) {
    SCOPED_TRACE(testing::Message() << c.rel.release.name() << " kind " << c.kind);
    // The arc alone, then as the only element of a composite: both must end with the record.
    for (const bool composite : {false, true}) {
      const auto edge =
          read_kind<A::EdgeActionParam>(c.rel, "ASSOCEDGEACTIONPARAM", [&](Body& b) {
            write_single_param(b);
            b.h(0).b(true).bl(composite ? 47 : c.kind);
            if (composite) b.bl(1).bl(c.kind);
            b.bd3({1, 2, 0}).bd3({0, 0, 1}).bd3({1, 0, 0});
            for (int k = 0; k < c.reals; ++k) b.bd(10.0 + k);
          });
      // A composite adds its element count and kind as two tokens before the arc's three points.
      // The reals are written from 10, so the last one is 9 + reals, e.g. 13 for four reals.
      const std::size_t head = composite ? 2 : 0;
      ASSERT_EQ(edge.subent.values.size(), head + 3 + static_cast<std::size_t>(c.reals));
      EXPECT_EQ(std::get<double>(edge.subent.values.back().value), 9.0 + c.reals);
    }
  }
}

TEST(AssociativeSubents, GeometryDependencyKeepsSixtyFourValues) {
  const auto geom = read_kind<A::GeomDependency>(kAc1032, "ASSOCGEOMDEPENDENCY", [](Body& b) {
    write_dependency_part(b, false);
    // The sub-entity kind 5 is not stored as text; the class name is derived from it.
    b.bs(1).b(true).b(false).bl(5);
    for (int k = 0; k < 64; ++k) b.bl(static_cast<std::uint32_t>(k));
    b.b(true);
  });
  EXPECT_EQ(geom.subent_values.size(), 64u);
  EXPECT_TRUE(geom.trailing_flag);
  EXPECT_EQ(geom.subent_class, "AcDbAssocAsmBasedEntityPersSubentId");

  // Eighty values: 64 kept, the flag read from the bits after the 64th.
  AssocRead more = read_assoc(kAc1032, "ASSOCGEOMDEPENDENCY", [](Body& b) {
    write_dependency_part(b, false);
    // Kind 1 selects the single-edge class. After 64 zero values, the stored trailing flag comes
    // from the bits that follow.
    b.bs(1).b(true).b(false).bl(1);
    for (int k = 0; k < 64; ++k) b.bl(0);
    b.bl(1);  // BL code 01: its first bit is 0
    for (int k = 0; k < 15; ++k) b.bl(0);
  });
  ASSERT_TRUE(more.value.has_value());
  const auto& g = std::get<A::GeomDependency>(more.value->value);
  EXPECT_EQ(g.subent_values.size(), 64u);
  EXPECT_FALSE(g.trailing_flag);
  EXPECT_EQ(g.subent_class, "AcDbAssocSingleEdgePersSubentId");
  EXPECT_EQ(more.message, "(sound)");
}

TEST(AssociativeSubents, OlderGeometryDependenciesNameTheirClass) {
  // Before AC1027 the class name stands where later records keep the flag and the kind.
  for (const Release rel : {kAc1015, kAc1021}) {
    const auto geom = read_kind<A::GeomDependency>(rel, "ACDBASSOCGEOMDEPENDENCY", [](Body& b) {
      write_dependency_part(b, false);
      // The name is written with its NUL, 26 bytes, and comes back without it. The three BLs
      // become the values, and subent_kind keeps 0.
      b.bs(0).b(true).t(std::string("AcDbAssocEdgePersSubentId\0", 26)).bl(0).bl(3).bl(4).b(false);
    });
    EXPECT_EQ(geom.subent_class, "AcDbAssocEdgePersSubentId");
    EXPECT_EQ(geom.subent_kind, 0);
    EXPECT_EQ(geom.subent_values, (std::vector<std::int32_t>{0, 3, 4}));
    EXPECT_TRUE(geom.geom_flag);
  }
}

TEST(AssociativeSubents, ManagerEndingAfterItsHeader) {
  AssocRead assoc =
      read_assoc(kAc1032, "ASSOCPERSSUBENTMANAGER", [](Body& b) { b.bl(1).bl(2).bl(3).bl(4); });
  ASSERT_TRUE(assoc.value.has_value());
  const auto& manager = std::get<A::AssocPersSubentManager>(assoc.value->value);
  EXPECT_TRUE(manager.values.empty());
  EXPECT_FALSE(manager.trailing_flag);
  EXPECT_NE(assoc.message, "(sound)");

  const auto plain = read_kind<A::PersSubentManager>(
      kAc1032, "ACDBPERSSUBENTMANAGER", [](Body& b) { b.bl(1).bl(2).bl(3).bl(4).bl(5); });
  EXPECT_TRUE(plain.data.values.empty());
  EXPECT_EQ(plain.data.header_values[4], 5);
}

// ---- Constraint groups

void write_group_head(Body& b, std::uint32_t nodes) {
  write_action_part(b, 1);
  // A BL and a bit, then three points, of which the second is plane[1] = (1, 0, 0), then handle
  // 0xA0.
  b.bl(1).b(true).bd3({0, 0, 0}).bd3({1, 0, 0}).bd3({0, 1, 0}).h(0xA0);
  // A one-handle group list holding 0xA1; the node count follows it.
  b.bl(1).h(0xA1);
  b.bl(nodes);
}

TEST(AssociativeConstraints, NodeCountZeroEndsAfterTheHandleList) {
  const auto group = read_kind<A::ConstraintGroup>(kAc1032, "ASSOC2DCONSTRAINTGROUP",
                                                   [](Body& b) { write_group_head(b, 0); });
  EXPECT_TRUE(group.group.nodes.empty());
  EXPECT_EQ(group.group.group_handles, std::vector<Handle>{Handle(0xA1)});
  EXPECT_EQ(group.group.plane[1], (Vector3{1, 0, 0}));
}

TEST(AssociativeConstraints, EntriesNamesAndNodeBodies) {
  for (const Release rel : {kAc1027, kAc1032}) {
    // Node header: BL id, a BL connection count of 1, the connection 9, then RC flags 3.
    const auto node_header = [&](Body& b, std::uint32_t id) { b.bl(id).bl(1).bl(9).rc(3); };
    // Node count 6, entry count 7: six entries. Names: parallel (mixed case), vertical,
    // distance, point.
    const auto group = read_kind<A::ConstraintGroup>(rel, "ASSOC2DCONSTRAINTGROUP", [&](Body& b) {
      write_group_head(b, 6);
      b.bl(1).bl(0).b(true);  // root: id, no connections, flag
      b.bl(4).t("acPARALLELconstraint").t("AcVerticalConstraint").t("AcDistanceConstraint");
      b.t("AcConstrainedPoint");
      b.bl(7);
      // Indexes 1 to 4 select the four names in table order. Index 0 names nothing, and 9 lies
      // past the four-name table.
      const std::uint32_t indexes[] = {1, 2, 3, 4, 0, 9};
      for (int k = 0; k < 6; ++k) b.b(k == 1).bl(indexes[k]).bl(100 + k);
      node_header(b, 0);  // takes the entry id
      // The parallel node reads bits false and true and stores no extra value; with false and
      // false, as for the vertical node next, the BL 42 follows as its extra.
      b.bl(1).b(false).b(true);
      node_header(b, 7);
      b.bl(1).b(false).b(false).bl(42);
      node_header(b, 8);
      b.bl(1).b(false).b(false).h(1).h(2).rc(0);
      node_header(b, 9);
      b.h(0).bl(5);
      node_header(b, 10);  // name index 0: no name, no data
      node_header(b, 11);  // name index past the table
    });
    const auto& nodes = group.group.nodes;
    // The root node plus the six entries the node count allows, although the entry count says 7.
    ASSERT_EQ(nodes.size(), 7u);
    EXPECT_EQ(nodes[0].node_flags, 1);
    EXPECT_EQ(nodes[1].node_id, 100);
    EXPECT_EQ(nodes[1].node_flags, 3);
    EXPECT_EQ(nodes[1].connections, std::vector<std::int32_t>{9});
    EXPECT_FALSE(std::get<AssocConstraintNodeData::Orientation>(nodes[1].data.value).extra);
    EXPECT_EQ(nodes[2].node_id, 7);
    EXPECT_TRUE(nodes[2].entry_flag);
    EXPECT_EQ(std::get<AssocConstraintNodeData::Orientation>(nodes[2].data.value).extra, 42);
    EXPECT_FALSE(std::get<AssocConstraintNodeData::Distance>(nodes[3].data.value).point);
    EXPECT_EQ(std::get<AssocConstraintNodeData::Point>(nodes[4].data.value).value, 5);
    EXPECT_TRUE(nodes[5].class_name.empty());
    EXPECT_EQ(nodes[5].data.value.index(), 0u);
    EXPECT_TRUE(nodes[6].class_name.empty());
  }
}

TEST(AssociativeConstraints, NodeCountBelowEntryCount) {
  const auto group = read_kind<A::ConstraintGroup>(kAc1032, "ASSOC2DCONSTRAINTGROUP", [](Body& b) {
    write_group_head(b, 2);
    // The root, then a one-name table holding the fixed constraint.
    b.bl(1).bl(0).b(false);
    b.bl(1).t("AcFixedConstraint");
    // The entry count is 5, but only as many entries as the node count, 2, are read; the record
    // ending exactly proves it.
    b.bl(5);
    for (int k = 0; k < 2; ++k) b.b(false).bl(1).bl(k + 1);
    // Each node header carries id 0, so the node takes its entry's id. The plain body's first BL,
    // k, becomes header.value, which is 1 for the second node.
    for (int k = 0; k < 2; ++k) b.bl(0).bl(0).rc(0).bl(k).b(true).b(false);
  });
  ASSERT_EQ(group.group.nodes.size(), 3u);
  EXPECT_EQ(group.group.nodes[2].node_id, 2);
  EXPECT_EQ(std::get<AssocConstraintNodeData::Plain>(group.group.nodes[2].data.value).header.value,
            1);
}

TEST(AssociativeConstraints, OlderGroupsStoreNamesWithTheirNodes) {
  // Before AC1027: node count, a second count, then per node its class name, BL id, RC flags
  // and connections; circles have three reals, and a line bounded on one side one end point.
  for (const Release rel : {kAc1018, kAc1024}) {
    const auto group = read_kind<A::ConstraintGroup>(rel, "ASSOC2DCONSTRAINTGROUP", [](Body& b) {
      write_group_head(b, 3);
      // The second count of the older layout.
      b.bl(3);
      b.t(std::string("AcConstrainedCircle\0", 20)).bl(1).rc(1).bl(1).bl(3);
      // Handle 0xD0, a BL, three points and three reals; the fourth real keeps 0, so reals reads
      // 2, 0, 6, 0.
      b.h(0xD0).bl(0).bd3({1, 2, 0}).bd3({0, 0, 1}).bd3({1, 0, 0}).bd(2).bd(0).bd(6);
      b.t("AcConstrainedBoundedLine").bl(2).rc(1).bl(0);
      // A set bit means one end point, so point_4 keeps its zero default.
      b.h(0xD1).bl(0).bd3({1, 1, 0}).bd3({0, 1, 0}).b(true).bd3({1, 1, 0});
      b.t("AcConstrainedBoundedLine").bl(3).rc(0).bl(0);
      // A clear bit means two end points, the second becoming point_4 = (2, 2, 0).
      b.h(0xD2).bl(0).bd3({1, 1, 0}).bd3({0, 1, 0}).b(false).bd3({1, 1, 0}).bd3({2, 2, 0});
    });
    const auto& nodes = group.group.nodes;
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[0].class_name, "AcConstrainedCircle");
    const auto& circle = std::get<AssocConstraintNodeData::Circle>(nodes[0].data.value);
    EXPECT_EQ(circle.geometry.value, 0xD0u);
    EXPECT_EQ(circle.reals, (std::array<double, 4>{2, 0, 6, 0}));
    EXPECT_EQ(nodes[1].node_id, 2);
    EXPECT_EQ(nodes[1].node_flags, 1);
    EXPECT_EQ(std::get<AssocConstraintNodeData::BoundedLine>(nodes[1].data.value).point_4,
              Vector3{});
    EXPECT_EQ(std::get<AssocConstraintNodeData::BoundedLine>(nodes[2].data.value).point_4,
              (Vector3{2, 2, 0}));
  }
}

// ---- DIMASSOC

void write_reference(Body& b, std::uint8_t type, bool next) {
  // A type other than 0 adds a path block; types 6 and 11 add an intersection part. The bit at the
  // end says whether the next reference chains onto the same slot.
  b.t("AcDbOsnapPointRef").rc(type).bl(1).h(0xB0);
  if (type != 0) b.bl(1).bl(2).bl(1).t("path");
  b.bd(0.5).bd(1).bd(2).bd(3);
  if (type == 6 || type == 11) b.bl(1).h(0xB1).bl(3).bl(4).bl(0);
  b.b(next);
}

TEST(AssociativeDimAssoc, SlotsReferencesAndTheirLimit) {
  const auto none =
      read_kind<A::DimAssoc>(kAc1018, "DIMASSOC", [](Body& b) { b.bl(0).b(true).rc(2).h(0xC0); });
  for (const auto& slot : none.data.slots) EXPECT_TRUE(slot.empty());
  EXPECT_EQ(none.data.dimension_handle.value, 0xC0u);

  const auto two = read_kind<A::DimAssoc>(kAc1032, "ACDBDIMASSOC", [](Body& b) {
    // Mask 5 is binary 101, so the two references land in slots 0 and 2 and slot 1 stays empty.
    b.bl(5).b(false).rc(0).h(0xC0);
    write_reference(b, 0, false);
    write_reference(b, 6, false);
  });
  EXPECT_EQ(two.data.slots[0].size(), 1u);
  EXPECT_TRUE(two.data.slots[1].empty());
  ASSERT_EQ(two.data.slots[2].size(), 1u);
  EXPECT_TRUE(two.data.slots[0][0].main_paths.empty());
  EXPECT_EQ(two.data.slots[2][0].main_paths, std::vector<std::string>{"path"});
  EXPECT_EQ(two.data.slots[2][0].intersect_handles, std::vector<Handle>{Handle(0xB1)});
  EXPECT_EQ(two.data.slots[2][0].point, (Vector3{1, 2, 3}));

  const auto chained = read_kind<A::DimAssoc>(kAc1032, "DIMASSOC", [](Body& b) {
    // Mask 15 selects every slot, but each reference sets the chain bit, so all six go to slot 0.
    // The sixth still sets it, yet nothing more is read and the record ends there.
    b.bl(15).b(false).rc(0).h(0xC0);
    for (int k = 0; k < 6; ++k) write_reference(b, k == 2 ? 11 : 5, true);
  });
  EXPECT_EQ(chained.data.slots[0].size(), 6u);
  for (int s = 1; s < 4; ++s) EXPECT_TRUE(chained.data.slots[s].empty());
  // Only the type-11 reference carries intersect values 3, 4 and 0; the type-5 reference before it
  // has none.
  EXPECT_EQ(chained.data.slots[0][2].intersect_values[1], 4);
  EXPECT_TRUE(chained.data.slots[0][1].intersect_handles.empty());
}

}  // namespace
}  // namespace draftkit::dwg::object_reader::associative
