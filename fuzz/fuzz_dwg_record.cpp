// One DWG object record, without the file around it, through the decoder the builder runs for it
// (the table-record pass for table records, the chunk decoder for everything else).
//
// Input: a byte for the release (bits 0-2 index AC1012, AC1014, AC1015, AC1018, AC1021, AC1024,
// AC1027, AC1032; bit 3 marks a class as an entity class; bit 4 keeps a raw copy of the record as
// the DRAFTKIT_RAW_ALL setting does), two bytes (little-endian) picking the kind, two bytes giving
// the handle-stream size in bits (read by AC1024 and later only), then the record as the objects
// section stores it after its type code. The kind is one of the fixed type codes 1-142, 498 and
// 499, or one of the class names below, which the harness puts in a class list as class 500; the
// harness writes the type code and the record's size in front of the rest. The record's handle is
// 0x2A.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "draftkit/classes/dxf_class.h"
#include "draftkit/document/cad_document.h"
#include "draftkit/io/dwg/builder/build_state.h"
#include "draftkit/io/dwg/builder/builder.h"
#include "draftkit/io/dwg/dwg_stream_writers/bit_writer.h"
#include "draftkit/io/dwg/dwg_type_codes.h"
#include "fuzz/fuzz_support.h"

namespace {

using draftkit::DxfVersion;
using draftkit::dwg::DwgVersion;

// Exactly eight entries, so data[0] & 7 always indexes inside the array.
constexpr DxfVersion::Value kReleases[] = {DxfVersion::AC1012, DxfVersion::AC1014,
                                           DxfVersion::AC1015, DxfVersion::AC1018,
                                           DxfVersion::AC1021, DxfVersion::AC1024,
                                           DxfVersion::AC1027, DxfVersion::AC1032};

// The names the record readers and the builder's class arms look for (DXF names and class names).
constexpr std::string_view kClassNames[] = {
    "AC3POINTANGLECONSTRAINT", "ACAD_ACDSRECORDS", "ACAD_COLOR", "ACAD_EVALUATION_GRAPH",
    "ACAD_GROUP", "ACAD_LAYOUT", "ACAD_MATERIAL", "ACAD_MLEADERSTYLE", "ACAD_MLINESTYLE",
    "ACAD_PLOTSETTINGS", "ACAD_PLOTSTYLENAME", "ACAD_PROXY_ENTITY", "ACAD_PROXY_OBJECT",
    "ACAD_PROXY_OBJECT_WRAPPER", "ACAD_SCALELIST", "ACAD_TABLE", "ACAD_TABLESTYLE",
    "ACAD_VISUALSTYLE", "ACANGLECONSTRAINT", "ACCENTERPOINTCONSTRAINT", "ACCOLINEARCONSTRAINT",
    "ACCONCENTRICCONSTRAINT", "ACCONSTRAINED2POINTSCONSTRUCTIONLINE", "ACCONSTRAINEDARC",
    "ACCONSTRAINEDBOUNDEDELLIPSE", "ACCONSTRAINEDBOUNDEDLINE", "ACCONSTRAINEDCIRCLE",
    "ACCONSTRAINEDCONSTRUCTIONLINE", "ACCONSTRAINEDDATUMLINE", "ACCONSTRAINEDELLIPSE",
    "ACCONSTRAINEDIMPLICITPOINT", "ACCONSTRAINEDLINE", "ACCONSTRAINEDPOINT",
    "ACCONSTRAINEDRIGIDSET", "ACCONSTRAINEDSPLINE", "ACDBBLOCKPARAMDEPENDENCYBODY",
    "ACDBCENTERLINEACTIONBODY", "ACDBCENTERMARKACTIONBODY", "ACDBCURVEPATH", "ACDBDETAILVIEWSTYLE",
    "ACDBDICTIONARYWDFLT", "ACDBFIELD", "ACDBFIELDLIST", "ACDBGEODATA", "ACDBMOTIONPATH",
    "ACDBPERSSUBENTMANAGER", "ACDBPLACEHOLDER", "ACDBPOINTCLOUD", "ACDBPOINTCLOUDCOLORMAP",
    "ACDBPOINTCLOUDDEF", "ACDBPOINTCLOUDDEFEX", "ACDBPOINTCLOUDDEF_EX",
    "ACDBPOINTCLOUDDEF_REACTOR", "ACDBPOINTCLOUDDEF_REACTOR_EX", "ACDBPOINTCLOUDEX",
    "ACDBPOINTPATH", "ACDBSECTIONVIEWSTYLE", "ACDBSYMODELSPACEVIEWSELSET", "ACDBVIEWREP",
    "ACDBVIEWREPBLOCKREFERENCE", "ACDBVIEWREPMODELSPACESOURCE", "ACDBVIEWREPORIENTATION",
    "ACDBVIEWREPORIENTATIONDEF", "ACDBVIEWREPSECTIONDEFINITION", "ACDBVIEWREPSOURCEMGR",
    "ACDBVIEWREPSTANDARD", "ACDB_ALDIMOBJECTCONTEXTDATA_CLASS",
    "ACDB_ANGDIMOBJECTCONTEXTDATA_CLASS", "ACDB_ANNOTSCALEOBJECTCONTEXTDATA_CLASS",
    "ACDB_BLKREFOBJECTCONTEXTDATA_CLASS", "ACDB_BLOCKREPRESENTATION_DATA",
    "ACDB_DMDIMOBJECTCONTEXTDATA_CLASS", "ACDB_DYNAMICBLOCKPROXYNODE",
    "ACDB_DYNAMICBLOCKPURGEPREVENTER_VERSION", "ACDB_FCFOBJECTCONTEXTDATA_CLASS",
    "ACDB_HATCHSCALECONTEXTDATA_CLASS", "ACDB_HATCHVIEWCONTEXTDATA_CLASS",
    "ACDB_LEADEROBJECTCONTEXTDATA_CLASS", "ACDB_MLEADEROBJECTCONTEXTDATA_CLASS",
    "ACDB_MTEXTATTRIBUTEOBJECTCONTEXTDATA_CLASS", "ACDB_MTEXTOBJECTCONTEXTDATA_CLASS",
    "ACDB_ORDDIMOBJECTCONTEXTDATA_CLASS", "ACDB_RADIMLGOBJECTCONTEXTDATA_CLASS",
    "ACDB_RADIMOBJECTCONTEXTDATA_CLASS", "ACDB_TEXTOBJECTCONTEXTDATA_CLASS",
    "ACDISTANCECONSTRAINT", "ACEQUALCURVATURECONSTRAINT", "ACEQUALDISTANCECONSTRAINT",
    "ACEQUALHELPPARAMETERCONSTRAINT", "ACEQUALLENGTHCONSTRAINT", "ACEQUALRADIUSCONSTRAINT",
    "ACFIXEDCONSTRAINT", "ACG2SMOOTHCONSTRAINT", "ACHELPPARAMETER", "ACHORIZONTALCONSTRAINT",
    "ACIDBLOCKREFERENCE", "ACMECOMMANDHISTORY", "ACMESCOPE", "ACMESTATEMGR",
    "ACMIDPOINTCONSTRAINT", "ACNORMALCONSTRAINT", "ACPARALLELCONSTRAINT",
    "ACPERPENDICULARCONSTRAINT", "ACPOINTCOINCIDENCECONSTRAINT", "ACPOINTCURVECONSTRAINT",
    "ACRADIUSDIAMETERCONSTRAINT", "ACSH_BOX_CLASS", "ACSH_EXTRUSION_CLASS",
    "ACSYMMETRICCONSTRAINT", "ACTANGENTCONSTRAINT", "ACVERTICALCONSTRAINT",
    "AEC_REFEDIT_STATUS_TRACKER", "ARCALIGNEDTEXT", "ARC_DIMENSION", "ASSOC2DCONSTRAINTGROUP",
    "ASSOC3POINTANGULARDIMACTIONBODY", "ASSOCACTION", "ASSOCACTIONPARAM",
    "ASSOCALIGNEDDIMACTIONBODY", "ASSOCARRAYACTIONBODY", "ASSOCARRAYMODIFYACTIONBODY",
    "ASSOCARRAYMODIFYPARAMETERS", "ASSOCARRAYPATHPARAMETERS", "ASSOCARRAYPOLARPARAMETERS",
    "ASSOCARRAYRECTANGULARPARAMETERS", "ASSOCASMBODYACTIONPARAM", "ASSOCBLENDSURFACEACTIONBODY",
    "ASSOCCOMPOUNDACTIONPARAM", "ASSOCDEPENDENCY", "ASSOCDIMDEPENDENCYBODY",
    "ASSOCEDGEACTIONPARAM", "ASSOCEDGECHAMFERACTIONBODY", "ASSOCEDGEFILLETACTIONBODY",
    "ASSOCEXTENDSURFACEACTIONBODY", "ASSOCEXTRUDEDSURFACEACTIONBODY", "ASSOCFACEACTIONPARAM",
    "ASSOCFILLETSURFACEACTIONBODY", "ASSOCGEOMDEPENDENCY", "ASSOCLOFTEDSURFACEACTIONBODY",
    "ASSOCMLEADERACTIONBODY", "ASSOCNETWORK", "ASSOCNETWORKSURFACEACTIONBODY",
    "ASSOCOBJECTACTIONPARAM", "ASSOCOFFSETSURFACEACTIONBODY", "ASSOCORDINATEDIMACTIONBODY",
    "ASSOCOSNAPPOINTREFACTIONPARAM", "ASSOCPATCHSURFACEACTIONBODY", "ASSOCPATHACTIONPARAM",
    "ASSOCPERSSUBENTMANAGER", "ASSOCPLANESURFACEACTIONBODY", "ASSOCPOINTREFACTIONPARAM",
    "ASSOCRESTOREENTITYSTATEACTIONBODY", "ASSOCREVOLVEDSURFACEACTIONBODY",
    "ASSOCROTATEDDIMACTIONBODY", "ASSOCSWEPTSURFACEACTIONBODY", "ASSOCTRIMSURFACEACTIONBODY",
    "ASSOCVALUEDEPENDENCY", "ASSOCVARIABLE", "ASSOCVERTEXACTIONPARAM",
    "ASSOCVIEWBORDERACTIONPARAM", "ASSOCVIEWLABELACTIONPARAM", "ASSOCVIEWREPACTIONBODY",
    "ASSOCVIEWREPACTIONPARAM", "ASSOCVIEWREPHATCHACTIONPARAM", "ASSOCVIEWREPHATCHMANAGER",
    "ASSOCVIEWSTYLEACTIONPARAM", "ASSOCVIEWSYMBOLACTIONPARAM", "AcAecLayerStandard",
    "AcCmTransparency", "AcDbAssocAsmBasedEntityPersSubentId", "AcDbAssocSingleEdgePersSubentId",
    "AcDbBlockAlignmentParameterEntity", "AcDbBlockAngularConstraintParameterEntity",
    "AcDbBlockBasepointParameterEntity", "AcDbBlockFlipGripEntity", "AcDbBlockFlipParameterEntity",
    "AcDbBlockLinearGripEntity", "AcDbBlockLinearParameterEntity", "AcDbBlockPointParameterEntity",
    "AcDbBlockPolarGripEntity", "AcDbBlockRepresentationData", "AcDbBlockRotationGripEntity",
    "AcDbBlockRotationParameterEntity", "AcDbBlockVisibilityGripEntity",
    "AcDbBlockVisibilityParameterEntity", "AcDbBlockXYGripEntity", "AcDbBlockXYParameterEntity",
    "AcDbProxyEntityWrapper", "AcDbSectionSymbol", "AcDbVariableDictionary", "AcDbViewBorder",
    "AcDsRecords", "AcDsSchemas", "AcParallelConstraint", "AcadAnnotative",
    "BLOCKALIGNEDCONSTRAINTPARAMETER", "BLOCKALIGNMENTGRIP", "BLOCKALIGNMENTPARAMETER",
    "BLOCKANGULARCONSTRAINTPARAMETER", "BLOCKANGULARCONSTRAINTPARAMETERENTITY", "BLOCKARRAYACTION",
    "BLOCKBASEPOINTPARAMETER", "BLOCKDIAMETRICCONSTRAINTPARAMETER", "BLOCKFLIPACTION",
    "BLOCKFLIPGRIP", "BLOCKFLIPPARAMETER", "BLOCKGRIPLOCATIONCOMPONENT",
    "BLOCKHORIZONTALCONSTRAINTPARAMETER", "BLOCKLINEARCONSTRAINTPARAMETER", "BLOCKLINEARGRIP",
    "BLOCKLINEARPARAMETER", "BLOCKLOOKUPACTION", "BLOCKLOOKUPGRIP", "BLOCKLOOKUPPARAMETER",
    "BLOCKMOVEACTION", "BLOCKPARAMDEPENDENCYBODY", "BLOCKPOINTPARAMETER", "BLOCKPOLARGRIP",
    "BLOCKPOLARPARAMETER", "BLOCKPOLARSTRETCHACTION", "BLOCKPROPERTIESTABLEGRIP",
    "BLOCKRADIALCONSTRAINTPARAMETER", "BLOCKREPRESENTATION", "BLOCKROTATEACTION",
    "BLOCKROTATIONGRIP", "BLOCKROTATIONPARAMETER", "BLOCKSCALEACTION", "BLOCKSTRETCHACTION",
    "BLOCKUSERPARAMETER", "BLOCKVERTICALCONSTRAINTPARAMETER", "BLOCKVISIBILITYGRIP",
    "BLOCKVISIBILITYPARAMETER", "BLOCKXYGRIP", "BLOCKXYPARAMETER", "CAMERA",
    "CAcLayoutPrintConfig", "CONTEXTDATAMANAGER", "COORDINATION_MODEL",
    "COORDINATION_MODEL_DEFINITION", "CSACDOCUMENTOPTIONS", "CURVEPATH", "DATALINK", "DATATABLE",
    "DBCOLOR", "DETAILVIEWSTYLE", "DGNDEFINITION", "DGNUNDERLAY", "DICTIONARYVAR", "DIMASSOC",
    "DWFDEFINITION", "DWFUNDERLAY", "DYNAMICBLOCKPROXYNODE", "DYNAMICBLOCKPURGEPREVENTER",
    "EVALUATION_GRAPH", "EXACXREFPANELOBJECT", "EXTRUDEDSURFACE", "FIELD", "FIELDLIST", "GEODATA",
    "GEOMAPIMAGE", "GEOPOSITIONMARKER", "GRADIENT_BACKGROUND", "GROUND_PLANE_BACKGROUND", "HATCH",
    "HELIX", "IBL_BACKGROUND", "IMAGE", "IMAGEDEF", "IMAGEDEF_REACTOR", "IMAGE_BACKGROUND",
    "LARGE_RADIAL_DIMENSION", "LAYERFILTER", "LAYOUT", "LIGHT", "LIGHTINGUNITS", "LIGHTLIST",
    "LOFTEDSURFACE", "LONG_TRANSACTION", "LSCOMPOUNDCOMPONENT", "LSDEFINITION",
    "LSINTERNALCOMPONENT", "LSPOINTCOMPONENT", "LSSTROKEPATTERNCOMPONENT", "LSSYMBOLCOMPONENT",
    "LWPOLYLINE", "MATERIAL", "MCDBCONTAINER2", "MENTALRAYRENDERSETTINGS", "MESH", "MLEADERSTYLE",
    "MOTIONPATH", "MPOLYGON", "MULTILEADER", "MVIEW", "NAVISWORKSMODEL", "NAVISWORKSMODELDEF",
    "NPOCOLLECTION", "NURBSURFACE", "OBJECTCONTEXTDATA", "OBJECT_PTR", "OLE2FRAME",
    "PARTIAL_VIEWING_INDEX", "PDFDEFINITION", "PDFUNDERLAY", "PERSUBENTMGR", "PLANESURFACE",
    "PLOTSETTINGS", "POINTCLOUD", "POINTCLOUDCOLORMAP", "POINTCLOUDDEF", "POINTCLOUDDEFEX",
    "POINTCLOUDDEF_REACTOR", "POINTCLOUDDEF_REACTOR_EX", "POINTCLOUDEX", "POINTPATH",
    "POSITIONMARKER", "PtDbWall", "RAPIDRTRENDERENVIRONMENT", "RAPIDRTRENDERSETTINGS",
    "RASTERVARIABLES", "RENDERENTRY", "RENDERENVIRONMENT", "RENDERGLOBAL", "RENDERSETTINGS",
    "REVOLVEDSURFACE", "RTEXT", "SCALE", "SECTIONOBJECT", "SECTIONVIEWSTYLE", "SECTION_MANAGER",
    "SECTION_SETTINGS", "SKYLIGHT_BACKGROUND", "SOLID_BACKGROUND", "SORTENTSTABLE",
    "SPATIALFILTER", "SPATIAL_FILTER", "SPATIAL_INDEX", "SUNSTUDY", "SURFACE", "SWEPTSURFACE",
    "TABLECONTENT", "TABLESTYLE", "TVDEVICEPROPERTIES", "VBA_PROJECT", "VISUALSTYLE", "WIPEOUT",
    "WIPEOUTVARIABLES", "XRECORD", "XREFPANELOBJECT", "mcsDbObject", "mcsDbObjectFormat",
    "mcsDbObjectLevelMark", "mcsDbObjectNotePosition", "mcsDbObjectRelationMark",
};

// Kinds 0 to 143 are fixed type codes; higher kinds index kClassNames.
constexpr std::uint16_t kFixedCodes = 144;  // 1-142, 498, 499
// The kind bytes are reduced modulo this count, so every 16-bit value picks either a fixed code or
// a class name.
constexpr std::size_t kKinds = kFixedCodes + std::size(kClassNames);
// Goes into the reader's one-entry map with 0 and becomes the catalog entry's handle.
constexpr std::uint64_t kHandle = 0x2A;
// Class kinds are written with this number as their type code.
constexpr std::uint16_t kClassNumber = draftkit::DxfClass::FIRST_CLASS_NUMBER;

// Kinds 0 to 141 give codes 1 to 142, and kinds 142 and 143 add 356 to give 498 and 499.
std::uint16_t fixed_code(std::size_t kind) {
  return kind < 142 ? static_cast<std::uint16_t>(kind + 1) : static_cast<std::uint16_t>(kind + 356);
}

// Modular encoding: 7 bits per byte, or 15 bits per little-endian 16-bit word, lowest group first,
// with the top bit set on every unit but the last. For example, 300 with shorts false has low 7
// bits 44 and 2 left over, so it gives 0xAC and then 0x02.
void append_modular(std::vector<std::uint8_t>& out, std::uint64_t v, bool shorts) {
  const unsigned width = shorts ? 15 : 7;
  // A do-while loop, so a value of zero still writes one unit.
  do {
    const std::uint64_t part = v & ((1U << width) - 1);
    v >>= width;
    // The continuation flag is set only when bits remain after this group.
    const std::uint64_t word = part | (v != 0 ? (1U << width) : 0);
    out.push_back(static_cast<std::uint8_t>(word & 0xFF));
    // The 16-bit word goes low byte first, so its continuation flag, bit 15, lands in the second
    // byte.
    if (shorts) out.push_back(static_cast<std::uint8_t>(word >> 8));
  } while (v != 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  draftkit::fuzz::prepare_process();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace draftkit::dwg;  // NOLINT
  // Five header bytes are needed: release and flags, two kind bytes, and two handle-stream bytes.
  if (size < 5) return 0;
  const DxfVersion release = kReleases[data[0] & 7];
  // Relies on every release in kReleases having a DWG family.
  const DwgVersion family = *DwgVersion::from_dxf_version(release);
  // Kind bytes are read little-endian; for example 0x90 0x00 gives 144, the first class name,
  // AC3POINTANGLECONSTRAINT.
  const std::size_t kind = (data[1] | std::size_t{data[2]} << 8) % kKinds;
  // Used only for AC24 and later, where it is clamped to the record's size in bits.
  const std::uint64_t handle_bits = data[3] | std::uint64_t{data[4]} << 8;
  const std::span<const std::uint8_t> rest(data + 5, size - 5);

  draftkit::DxfClassCollection classes;
  // Class kinds keep this type, and fixed kinds overwrite it.
  std::uint16_t type = kClassNumber;
  if (kind < kFixedCodes) {
    type = fixed_code(kind);
  } else {
    const std::string_view name = kClassNames[kind - kFixedCodes];
    // The same text is passed for both names the class takes.
    draftkit::DxfClass cls = draftkit::DxfClass::create(std::string(name), std::string(name));
    cls.class_number = static_cast<std::int16_t>(kClassNumber);
    // Bit 3 chooses entity or object, and the item class id is set from the same flag, so the two
    // always agree.
    cls.is_an_entity = (data[0] & 8) != 0;
    cls.item_class_id = cls.is_an_entity ? draftkit::DxfClass::ENTITY_ITEM_CLASS_ID
                                         : draftkit::DxfClass::OBJECT_ITEM_CLASS_ID;
    classes.push_raw(std::move(cls));
  }

  // The writer encodes the type code for the release, the fuzz bytes follow as they are, and flush
  // comes before buffer() is read.
  DwgBitWriter record(family, release);
  record.write_object_type(type);
  record.write_bytes(rest);
  record.flush();
  const std::vector<std::uint8_t>& bytes = record.buffer();
  std::vector<std::uint8_t> section;
  // The section starts with the record's size in bytes as a modular short.
  append_modular(section, bytes.size(), true);
  if (family >= DwgVersion::AC24) {
    // AC24 and later also carry the handle-stream size in bits as a modular char, clamped so it
    // never exceeds the record.
    append_modular(section, std::min<std::uint64_t>(handle_bits, bytes.size() * 8), false);
  }
  section.insert(section.end(), bytes.begin(), bytes.end());

  // The reader gets the built section, the release and a one-entry map for kHandle; if create
  // fails there is nothing to decode, so the run ends.
  auto reader = DwgObjectReader::create(std::move(section), release, {{kHandle, 0}}, {});
  if (!reader) return 0;
  const ClassLookups lookups = build_class_lookups(classes);
  // Class numbers resolve through the class list to a type code, and codes not found there stand
  // for themselves.
  const auto resolved = lookups.type_codes.find(type);
  const std::uint16_t resolved_type = resolved != lookups.type_codes.end() ? resolved->second : type;
  // The entry holds kHandle, 0, the written type and the resolved one.
  const CatalogEntry entry{kHandle, 0, type, resolved_type};

  // Table records go through the table pass with a fresh document, and the reporter writes into
  // that document's notifications.
  if (is_table_type_code(resolved_type)) {
    draftkit::CadDocument document = draftkit::CadDocument::create();
    FailureReporter reporter;
    reporter.notifications = &document.notifications;
    (void)run_table_pass(*reader, {entry}, document, reporter);
    return 0;
  }
  // Every other kind runs the chunk decoder over a one-entry span, with empty name lookups and the
  // model-space block handle fixed at 0x1F.
  NameLookups names;
  DecodeContext context;
  context.reader = &*reader;
  context.classes = &lookups;
  context.names = &names;
  context.document_version = release;
  context.model_space_block_handle = 0x1F;
  // Bit 4 of the first byte turns on raw copies.
  context.raw_all = (data[0] & 16) != 0;
  (void)decode_chunk(std::span(&entry, 1), context);
  return 0;
}
