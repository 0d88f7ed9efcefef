/*
 * Builds the built-in class table a new drawing starts with and merges it into a
 * DxfClassCollection. Each row of kDefaultClasses gives a DXF name, a class name, an application
 * name, proxy flags and whether the class is an entity. build_default turns one row into a
 * DxfClass: it marks entities with the entity item class id and gives the few rows listed in
 * kVersionedClasses a fixed DWG version and their own maintenance version. update_defaults walks
 * the table in order and builds a class only for a row whose DXF name the collection does not hold
 * yet, so classes already present keep their values. Every table here is constexpr and read-only,
 * so no state is kept between calls.
 */
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "draftkit/classes/dxf_class.h"

namespace draftkit {
namespace {

// The default class table of a new drawing: every custom record kind the package can hold.
// Order matters: the classes are numbered 500, 501, ... in this order.
struct DefaultClassRow {
  // Key for both lookups in this file: update_defaults checks the collection by this name, and
  // build_default matches it against kVersionedClasses. Matching is exact, so case matters for
  // mixed-case rows such as Wall and Format.
  std::string_view dxf_name;
  // Not unique across rows: PDFREFERENCE and PDFUNDERLAY both carry AcDbPdfReference, and
  // XREFPANELOBJECT and EXACXREFPANELOBJECT share a class name too, so nothing in this file keys
  // on this field.
  std::string_view class_name;
  // Copied verbatim into DxfClass::application_name; some values join a name and a description
  // with '|', and these are kept whole as one string.
  std::string_view application_name;
  // Copied unchanged into the class's proxy_flags; most rows give 0, and no value is checked or
  // combined here.
  int16_t proxy_flags;
  // Selects the entity branch of build_default: true sets is_an_entity and the entity item class
  // id, while false leaves both as DxfClass::create set them.
  bool is_entity;
};

// Application names used by many rows are held once here; string_view constants over literals are
// constexpr, so the whole table is built at compile time without owning any strings.
constexpr std::string_view kOdbx = "ObjectDBX Classes";
// The pipe-joined form is stored as a single application name; build_default copies it whole and
// never splits it into its parts.
constexpr std::string_view kMesh = "AcDbSubDMesh|Description: AutoCAD subD mesh";
constexpr std::string_view kWipeout = "WipeOut|Description: wipeout frames and masks";
constexpr std::string_view kPartialViewing =
    "PartialViewing|Description: partial drawing view filters";
constexpr std::string_view kDimAssoc = "AcDbDimAssoc|Description: dimension associativity";
constexpr std::string_view kIsm = "ISM";
constexpr std::string_view kScene = "SCENEOE";
constexpr std::string_view kExpress = "AutoCAD Express Tools";
constexpr std::string_view kPointCloud = "AcDbPointCloudObj";
constexpr std::string_view kAcMe = "AcMeServices";
constexpr std::string_view kExac = "EXAC_ESW";
constexpr std::string_view kDgnLs = "DgnLS";
constexpr std::string_view kNano = "NanoSPDS";
constexpr std::string_view kAcDs = "AcDsData";

// Entity rows are not grouped: most come first, but some, such as ACAD_PROXY_ENTITY_WRAPPER, Wall,
// SECTIONLINE and Format, sit among non-entity rows. Since position fixes the number, rows must
// not be moved to group them. A few rows give their application name as a literal instead of a
// constant above, and build_default copies both forms the same way.
constexpr DefaultClassRow kDefaultClasses[] = {
    {"MESH", "AcDbSubDMesh", kMesh, 4095, true},
    {"ACAD_TABLE", "AcDbTable", kOdbx, 1025, true},
    {"WIPEOUT", "AcDbWipeout", kWipeout, 127, true},
    {"IMAGE", "AcDbRasterImage", kIsm, 127, true},
    {"PDFREFERENCE", "AcDbPdfReference", kOdbx, 1, true},
    {"DWFREFERENCE", "AcDbDwfReference", kOdbx, 1, true},
    {"DGNREFERENCE", "AcDbDgnReference", kOdbx, 1, true},
    {"PDFUNDERLAY", "AcDbPdfReference", kOdbx, 1, true},
    {"DWFUNDERLAY", "AcDbDwfReference", kOdbx, 1, true},
    {"DGNUNDERLAY", "AcDbDgnReference", kOdbx, 1, true},
    {"HELIX", "AcDbHelix", kOdbx, 0, true},
    {"LIGHT", "AcDbLight", kScene, 1153, true},
    {"MULTILEADER", "AcDbMLeader", "ACDB_MLEADER_CLASS", 1025, true},
    {"OLE2FRAME", "AcDbOle2Frame", kOdbx, 1, true},
    {"MLINE", "AcDbMline", kOdbx, 1, true},
    {"ARC_DIMENSION", "AcDbArcDimension", kOdbx, 0, true},
    {"LARGE_RADIAL_DIMENSION", "AcDbRadialDimensionLarge", kOdbx, 0, true},
    {"CAMERA", "AcDbCamera", kOdbx, 0, true},
    {"SECTIONOBJECT", "AcDbSection", kOdbx, 0, true},
    {"ARCALIGNEDTEXT", "AcDbArcAlignedText", kExpress, 127, true},
    {"RTEXT", "AcDbRText", kExpress, 127, true},
    {"POSITIONMARKER", "AcDbGeoPositionMarker", kOdbx, 0, true},
    {"COORDINATION_MODEL", "AcDbNavisworksModel", kOdbx, 0, true},
    {"ACDBPOINTCLOUD", "AcDbPointCloud", kPointCloud, 0, true},
    {"ACDBPOINTCLOUDEX", "AcDbPointCloudEx", kPointCloud, 0, true},
    {"MPOLYGON", "AcDbMPolygon", kOdbx, 127, true},
    {"ALIGNMENTPARAMETERENTITY", "AcDbBlockAlignmentParameterEntity", kOdbx, 0, true},
    {"BASEPOINTPARAMETERENTITY", "AcDbBlockBasepointParameterEntity", kOdbx, 0, true},
    {"FLIPPARAMETERENTITY", "AcDbBlockFlipParameterEntity", kOdbx, 0, true},
    {"LINEARPARAMETERENTITY", "AcDbBlockLinearParameterEntity", kOdbx, 0, true},
    {"POINTPARAMETERENTITY", "AcDbBlockPointParameterEntity", kOdbx, 0, true},
    {"ROTATIONPARAMETERENTITY", "AcDbBlockRotationParameterEntity", kOdbx, 0, true},
    {"VISIBILITYPARAMETERENTITY", "AcDbBlockVisibilityParameterEntity", kOdbx, 0, true},
    {"FLIPGRIPENTITY", "AcDbBlockFlipGripEntity", kOdbx, 0, true},
    {"LINEARGRIPENTITY", "AcDbBlockLinearGripEntity", kOdbx, 0, true},
    {"POLARGRIPENTITY", "AcDbBlockPolarGripEntity", kOdbx, 0, true},
    {"ROTATIONGRIPENTITY", "AcDbBlockRotationGripEntity", kOdbx, 0, true},
    {"VISIBILITYGRIPENTITY", "AcDbBlockVisibilityGripEntity", kOdbx, 0, true},
    {"XYGRIPENTITY", "AcDbBlockXYGripEntity", kOdbx, 0, true},
    {"XYPARAMETERENTITY", "AcDbBlockXYParameterEntity", kOdbx, 0, true},
    {"BLOCKANGULARCONSTRAINTPARAMETERENTITY", "AcDbBlockAngularConstraintParameterEntity", kOdbx, 0,
     true},
    {"LOFTEDSURFACE", "AcDbLoftedSurface", kOdbx, 0, true},
    {"ACDBASSOCDEPENDENCY", "AcDbAssocDependency", kOdbx, 0, false},
    {"ACDBASSOCVALUEDEPENDENCY", "AcDbAssocValueDependency", kOdbx, 1025, false},
    {"ACDBASSOCGEOMDEPENDENCY", "AcDbAssocGeomDependency", kOdbx, 1025, false},
    {"ACDBASSOCACTION", "AcDbAssocAction", kOdbx, 0, false},
    {"ACDBASSOCNETWORK", "AcDbAssocNetwork", kOdbx, 1025, false},
    {"ACDBASSOC2DCONSTRAINTGROUP", "AcDbAssoc2dConstraintGroup", kOdbx, 1025, false},
    {"ACDBASSOCVARIABLE", "AcDbAssocVariable", kOdbx, 1025, false},
    {"ACDBASSOCPERSSUBENTMANAGER", "AcDbAssocPersSubentManager", kOdbx, 0, false},
    {"ACDBASSOCCOMPOUNDACTIONPARAM", "AcDbAssocCompoundActionParam", kOdbx, 0, false},
    {"ACDBASSOCOSNAPPOINTREFACTIONPARAM", "AcDbAssocOsnapPointRefActionParam", kOdbx, 0, false},
    {"ACDBASSOCOBJECTACTIONPARAM", "AcDbAssocObjectActionParam", kOdbx, 0, false},
    {"ACDBASSOCPATHACTIONPARAM", "AcDbAssocPathActionParam", kOdbx, 0, false},
    {"ACDBASSOCEDGEACTIONPARAM", "AcDbAssocEdgeActionParam", kOdbx, 0, false},
    {"ACDBASSOCFACEACTIONPARAM", "AcDbAssocFaceActionParam", kOdbx, 0, false},
    {"ACDBASSOCVERTEXACTIONPARAM", "AcDbAssocVertexActionParam", kOdbx, 0, false},
    {"ACDBASSOCASMBODYACTIONPARAM", "AcDbAssocAsmBodyActionParam", kOdbx, 0, false},
    {"ACDBASSOCDIMDEPENDENCYBODY", "AcDbAssocDimDependencyBody", kOdbx, 0, false},
    {"ACDBASSOCPLANESURFACEACTIONBODY", "AcDbAssocPlaneSurfaceActionBody", kOdbx, 0, false},
    {"ACDBASSOCEXTENDSURFACEACTIONBODY", "AcDbAssocExtendSurfaceActionBody", kOdbx, 0, false},
    {"ACDBASSOCEXTRUDEDSURFACEACTIONBODY", "AcDbAssocExtrudedSurfaceActionBody", kOdbx, 0, false},
    {"ACDBASSOCLOFTEDSURFACEACTIONBODY", "AcDbAssocLoftedSurfaceActionBody", kOdbx, 0, false},
    {"ACDBASSOCNETWORKSURFACEACTIONBODY", "AcDbAssocNetworkSurfaceActionBody", kOdbx, 0, false},
    {"ACDBASSOCOFFSETSURFACEACTIONBODY", "AcDbAssocOffsetSurfaceActionBody", kOdbx, 0, false},
    {"ACDBASSOCREVOLVEDSURFACEACTIONBODY", "AcDbAssocRevolvedSurfaceActionBody", kOdbx, 0, false},
    {"ACDBASSOCTRIMSURFACEACTIONBODY", "AcDbAssocTrimSurfaceActionBody", kOdbx, 0, false},
    {"ACDBASSOCBLENDSURFACEACTIONBODY", "AcDbAssocBlendSurfaceActionBody", kOdbx, 0, false},
    {"ACDBASSOCPATCHSURFACEACTIONBODY", "AcDbAssocPatchSurfaceActionBody", kOdbx, 0, false},
    {"ACDBASSOCFILLETSURFACEACTIONBODY", "AcDbAssocFilletSurfaceActionBody", kOdbx, 0, false},
    {"ACDBASSOCSWEPTSURFACEACTIONBODY", "AcDbAssocSweptSurfaceActionBody", kOdbx, 0, false},
    {"ACDBASSOCEDGECHAMFERACTIONBODY", "AcDbAssocEdgeChamferActionBody", kOdbx, 0, false},
    {"ACDBASSOCEDGEFILLETACTIONBODY", "AcDbAssocEdgeFilletActionBody", kOdbx, 0, false},
    {"ACDBASSOCRESTOREENTITYSTATEACTIONBODY", "AcDbAssocRestoreEntityStateActionBody", kOdbx, 0,
     false},
    {"ACDBASSOCMLEADERACTIONBODY", "AcDbAssocMLeaderActionBody", kOdbx, 0, false},
    {"ACDBASSOCALIGNEDDIMACTIONBODY", "AcDbAssocAlignedDimActionBody", kOdbx, 0, false},
    {"ACDBASSOC3POINTANGULARDIMACTIONBODY", "AcDbAssoc3PointAngularDimActionBody", kOdbx, 0, false},
    {"ACDBASSOCORDINATEDIMACTIONBODY", "AcDbAssocOrdinateDimActionBody", kOdbx, 0, false},
    {"ACDBASSOCROTATEDDIMACTIONBODY", "AcDbAssocRotatedDimActionBody", kOdbx, 0, false},
    {"ACDBASSOCARRAYMODIFYPARAMETERS", "AcDbAssocArrayModifyParameters", kOdbx, 0, false},
    {"ACDBASSOCARRAYPATHPARAMETERS", "AcDbAssocArrayPathParameters", kOdbx, 0, false},
    {"ACDBASSOCARRAYPOLARPARAMETERS", "AcDbAssocArrayPolarParameters", kOdbx, 0, false},
    {"ACDBASSOCARRAYRECTANGULARPARAMETERS", "AcDbAssocArrayRectangularParameters", kOdbx, 0, false},
    {"ACDBASSOCARRAYACTIONBODY", "AcDbAssocArrayActionBody", kOdbx, 0, false},
    {"ACDBASSOCARRAYMODIFYACTIONBODY", "AcDbAssocArrayModifyActionBody", kOdbx, 0, false},
    {"PERSUBENTMGR", "AcDbPersSubentManager", kOdbx, 0, false},
    {"ACSH_BOOLEAN_CLASS", "AcDbShBoolean", kOdbx, 0, false},
    {"ACSH_BOX_CLASS", "AcDbShBox", kOdbx, 0, false},
    {"ACSH_BREP_CLASS", "AcDbShBrep", kOdbx, 0, false},
    {"ACSH_CHAMFER_CLASS", "AcDbShChamfer", kOdbx, 0, false},
    {"ACSH_CONE_CLASS", "AcDbShCone", kOdbx, 0, false},
    {"ACSH_CYLINDER_CLASS", "AcDbShCylinder", kOdbx, 0, false},
    {"ACSH_EXTRUSION_CLASS", "AcDbShExtrusion", kOdbx, 0, false},
    {"ACSH_FILLET_CLASS", "AcDbShFillet", kOdbx, 0, false},
    {"ACSH_HISTORY_CLASS", "AcDbShHistory", kOdbx, 0, false},
    {"ACSH_LOFT_CLASS", "AcDbShLoft", kOdbx, 0, false},
    {"ACSH_PYRAMID_CLASS", "AcDbShPyramid", kOdbx, 0, false},
    {"ACSH_REVOLVE_CLASS", "AcDbShRevolve", kOdbx, 0, false},
    {"ACSH_SPHERE_CLASS", "AcDbShSphere", kOdbx, 0, false},
    {"ACSH_SWEEP_CLASS", "AcDbShSweep", kOdbx, 0, false},
    {"ACSH_TORUS_CLASS", "AcDbShTorus", kOdbx, 0, false},
    {"ACSH_WEDGE_CLASS", "AcDbShWedge", kOdbx, 0, false},
    {"ACDB_BLOCKREPRESENTATION_DATA", "AcDbBlockRepresentationData", kOdbx, 0, false},
    {"ACDB_DYNAMICBLOCKPURGEPREVENTER_VERSION", "AcDbDynamicBlockPurgePreventer", kOdbx, 0, false},
    {"ACDB_DYNAMICBLOCKPROXYNODE", "AcDbDynamicBlockProxyNode", kOdbx, 0, false},
    {"ACAD_EVALUATION_GRAPH", "AcDbEvalGraph", kOdbx, 0, false},
    {"BLOCKGRIPLOCATIONCOMPONENT", "AcDbBlockGripExpr", kOdbx, 0, false},
    {"BLOCKALIGNMENTPARAMETER", "AcDbBlockAlignmentParameter", kOdbx, 0, false},
    {"BLOCKALIGNMENTGRIP", "AcDbBlockAlignmentGrip", kOdbx, 0, false},
    {"BLOCKBASEPOINTPARAMETER", "AcDbBlockBasepointParameter", kOdbx, 0, false},
    {"BLOCKFLIPACTION", "AcDbBlockFlipAction", kOdbx, 0, false},
    {"BLOCKFLIPPARAMETER", "AcDbBlockFlipParameter", kOdbx, 0, false},
    {"BLOCKFLIPGRIP", "AcDbBlockFlipGrip", kOdbx, 0, false},
    {"BLOCKLINEARGRIP", "AcDbBlockLinearGrip", kOdbx, 0, false},
    {"BLOCKLOOKUPGRIP", "AcDbBlockLookupGrip", kOdbx, 0, false},
    {"BLOCKROTATIONGRIP", "AcDbBlockRotationGrip", kOdbx, 0, false},
    {"BLOCKMOVEACTION", "AcDbBlockMoveAction", kOdbx, 0, false},
    {"BLOCKROTATEACTION", "AcDbBlockRotateAction", kOdbx, 0, false},
    {"BLOCKSCALEACTION", "AcDbBlockScaleAction", kOdbx, 0, false},
    {"BLOCKVISIBILITYGRIP", "AcDbBlockVisibilityGrip", kOdbx, 0, false},
    {"BLOCKLINEARPARAMETER", "AcDbBlockLinearParameter", kOdbx, 0, false},
    {"BLOCKROTATIONPARAMETER", "AcDbBlockRotationParameter", kOdbx, 0, false},
    {"BLOCKXYPARAMETER", "AcDbBlockXYParameter", kOdbx, 0, false},
    {"BLOCKVISIBILITYPARAMETER", "AcDbBlockVisibilityParameter", kOdbx, 0, false},
    {"BLOCKPOLARPARAMETER", "AcDbBlockPolarParameter", kOdbx, 0, false},
    {"BLOCKPOLARGRIP", "AcDbBlockPolarGrip", kOdbx, 0, false},
    {"ACDBBLOCKPARAMDEPENDENCYBODY", "AcDbBlockParameterDependencyBody", kOdbx, 0, false},
    {"BLOCKPARAMDEPENDENCYBODY", "AcDbBlockParameterDependencyBody", kOdbx, 0, false},
    {"ACMECOMMANDHISTORY", "AcMeCommandHistory", kAcMe, 0, false},
    {"ACMESCOPE", "AcMeScope", kAcMe, 0, false},
    {"ACMESTATEMGR", "AcMeStateMgr", kAcMe, 0, false},
    {"CSACDOCUMENTOPTIONS", "CDocDataContainer", "\"DERU003_CSAPP\"", 4095, false},
    {"BLOCKALIGNEDCONSTRAINTPARAMETER", "AcDbBlockAlignedConstraintParameter", kOdbx, 0, false},
    {"BLOCKANGULARCONSTRAINTPARAMETER", "AcDbBlockAngularConstraintParameter", kOdbx, 0, false},
    {"BLOCKARRAYACTION", "AcDbBlockArrayAction", kOdbx, 0, false},
    {"BLOCKDIAMETRICCONSTRAINTPARAMETER", "AcDbBlockDiametricConstraintParameter", kOdbx, 0, false},
    {"BLOCKHORIZONTALCONSTRAINTPARAMETER", "AcDbBlockHorizontalConstraintParameter", kOdbx, 0,
     false},
    {"BLOCKLINEARCONSTRAINTPARAMETER", "AcDbBlockLinearConstraintParameter", kOdbx, 0, false},
    {"BLOCKRADIALCONSTRAINTPARAMETER", "AcDbBlockRadialConstraintParameter", kOdbx, 0, false},
    {"BLOCKVERTICALCONSTRAINTPARAMETER", "AcDbBlockVerticalConstraintParameter", kOdbx, 0, false},
    {"BLOCKLOOKUPACTION", "AcDbBlockLookupAction", kOdbx, 0, false},
    {"BLOCKLOOKUPPARAMETER", "AcDbBlockLookupParameter", kOdbx, 0, false},
    {"BLOCKPOINTPARAMETER", "AcDbBlockPointParameter", kOdbx, 0, false},
    {"BLOCKPOLARSTRETCHACTION", "AcDbBlockPolarStretchAction", kOdbx, 0, false},
    {"BLOCKSTRETCHACTION", "AcDbBlockStretchAction", kOdbx, 0, false},
    {"BLOCKUSERPARAMETER", "AcDbBlockUserParameter", kOdbx, 0, false},
    {"BLOCKXYGRIP", "AcDbBlockXYGrip", kOdbx, 0, false},
    {"BLOCKPROPERTIESTABLE", "AcDbBlockPropertiesTable", kOdbx, 0, false},
    {"BLOCKPROPERTIESTABLEGRIP", "AcDbBlockPropertiesTableGrip", kOdbx, 0, false},
    {"SPATIAL_INDEX", "AcDbSpatialIndex", kOdbx, 0, false},
    {"LAYERFILTER", "AcDbLayerFilter", kOdbx, 0, false},
    {"PARTIAL_VIEWING_INDEX", "OdDbPartialViewingIndex", kOdbx, 0, false},
    {"VBA_PROJECT", "AcDbVbaProject", kOdbx, 0, false},
    {"SECTION_MANAGER", "AcDbSectionManager", kOdbx, 0, false},
    {"SECTION_SETTINGS", "AcDbSectionSettings", kOdbx, 0, false},
    {"LIGHTLIST", "AcDbLightList", kScene, 0, false},
    {"SUN", "AcDbSun", kScene, 0, false},
    {"SUNSTUDY", "AcDbSunStudy", kScene, 0, false},
    {"RENDERSETTINGS", "AcDbRenderSettings", kScene, 0, false},
    {"MENTALRAYRENDERSETTINGS", "AcDbMentalRayRenderSettings", kScene, 0, false},
    {"RAPIDRTRENDERSETTINGS", "AcDbRapidRTRenderSettings", kOdbx, 0, false},
    {"RENDERENVIRONMENT", "AcDbRenderEnvironment", kScene, 0, false},
    {"RENDERGLOBAL", "AcDbRenderGlobal", kScene, 0, false},
    {"RENDERENTRY", "AcDbRenderEntry", kScene, 0, false},
    {"RAPIDRTRENDERENVIRONMENT", "AcDbIBLBackground", kScene, 0, false},
    {"SKYLIGHT_BACKGROUND", "AcDbSkyBackground", kScene, 0, false},
    {"IMAGE_BACKGROUND", "AcDbImageBackground", kScene, 0, false},
    {"SOLID_BACKGROUND", "AcDbSolidBackground", kScene, 0, false},
    {"GROUND_PLANE_BACKGROUND", "AcDbGroundPlaneBackground", kScene, 0, false},
    {"GRADIENT_BACKGROUND", "AcDbGradientBackground", kScene, 0, false},
    {"ACDBCURVEPATH", "AcDbCurvePath", kScene, 0, false},
    {"ACDBMOTIONPATH", "AcDbMotionPath", kScene, 0, false},
    {"ACDBPOINTPATH", "AcDbPointPath", kScene, 0, false},
    {"TVDEVICEPROPERTIES", "AcDbTvDeviceProperties", kScene, 0, false},
    {"ACDBPOINTCLOUDDEF", "AcDbPointCloudDef", kPointCloud, 0, false},
    {"ACDBPOINTCLOUDDEF_EX", "AcDbPointCloudDefEx", kPointCloud, 1024, false},
    {"ACDBPOINTCLOUDDEF_REACTOR", "AcDbPointCloudDefReactor", kPointCloud, 0, false},
    {"ACDBPOINTCLOUDDEF_REACTOR_EX", "AcDbPointCloudDefReactorEx", kPointCloud, 1025, false},
    {"ACDBPOINTCLOUDCOLORMAP", "AcDbPointCloudColorMap", kPointCloud, 1025, false},
    {"NAVISWORKSMODELDEF", "AcDbNavisworksModelDef", kOdbx, 0, false},
    {"CONTEXTDATAMANAGER", "AcDbContextDataManager", kOdbx, 0, false},
    {"DATATABLE", "AcDbDataTable", kOdbx, 0, false},
    {"DATALINK", "AcDbDataLink", kOdbx, 0, false},
    {"ACDBPERSSUBENTMANAGER", "AcDbPersSubentManager", kOdbx, 0, false},
    {"GEOMAPIMAGE", "AcDbGeoMap", kOdbx, 0, false},
    {"ACDBDETAILVIEWSTYLE", "AcDbDetailViewStyle", kOdbx, 0, false},
    {"ACDBSECTIONVIEWSTYLE", "AcDbSectionViewStyle", kOdbx, 0, false},
    {"ACAD_PROXY_ENTITY_WRAPPER", "AcDbProxyEntityWrapper", kOdbx, 0, true},
    {"ACAD_PROXY_OBJECT_WRAPPER", "AcDbProxyObjectWrapper", kOdbx, 0, false},
    {"AEC_REFEDIT_STATUS_TRACKER", "AecDbRefEditStatusTracker", "AecArchBase", 0, false},
    {"EXACXREFPANELOBJECT", "ExAcXREFPanelObject", kExac, 0, false},
    {"XREFPANELOBJECT", "ExAcXREFPanelObject", kExac, 0, false},
    {"NPOCOLLECTION", "AcDbImpNonPersistentObjectsCollection", kOdbx, 0, false},
    {"LSDEFINITION", "AcDbLSDefinition", kDgnLs, 0, false},
    {"LSSYMBOLCOMPONENT", "AcDbLSSymbolComponent", kDgnLs, 0, false},
    {"LSCOMPOUNDCOMPONENT", "AcDbLSCompoundComponent", kDgnLs, 0, false},
    {"LSSTROKEPATTERNCOMPONENT", "AcDbLSStrokePatternComponent", kDgnLs, 0, false},
    {"LSPOINTCOMPONENT", "AcDbLSPointComponent", kDgnLs, 0, false},
    {"LSINTERNALCOMPONENT", "AcDbLSInternalComponent", kDgnLs, 0, false},
    {"McDbContainer2", "McDbContainer2", kNano, 0, false},
    {"Wall", "PtDbWall", kNano, 0, true},
    {"mcsDbObject", "mcsDbObject", kNano, 0, true},
    {"NOTEPOSITION", "mcsDbObjectNotePosition", kNano, 0, true},
    {"spdsLevelMark", "mcsDbObjectLevelMark", kNano, 0, true},
    {"spdsRelationMark", "mcsDbObjectRelationMark", kNano, 0, true},
    {"SECTIONLINE", "AcDbSectionSymbol", kOdbx, 0, true},
    {"DRAWINGVIEW", "AcDbViewBorder", kOdbx, 0, true},
    {"ACDB_ANNOTSCALEOBJECTCONTEXTDATA_CLASS", "AcDbAnnotScaleObjectContextData", kOdbx, 0, false},
    {"ACDB_BLKREFOBJECTCONTEXTDATA_CLASS", "AcDbBlkRefObjectContextData", kOdbx, 0, false},
    {"ACDB_TEXTOBJECTCONTEXTDATA_CLASS", "AcDbTextObjectContextData", kOdbx, 0, false},
    {"ACDB_MTEXTOBJECTCONTEXTDATA_CLASS", "AcDbMTextObjectContextData", kOdbx, 0, false},
    {"ACDB_ALDIMOBJECTCONTEXTDATA_CLASS", "AcDbAlignedDimensionObjectContextData", kOdbx, 0, false},
    {"ACDB_ANGDIMOBJECTCONTEXTDATA_CLASS", "AcDbAngularDimensionObjectContextData", kOdbx, 0,
     false},
    {"ACDB_DMDIMOBJECTCONTEXTDATA_CLASS", "AcDbDiametricDimensionObjectContextData", kOdbx, 0,
     false},
    {"ACDB_RADIMOBJECTCONTEXTDATA_CLASS", "AcDbRadialDimensionObjectContextData", kOdbx, 0, false},
    {"ACDB_RADIMLGOBJECTCONTEXTDATA_CLASS", "AcDbRadialDimensionLargeObjectContextData", kOdbx, 0,
     false},
    {"ACDB_ORDDIMOBJECTCONTEXTDATA_CLASS", "AcDbOrdinateDimensionObjectContextData", kOdbx, 0,
     false},
    {"ACDB_MLEADEROBJECTCONTEXTDATA_CLASS", "AcDbMLeaderObjectContextData", kOdbx, 0, false},
    {"ACDB_MTEXTATTRIBUTEOBJECTCONTEXTDATA_CLASS", "AcDbMTextAttributeObjectContextData", kOdbx, 0,
     false},
    {"ACDB_LEADEROBJECTCONTEXTDATA_CLASS", "AcDbLeaderObjectContextData", kOdbx, 0, false},
    {"ACDB_FCFOBJECTCONTEXTDATA_CLASS", "AcDbFcfObjectContextData", kOdbx, 0, false},
    {"ACDB_HATCHSCALECONTEXTDATA_CLASS", "AcDbHatchScaleContextData", kOdbx, 0, false},
    {"ACDB_HATCHVIEWCONTEXTDATA_CLASS", "AcDbHatchViewContextData", kOdbx, 0, false},
    {"ACDBDICTIONARYWDFLT", "AcDbDictionaryWithDefault", kOdbx, 0, false},
    {"ACDBPLACEHOLDER", "AcDbPlaceHolder", kOdbx, 0, false},
    {"LAYOUT", "AcDbLayout", kOdbx, 0, false},
    {"DICTIONARYVAR", "AcDbDictionaryVar", kOdbx, 0, false},
    {"TABLESTYLE", "AcDbTableStyle", kOdbx, 1025, false},
    {"MATERIAL", "AcDbMaterial", kOdbx, 1025, false},
    {"VISUALSTYLE", "AcDbVisualStyle", kOdbx, 4095, false},
    {"SCALE", "AcDbScale", kOdbx, 1153, false},
    {"MLEADERSTYLE", "AcDbMLeaderStyle", "ACDB_MLEADERSTYLE_CLASS", 4095, false},
    {"CELLSTYLEMAP", "AcDbCellStyleMap", kOdbx, 1025, false},
    {"ACDSRECORD", "AcDsRecord", kAcDs, 0, false},
    {"ACDSSCHEMA", "AcDsSchema", kAcDs, 0, false},
    {"XRECORD", "AcDbXrecord", kOdbx, 0, false},
    {"SORTENTSTABLE", "AcDbSortentsTable", kOdbx, 0, false},
    {"BREAKDATA", "AcDbBreakData", kOdbx, 0, false},
    {"BREAKPOINTREF", "AcDbBreakPointRef", kOdbx, 0, false},
    {"IDBUFFER", "AcDbIdBuffer", kOdbx, 0, false},
    {"INDEX", "AcDbIndex", kOdbx, 0, false},
    {"LAYER_INDEX", "AcDbLayerIndex", kOdbx, 0, false},
    {"PARTIAL_VIEWING_FILTER", "OdDbPartialViewingFilter", kPartialViewing, 0, false},
    {"WIPEOUTVARIABLES", "AcDbWipeoutVariables", kWipeout, 0, false},
    {"DIMASSOC", "AcDbDimAssoc", kDimAssoc, 0, false},
    {"TABLECONTENT", "AcDbTableContent", kOdbx, 1025, false},
    {"TABLEGEOMETRY", "AcDbTableGeometry", kOdbx, 1025, false},
    {"Format", "mcsDbObjectFormat", kNano, 0, true},
    {"RASTERVARIABLES", "AcDbRasterVariables", kIsm, 0, false},
    {"IMAGEDEF", "AcDbRasterImageDef", kIsm, 0, false},
    {"IMAGEDEF_REACTOR", "AcDbRasterImageDefReactor", kIsm, 1, false},
    {"DBCOLOR", "AcDbColor", kOdbx, 1025, false},
    {"GEODATA", "AcDbGeoData", kOdbx, 1025, false},
    {"PDFDEFINITION", "AcDbPdfDefinition", kOdbx, 1, false},
    {"DWFDEFINITION", "AcDbDwfDefinition", kOdbx, 1, false},
    {"DGNDEFINITION", "AcDbDgnDefinition", kOdbx, 1, false},
    {"SPATIAL_FILTER", "AcDbSpatialFilter", kOdbx, 1, false},
    {"PLOTSETTINGS", "AcDbPlotSettings", kOdbx, 0, false},
    {"GROUP", "AcDbGroup", kOdbx, 0, false},
    {"MLINESTYLE", "AcDbMlineStyle", kOdbx, 0, false},
};

// Fails the build whenever a row is added or removed without this count changing with it, so an
// accidental edit to the long table cannot go unnoticed.
static_assert(std::size(kDefaultClasses) == 260);

// Pairs a DXF name with the maintenance version that build_default writes for it; the DWG version
// is the same for every entry and comes from kVersionedDwgVersion.
struct VersionedClass {
  // Must be spelled exactly as in kDefaultClasses, since build_default compares with ==; a name
  // missing from the table is never looked at.
  std::string_view dxf_name;
  uint32_t maintenance_version;
};

// Classes that carry the release they were introduced with.
constexpr VersionedClass kVersionedClasses[] = {
    {"ACDBASSOCNETWORK", 45},           {"ACDBASSOCVARIABLE", 45},
    {"ACDBASSOC2DCONSTRAINTGROUP", 45}, {"ACDBASSOCGEOMDEPENDENCY", 29},
    {"ACDBASSOCVALUEDEPENDENCY", 29},
};
// Written to dwg_version of every class named in kVersionedClasses and of no other class.
constexpr uint32_t kVersionedDwgVersion = 27;

// Builds one DxfClass from a row: create sets both names, then the application name and proxy
// flags are copied. Example: ACDBASSOCGEOMDEPENDENCY is not an entity, so the entity branch is
// skipped, and it matches kVersionedClasses, so it gets dwg_version 27 and maintenance_version 29.
// MESH takes the entity branch but matches nothing, so its two version fields stay as create left
// them.
DxfClass build_default(const DefaultClassRow& row) {
  DxfClass cls = DxfClass::create(std::string(row.dxf_name), std::string(row.class_name));
  cls.application_name = std::string(row.application_name);
  cls.proxy_flags = row.proxy_flags;
  // Only entity rows change the item class id; non-entity rows keep whatever id create gives them.
  if (row.is_entity) {
    cls.is_an_entity = true;
    cls.item_class_id = DxfClass::ENTITY_ITEM_CLASS_ID;
  }
  // Scans all five entries without stopping at a match; the five names are distinct, so at most
  // one entry applies to any row.
  for (const VersionedClass& versioned : kVersionedClasses) {
    if (versioned.dxf_name == row.dxf_name) {
      cls.dwg_version = kVersionedDwgVersion;
      cls.maintenance_version = versioned.maintenance_version;
    }
  }
  return cls;
}

}  // namespace

// Calls add_or_update in table order, once for each row the collection lacks. Example: if the
// collection already holds LAYOUT, that row is skipped and no DxfClass is built for it; every
// other missing row goes through build_default first.
void DxfClassCollection::update_defaults() {
  // A class that the file or an earlier step declared is never replaced by a default.
  for (const DefaultClassRow& row : kDefaultClasses) {
    // The lookup is given the DXF name, not the class name, so rows that share a class name, such
    // as PDFREFERENCE and PDFUNDERLAY, are each checked under their own DXF name.
    if (contains(row.dxf_name)) continue;
    // build_default runs only for rows found missing, so a row already present costs just the
    // lookup.
    add_or_update(build_default(row));
  }
}

}  // namespace draftkit
