// The type codes of DWG object records (AC1012 and later): the fixed codes the file itself uses
// (up to 499) and the package's own codes (0xFFE4 to 0xFFFF) for kinds whose records carry a
// class number (DxfClass::FIRST_CLASS_NUMBER and up) that the class list maps to one of them.
// Every reader and the builder name codes through these constants; a record's code is a plain
// std::uint16_t.
#pragma once

#include <cstdint>

namespace draftkit::dwg {

// ---- Entities with fixed codes.
inline constexpr std::uint16_t kTypeText = 1;
// Codes 1 to 8 run without a gap. No constant is defined for 9, and the next code used is
// kTypeVertex2d at 10.
inline constexpr std::uint16_t kTypeAttrib = 2;
inline constexpr std::uint16_t kTypeAttdef = 3;
inline constexpr std::uint16_t kTypeBlock = 4;
inline constexpr std::uint16_t kTypeEndblk = 5;
inline constexpr std::uint16_t kTypeSeqend = 6;
inline constexpr std::uint16_t kTypeInsert = 7;
inline constexpr std::uint16_t kTypeMinsert = 8;
// The five vertex kinds take 10 to 14 and the two polyline kinds after them take 15 and 16. The
// other two polyline kinds sit apart at 29 and 30, so no single range covers every polyline
// constant.
inline constexpr std::uint16_t kTypeVertex2d = 10;
inline constexpr std::uint16_t kTypeVertex3d = 11;
inline constexpr std::uint16_t kTypeVertexMesh = 12;
inline constexpr std::uint16_t kTypeVertexPface = 13;
inline constexpr std::uint16_t kTypeVertexPfaceFace = 14;
inline constexpr std::uint16_t kTypePolyline2d = 15;
inline constexpr std::uint16_t kTypePolyline3d = 16;
inline constexpr std::uint16_t kTypeArc = 17;
inline constexpr std::uint16_t kTypeCircle = 18;
inline constexpr std::uint16_t kTypeLine = 19;
// Seven dimension kinds fill 20 to 26 with no gap. kTypeLargeRadialDimension and kTypeArcDimension
// are package codes near 0xFFFF, so a test for 20 to 26 does not catch them.
inline constexpr std::uint16_t kTypeDimensionOrdinate = 20;
inline constexpr std::uint16_t kTypeDimensionLinear = 21;
inline constexpr std::uint16_t kTypeDimensionAligned = 22;
inline constexpr std::uint16_t kTypeDimensionAng3Pt = 23;
inline constexpr std::uint16_t kTypeDimensionAng2Ln = 24;
inline constexpr std::uint16_t kTypeDimensionRadius = 25;
inline constexpr std::uint16_t kTypeDimensionDiameter = 26;
inline constexpr std::uint16_t kTypePoint = 27;
inline constexpr std::uint16_t kType3dFace = 28;
inline constexpr std::uint16_t kTypePolylinePface = 29;
inline constexpr std::uint16_t kTypePolylineMesh = 30;
inline constexpr std::uint16_t kTypeSolid = 31;
inline constexpr std::uint16_t kTypeTrace = 32;
inline constexpr std::uint16_t kTypeShape = 33;
inline constexpr std::uint16_t kTypeViewport = 34;
inline constexpr std::uint16_t kTypeEllipse = 35;
inline constexpr std::uint16_t kTypeSpline = 36;
inline constexpr std::uint16_t kTypeRegion = 37;
inline constexpr std::uint16_t kType3dSolid = 38;
inline constexpr std::uint16_t kTypeBody = 39;
inline constexpr std::uint16_t kTypeRay = 40;
// Code 42 between here and kTypeOleframe is kTypeDictionary, listed with the objects. The codes 48
// to 73 between kTypeMline and kTypeOle2frame belong to tables and objects, so entity and object
// codes interleave and cannot be told apart by range.
inline constexpr std::uint16_t kTypeXline = 41;
inline constexpr std::uint16_t kTypeOleframe = 43;
inline constexpr std::uint16_t kTypeMtext = 44;
inline constexpr std::uint16_t kTypeLeader = 45;
inline constexpr std::uint16_t kTypeTolerance = 46;
inline constexpr std::uint16_t kTypeMline = 47;
inline constexpr std::uint16_t kTypeOle2frame = 74;
// kTypeLwpolyline and kTypeHatch, at 77 and 78, sit between the object codes 76 and 79.
inline constexpr std::uint16_t kTypeLwpolyline = 77;
inline constexpr std::uint16_t kTypeHatch = 78;
// The two proxy codes, 498 here and kTypeAcadProxyObject at 499, are the highest fixed codes.
// Nothing from 143 to 497 has a constant.
inline constexpr std::uint16_t kTypeAcadProxyEntity = 498;

// ---- Symbol-table control objects and table records: the codes kTypeBlockControl to
// kTypeVxTableRecord, read by the builder's table pass before every other record.
inline constexpr std::uint16_t kTypeBlockControl = 48;
// Each record code is its control code plus one, and the control code is always even: 48/49,
// 50/51, 52/53, 56/57 and so on up to 70/71.
inline constexpr std::uint16_t kTypeBlockHeader = 49;
inline constexpr std::uint16_t kTypeLayerControl = 50;
inline constexpr std::uint16_t kTypeLayer = 51;
inline constexpr std::uint16_t kTypeStyleControl = 52;
inline constexpr std::uint16_t kTypeStyle = 53;
// Codes 54, 55, 58 and 59 have no constant, yet they fall inside the range that is_table_type_code
// accepts.
inline constexpr std::uint16_t kTypeLtypeControl = 56;
inline constexpr std::uint16_t kTypeLtype = 57;
inline constexpr std::uint16_t kTypeViewControl = 60;
inline constexpr std::uint16_t kTypeView = 61;
inline constexpr std::uint16_t kTypeUcsControl = 62;
inline constexpr std::uint16_t kTypeUcs = 63;
inline constexpr std::uint16_t kTypeVportControl = 64;
inline constexpr std::uint16_t kTypeVport = 65;
inline constexpr std::uint16_t kTypeAppidControl = 66;
inline constexpr std::uint16_t kTypeAppid = 67;
inline constexpr std::uint16_t kTypeDimstyleControl = 68;
inline constexpr std::uint16_t kTypeDimstyle = 69;
inline constexpr std::uint16_t kTypeVxControl = 70;
inline constexpr std::uint16_t kTypeVxTableRecord = 71;

// An inclusive range check from the first control code to the last record code. 48 and 71 give
// true, while 47 (kTypeMline) and 72 (kTypeGroup) give false.
constexpr bool is_table_type_code(std::uint16_t code) noexcept {
  return code >= kTypeBlockControl && code <= kTypeVxTableRecord;
}

// ---- Other objects with fixed codes.
inline constexpr std::uint16_t kTypeDictionary = 42;
// kTypeGroup and kTypeMlinestyle, at 72 and 73, follow the table range directly. kTypeOle2frame,
// an entity, sits at 74 between them and kTypeDummy.
inline constexpr std::uint16_t kTypeGroup = 72;
inline constexpr std::uint16_t kTypeMlinestyle = 73;
inline constexpr std::uint16_t kTypeDummy = 75;
inline constexpr std::uint16_t kTypeLongTransaction = 76;
inline constexpr std::uint16_t kTypeXrecord = 79;
inline constexpr std::uint16_t kTypeAcdbPlaceholder = 80;
inline constexpr std::uint16_t kTypeVbaProject = 81;
inline constexpr std::uint16_t kTypeLayout = 82;
// No constants exist for 83 to 104, so the fixed object codes jump here from kTypeLayout at 82.
inline constexpr std::uint16_t kTypeTableContent = 105;
inline constexpr std::uint16_t kTypeTableStyle = 106;
// From 120 on, kTypeAcdbDictionaryWdflt to kTypeObjectPtr, the codes run without a gap up to 142.
inline constexpr std::uint16_t kTypeAcdbDictionaryWdflt = 120;
inline constexpr std::uint16_t kTypeDictionaryVar = 121;
inline constexpr std::uint16_t kTypePlotSettings = 122;
inline constexpr std::uint16_t kTypeMleaderStyle = 123;
inline constexpr std::uint16_t kTypeImageDef = 124;
inline constexpr std::uint16_t kTypeImageDefReactor = 125;
inline constexpr std::uint16_t kTypeScale = 126;
inline constexpr std::uint16_t kTypeSortEntsTable = 127;
inline constexpr std::uint16_t kTypeRasterVariables = 128;
inline constexpr std::uint16_t kTypeDbColor = 129;
inline constexpr std::uint16_t kTypeWipeoutVariables = 130;
inline constexpr std::uint16_t kTypeGeoData = 131;
inline constexpr std::uint16_t kTypeBlockVisibilityParameter = 132;
inline constexpr std::uint16_t kTypeBlockRepresentation = 133;
inline constexpr std::uint16_t kTypeSpatialFilter = 134;
inline constexpr std::uint16_t kTypePdfDefinition = 135;
inline constexpr std::uint16_t kTypeDwfDefinition = 136;
inline constexpr std::uint16_t kTypeDgnDefinition = 137;
inline constexpr std::uint16_t kTypeField = 138;
inline constexpr std::uint16_t kTypeFieldList = 139;
inline constexpr std::uint16_t kTypeVisualStyle = 140;
inline constexpr std::uint16_t kTypeMaterial = 141;
inline constexpr std::uint16_t kTypeObjectPtr = 142;
inline constexpr std::uint16_t kTypeAcadProxyObject = 499;

// ---- The package's own codes, for kinds that have no fixed code in the file.
inline constexpr std::uint16_t kTypeMPolygon = 0xFFE4;
inline constexpr std::uint16_t kTypePointCloudEx = 0xFFE5;
inline constexpr std::uint16_t kTypePointCloud = 0xFFE6;
inline constexpr std::uint16_t kTypeCoordinationModel = 0xFFE7;
inline constexpr std::uint16_t kTypeGeoPositionMarker = 0xFFE8;
inline constexpr std::uint16_t kTypeRemoteText = 0xFFE9;
inline constexpr std::uint16_t kTypeArcAlignedText = 0xFFEA;
inline constexpr std::uint16_t kTypeSectionObject = 0xFFEB;
inline constexpr std::uint16_t kTypeCamera = 0xFFEC;
inline constexpr std::uint16_t kTypeLargeRadialDimension = 0xFFED;
inline constexpr std::uint16_t kTypeArcDimension = 0xFFEE;
inline constexpr std::uint16_t kTypeLight = 0xFFEF;
inline constexpr std::uint16_t kTypeAcadTable = 0xFFF0;
inline constexpr std::uint16_t kTypeHelix = 0xFFF1;
inline constexpr std::uint16_t kTypeDgnUnderlay = 0xFFF2;
inline constexpr std::uint16_t kTypeDwfUnderlay = 0xFFF3;
inline constexpr std::uint16_t kTypePdfUnderlay = 0xFFF4;
inline constexpr std::uint16_t kTypeNurbSurface = 0xFFF5;
inline constexpr std::uint16_t kTypeSweptSurface = 0xFFF6;
inline constexpr std::uint16_t kTypeRevolvedSurface = 0xFFF7;
inline constexpr std::uint16_t kTypeLoftedSurface = 0xFFF8;
inline constexpr std::uint16_t kTypeExtrudedSurface = 0xFFF9;
inline constexpr std::uint16_t kTypePlaneSurface = 0xFFFA;
inline constexpr std::uint16_t kTypeSurface = 0xFFFB;
inline constexpr std::uint16_t kTypeWipeout = 0xFFFC;
inline constexpr std::uint16_t kTypeMultiLeader = 0xFFFD;
inline constexpr std::uint16_t kTypeMesh = 0xFFFE;
// 0xFFFF is the largest std::uint16_t, so the package block ends at the type's limit.
inline constexpr std::uint16_t kTypeImage = 0xFFFF;

// Because the package codes reach 0xFFFF, `code >= kFirstOwnTypeCode` alone tells a package code
// from a fixed one. For example, 0xFFF0 passes and 499 does not.
inline constexpr std::uint16_t kFirstOwnTypeCode = kTypeMPolygon;

}  // namespace draftkit::dwg
