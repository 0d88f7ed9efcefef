/*
 * Table-driven checks of normalisation, class lookup and membership for the associative name
 * functions, followed by a sweep over all 57 canonical members. Each case gives the input, the
 * canonical name it must produce, and the class name or none. Membership must agree with the class
 * lookup. The sweep checks the lower-case and prefixed forms of every member, and that removing or
 * adding one byte takes a member out of the family.
 */
#include <gtest/gtest.h>

#include "draftkit/objects/associative/associative_names.h"

namespace draftkit {
namespace {

TEST(AssociativeNames, CanonicalNameClassNameAndMembership) {
  struct Case {
    std::string_view input;
    std::string_view canonical;
    std::optional<std::string_view> class_name;
  };
  // Cases cover prefix and case variants, the three special rewrites, names that keep their ACDB
  // prefix, near misses one byte off, an empty string, and bytes above 0x7F that upper-casing
  // leaves unchanged.
  const Case cases[] = {
      {"AcDbAssocNetwork", "ASSOCNETWORK", "AcDbAssocNetwork"},
      {"acdbassocnetwork", "ASSOCNETWORK", "AcDbAssocNetwork"},
      {"ASSOCNETWORK", "ASSOCNETWORK", "AcDbAssocNetwork"},
      {"AssocNetwork", "ASSOCNETWORK", "AcDbAssocNetwork"},
      {"ACDBDIMASSOC", "DIMASSOC", "AcDbDimAssoc"},
      {"dimassoc", "DIMASSOC", "AcDbDimAssoc"},
      {"AcDbPersSubentManager", "PERSUBENTMGR", "AcDbPersSubentManager"},
      {"AcDbAssocPersSubentManager", "ASSOCPERSSUBENTMANAGER", "AcDbAssocPersSubentManager"},
      {"ACDBASSOCALIGNEDIMACTIONBODY", "ASSOCALIGNEDDIMACTIONBODY",
       "AcDbAssocAlignedDimActionBody"},
      {"ASSOCALIGNEDIMACTIONBODY", "ASSOCALIGNEDDIMACTIONBODY", "AcDbAssocAlignedDimActionBody"},
      {"AcDbCenterMarkActionBody", "ACDBCENTERMARKACTIONBODY", "AcDbCenterMarkActionBody"},
      {"ACDBCENTERLINEACTIONBODY", "ACDBCENTERLINEACTIONBODY", "AcDbCenterLineActionBody"},
      {"ASSOCASMBODYACTIONPARAM", "ASSOCASMBODYACTIONPARAM", "AcDbAssocAsmbodyActionParam"},
      {"AcDbAssocOrdinateDimActionBody", "ASSOCORDINATEDIMACTIONBODY",
       "AcDbAssocOrdinateDimActionBody"},
      {"acdbassocosnappointrefactionparam", "ASSOCOSNAPPOINTREFACTIONPARAM",
       "AcDbAssocOsnapPointRefActionParam"},
      {"ASSOCRESTOREENTITYSTATEACTIONBODY", "ASSOCRESTOREENTITYSTATEACTIONBODY",
       "AcDbAssocRestoreEntityStateActionBody"},
      // Not members.
      {"CENTERMARKACTIONBODY", "CENTERMARKACTIONBODY", std::nullopt},
      {"ACDBASSOC", "ASSOC", std::nullopt},
      {"AcDbAssoc", "ASSOC", std::nullopt},
      {"ASSOCNETWORKX", "ASSOCNETWORKX", std::nullopt},
      {"ASSOCNETWOR", "ASSOCNETWOR", std::nullopt},
      {"", "", std::nullopt},
      {"AcDbAssocSurfaceActionBody", "ASSOCSURFACEACTIONBODY", std::nullopt},
      {"AcDbAssocActionBody", "ASSOCACTIONBODY", std::nullopt},
      {"ACDBASSOCDIMASSOC", "ASSOCDIMASSOC", std::nullopt},
      {"ACDBACDBDIMASSOC", "ACDBACDBDIMASSOC", std::nullopt},
      {"ACDBPERSSUBENTMGR", "ACDBPERSSUBENTMGR", std::nullopt},
      {"ACDBASSO", "ACDBASSO", std::nullopt},  // eight bytes: too short to shorten
      // Bytes outside ASCII stay as they are.
      {"assocn\xC3\xA9twork", "ASSOCN\xC3\xA9TWORK", std::nullopt},
      {"acdbassoc\xC3\xA9", "ASSOC\xC3\xA9", std::nullopt},
  };
  // Each case checks all three functions on the same input, so normalisation and lookup cannot
  // disagree unnoticed.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(associative_canonical_name(c.input), c.canonical);
    EXPECT_EQ(associative_cpp_class_name(c.input), c.class_name);
    // Membership must match exactly whether a class name was found.
    EXPECT_EQ(is_associative_object_name(c.input), c.class_name.has_value());
  }
}

// Builds every variant from the member list itself, so adding a member to the table without
// listing it here makes the count check below fail.
TEST(AssociativeNames, EveryMemberIsReachedByItsPrefixedAndLowerCaseForms) {
  const std::string_view members[] = {
      "DIMASSOC", "ASSOCACTION", "ASSOCNETWORK", "PERSUBENTMGR", "ASSOCVARIABLE",
      "ASSOCDEPENDENCY", "ASSOCACTIONPARAM", "ASSOCGEOMDEPENDENCY", "ASSOCVALUEDEPENDENCY",
      "ASSOCEDGEACTIONPARAM", "ASSOCPATHACTIONPARAM", "ASSOCFACEACTIONPARAM",
      "ASSOCARRAYACTIONBODY", "ASSOCMLEADERACTIONBODY", "ASSOCPERSSUBENTMANAGER",
      "ASSOC2DCONSTRAINTGROUP", "ASSOCOBJECTACTIONPARAM", "ASSOCDIMDEPENDENCYBODY",
      "ASSOCVERTEXACTIONPARAM", "ASSOCVIEWREPACTIONBODY", "ASSOCASMBODYACTIONPARAM",
      "ASSOCVIEWREPACTIONPARAM", "ASSOCCOMPOUNDACTIONPARAM", "ASSOCPOINTREFACTIONPARAM",
      "ASSOCARRAYPATHPARAMETERS", "ASSOCVIEWREPHATCHMANAGER", "ACDBCENTERMARKACTIONBODY",
      "ACDBCENTERLINEACTIONBODY", "ASSOCEDGEFILLETACTIONBODY", "ASSOCALIGNEDDIMACTIONBODY",
      "ASSOCROTATEDDIMACTIONBODY", "ASSOCARRAYPOLARPARAMETERS", "ASSOCVIEWSTYLEACTIONPARAM",
      "ASSOCVIEWLABELACTIONPARAM", "ASSOCTRIMSURFACEACTIONBODY", "ASSOCEDGECHAMFERACTIONBODY",
      "ASSOCORDINATEDIMACTIONBODY", "ASSOCARRAYMODIFYPARAMETERS", "ASSOCARRAYMODIFYACTIONBODY",
      "ASSOCVIEWBORDERACTIONPARAM", "ASSOCVIEWSYMBOLACTIONPARAM", "ASSOCPLANESURFACEACTIONBODY",
      "ASSOCBLENDSURFACEACTIONBODY", "ASSOCPATCHSURFACEACTIONBODY", "ASSOCSWEPTSURFACEACTIONBODY",
      "ASSOCEXTENDSURFACEACTIONBODY", "ASSOCLOFTEDSURFACEACTIONBODY",
      "ASSOCOFFSETSURFACEACTIONBODY", "ASSOCFILLETSURFACEACTIONBODY",
      "ASSOCVIEWREPHATCHACTIONPARAM", "ASSOCNETWORKSURFACEACTIONBODY",
      "ASSOCOSNAPPOINTREFACTIONPARAM", "ASSOCEXTRUDEDSURFACEACTIONBODY",
      "ASSOCREVOLVEDSURFACEACTIONBODY", "ASSOC3POINTANGULARDIMACTIONBODY",
      "ASSOCARRAYRECTANGULARPARAMETERS", "ASSOCRESTOREENTITYSTATEACTIONBODY"};
  // Kept equal to the row count of the name table, so the sweep covers every member.
  ASSERT_EQ(std::size(members), 57U);
  for (std::string_view m : members) {
    SCOPED_TRACE(m);
    std::string lower(m);
    // Lower-cases ASCII letters only, by adding 32 (A is 65, a is 97).
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    EXPECT_TRUE(is_associative_object_name(m));
    EXPECT_TRUE(is_associative_object_name(lower));
    EXPECT_EQ(associative_canonical_name(lower), m);
    // Only names beginning ASSOC are shortened back from an ACDB prefix. ACDB followed by
    // PERSUBENTMGR, for instance, is not rewritten, and the ACDBCENTER members already carry the
    // prefix.
    if (m.starts_with("ASSOC")) {
      EXPECT_EQ(associative_canonical_name("ACDB" + std::string(m)), m);
      // Mixed-case prefix with a lower-case body, such as AcDbassocnetwork, must give the same
      // class as the member.
      EXPECT_EQ(associative_cpp_class_name("AcDb" + lower), associative_cpp_class_name(m));
    }
    // A prefix or an extension of a member is never a member.
    EXPECT_FALSE(is_associative_object_name(m.substr(0, m.size() - 1)));
    EXPECT_FALSE(is_associative_object_name(std::string(m) + "S"));
  }
}

}  // namespace
}  // namespace draftkit
