/*
 * Maps a stored object name to the canonical form of the associative family and looks it up in a
 * fixed table of 57 canonical names paired with class names. associative_canonical_name
 * upper-cases the name, shortens the ACDBASSOC prefix and rewrites three special spellings. Both
 * public lookups run that normalisation first and then scan the table for an exact match. The
 * class names returned are views of string literals in the table, so they outlive the temporary
 * canonical string built for each lookup.
 */
#include "draftkit/objects/associative/associative_names.h"

#include "draftkit/types/ascii_case.h"

#include <array>

namespace draftkit {
namespace {

// One table entry: the canonical upper-case name matched after normalisation, and the class name
// returned for it.
struct Row {
  std::string_view canonical;
  std::string_view class_name;
};

// Grouped by length so that a lookup compares few names; the comparison is always on the
// whole name.
constexpr std::array<Row, 57> kRows{{
    {"DIMASSOC", "AcDbDimAssoc"},
    {"ASSOCACTION", "AcDbAssocAction"},
    {"ASSOCNETWORK", "AcDbAssocNetwork"},
    {"PERSUBENTMGR", "AcDbPersSubentManager"},
    {"ASSOCVARIABLE", "AcDbAssocVariable"},
    {"ASSOCDEPENDENCY", "AcDbAssocDependency"},
    {"ASSOCACTIONPARAM", "AcDbAssocActionParam"},
    {"ASSOCGEOMDEPENDENCY", "AcDbAssocGeomDependency"},
    {"ASSOCVALUEDEPENDENCY", "AcDbAssocValueDependency"},
    {"ASSOCEDGEACTIONPARAM", "AcDbAssocEdgeActionParam"},
    {"ASSOCPATHACTIONPARAM", "AcDbAssocPathActionParam"},
    {"ASSOCFACEACTIONPARAM", "AcDbAssocFaceActionParam"},
    {"ASSOCARRAYACTIONBODY", "AcDbAssocArrayActionBody"},
    {"ASSOCMLEADERACTIONBODY", "AcDbAssocMLeaderActionBody"},
    {"ASSOCPERSSUBENTMANAGER", "AcDbAssocPersSubentManager"},
    {"ASSOC2DCONSTRAINTGROUP", "AcDbAssoc2dConstraintGroup"},
    {"ASSOCOBJECTACTIONPARAM", "AcDbAssocObjectActionParam"},
    {"ASSOCDIMDEPENDENCYBODY", "AcDbAssocDimDependencyBody"},
    {"ASSOCVERTEXACTIONPARAM", "AcDbAssocVertexActionParam"},
    {"ASSOCVIEWREPACTIONBODY", "AcDbAssocViewRepActionBody"},
    {"ASSOCASMBODYACTIONPARAM", "AcDbAssocAsmbodyActionParam"},
    {"ASSOCVIEWREPACTIONPARAM", "AcDbAssocViewRepActionParam"},
    {"ASSOCCOMPOUNDACTIONPARAM", "AcDbAssocCompoundActionParam"},
    {"ASSOCPOINTREFACTIONPARAM", "AcDbAssocPointRefActionParam"},
    {"ASSOCARRAYPATHPARAMETERS", "AcDbAssocArrayPathParameters"},
    {"ASSOCVIEWREPHATCHMANAGER", "AcDbAssocViewRepHatchManager"},
    {"ACDBCENTERMARKACTIONBODY", "AcDbCenterMarkActionBody"},
    {"ACDBCENTERLINEACTIONBODY", "AcDbCenterLineActionBody"},
    {"ASSOCEDGEFILLETACTIONBODY", "AcDbAssocEdgeFilletActionBody"},
    {"ASSOCALIGNEDDIMACTIONBODY", "AcDbAssocAlignedDimActionBody"},
    {"ASSOCROTATEDDIMACTIONBODY", "AcDbAssocRotatedDimActionBody"},
    {"ASSOCARRAYPOLARPARAMETERS", "AcDbAssocArrayPolarParameters"},
    {"ASSOCVIEWSTYLEACTIONPARAM", "AcDbAssocViewStyleActionParam"},
    {"ASSOCVIEWLABELACTIONPARAM", "AcDbAssocViewLabelActionParam"},
    {"ASSOCTRIMSURFACEACTIONBODY", "AcDbAssocTrimSurfaceActionBody"},
    {"ASSOCEDGECHAMFERACTIONBODY", "AcDbAssocEdgeChamferActionBody"},
    {"ASSOCORDINATEDIMACTIONBODY", "AcDbAssocOrdinateDimActionBody"},
    {"ASSOCARRAYMODIFYPARAMETERS", "AcDbAssocArrayModifyParameters"},
    {"ASSOCARRAYMODIFYACTIONBODY", "AcDbAssocArrayModifyActionBody"},
    {"ASSOCVIEWBORDERACTIONPARAM", "AcDbAssocViewBorderActionParam"},
    {"ASSOCVIEWSYMBOLACTIONPARAM", "AcDbAssocViewSymbolActionParam"},
    {"ASSOCPLANESURFACEACTIONBODY", "AcDbAssocPlaneSurfaceActionBody"},
    {"ASSOCBLENDSURFACEACTIONBODY", "AcDbAssocBlendSurfaceActionBody"},
    {"ASSOCPATCHSURFACEACTIONBODY", "AcDbAssocPatchSurfaceActionBody"},
    {"ASSOCSWEPTSURFACEACTIONBODY", "AcDbAssocSweptSurfaceActionBody"},
    {"ASSOCEXTENDSURFACEACTIONBODY", "AcDbAssocExtendSurfaceActionBody"},
    {"ASSOCLOFTEDSURFACEACTIONBODY", "AcDbAssocLoftedSurfaceActionBody"},
    {"ASSOCOFFSETSURFACEACTIONBODY", "AcDbAssocOffsetSurfaceActionBody"},
    {"ASSOCFILLETSURFACEACTIONBODY", "AcDbAssocFilletSurfaceActionBody"},
    {"ASSOCVIEWREPHATCHACTIONPARAM", "AcDbAssocViewRepHatchActionParam"},
    {"ASSOCNETWORKSURFACEACTIONBODY", "AcDbAssocNetworkSurfaceActionBody"},
    {"ASSOCOSNAPPOINTREFACTIONPARAM", "AcDbAssocOsnapPointRefActionParam"},
    {"ASSOCEXTRUDEDSURFACEACTIONBODY", "AcDbAssocExtrudedSurfaceActionBody"},
    {"ASSOCREVOLVEDSURFACEACTIONBODY", "AcDbAssocRevolvedSurfaceActionBody"},
    {"ASSOC3POINTANGULARDIMACTIONBODY", "AcDbAssoc3PointAngularDimActionBody"},
    {"ASSOCARRAYRECTANGULARPARAMETERS", "AcDbAssocArrayRectangularParameters"},
    {"ASSOCRESTOREENTITYSTATEACTIONBODY", "AcDbAssocRestoreEntityStateActionBody"},
}};

// Nine-byte prefix that is shortened to ASSOC, so for example ACDBASSOCNETWORK compares as
// ASSOCNETWORK.
constexpr std::string_view kAcDbAssoc = "ACDBASSOC";

// Linear scan over the 57 rows. The size test rejects most rows cheaply before the full
// comparison, and a name that is a prefix or an extension of a row never matches. Every row is
// non-empty, so an empty or unknown name gives nullopt.
std::optional<std::string_view> class_of_canonical(std::string_view canonical) noexcept {
  for (const Row& row : kRows) {
    if (row.canonical.size() == canonical.size() && row.canonical == canonical) {
      return row.class_name;
    }
  }
  return std::nullopt;
}

}  // namespace

std::string associative_canonical_name(std::string_view name) {
  std::string upper = to_ascii_upper(name);
  // The prefix is nine bytes, so any name that starts with it also passes the length test.
  // ACDBASSOC on its own becomes ASSOC, which is not a member.
  if (upper.size() > 8 && upper.starts_with(kAcDbAssoc)) {
    // Keeps ASSOC plus the rest. For example ACDBASSOCALIGNEDIMACTIONBODY becomes
    // ASSOCALIGNEDIMACTIONBODY, which the last rewrite below then corrects, so this step must come
    // first.
    upper = "ASSOC" + upper.substr(kAcDbAssoc.size());
  }
  // These two names do not start with ACDBASSOC, so the shortening above leaves them to these
  // whole-name matches.
  if (upper == "ACDBDIMASSOC") return "DIMASSOC";
  if (upper == "ACDBPERSSUBENTMANAGER") return "PERSUBENTMGR";
  if (upper == "ASSOCALIGNEDIMACTIONBODY") return "ASSOCALIGNEDDIMACTIONBODY";
  // Names such as ACDBCENTERMARKACTIONBODY keep their prefix, which matches the rows stored with
  // it.
  return upper;
}

// The returned view points into the table, not into the temporary canonical string passed to the
// lookup.
std::optional<std::string_view> associative_cpp_class_name(std::string_view name) {
  return class_of_canonical(associative_canonical_name(name));
}

// Uses the same normalisation and scan as associative_cpp_class_name and keeps only whether a row
// matched.
bool is_associative_object_name(std::string_view name) {
  return class_of_canonical(associative_canonical_name(name)).has_value();
}

}  // namespace draftkit
