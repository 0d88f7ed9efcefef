// The OBJECTS section: the record loop, the dispatch by object name, the raw reader of names no
// reader knows, and the two repairs that run over the finished object map.
#include <algorithm>
#include <array>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>
#include <fmt/format.h>

#include "draftkit/document/cad_document.h"
#include "draftkit/io/dxf/reader/dynamic_block_readers.h"
#include "draftkit/io/dxf/reader/objects/associative.h"
#include "draftkit/io/dxf/reader/objects/context_data.h"
#include "draftkit/io/dxf/reader/objects/readers.h"
#include "draftkit/io/dxf/reader/tables/content.h"
#include "draftkit/io/dxf/reader/tables/records_common.h"
#include "draftkit/objects/associative/associative_names.h"
#include "draftkit/types/ascii_case.h"

namespace draftkit::dxf {
namespace {

// The readers of the fixed name table. Those whose reader this build does not have yet leave
// their records to the unknown-object path.
enum class ObjectReaderId : std::uint8_t {
  Dictionary,
  DictionaryWithDefault,
  XRecord,
  DictionaryVariable,
  SortEntitiesTable,
  Placeholder,
  Data,
  Layout,
  PlotSettings,
  Group,
  Scale,
  MLineStyle,
  MLeaderStyle,
  VisualStyle,
  TableStyle,
  Material,
  Definition,
  Field,
  ContextData,
  DynamicBlock,
  TableContent,
};

// Pairs a record name with the reader that parses it. Several names can share one reader (Data,
// Definition, Field, ContextData, DynamicBlock), and read_from_table then passes the name on so
// that reader knows which record it has.
struct ObjectName {
  std::string_view name;
  ObjectReaderId reader;
};

// Exact, case-sensitive names.
constexpr std::array<ObjectName, 118> kObjectNames{{
    {"DICTIONARY", ObjectReaderId::Dictionary},
    {"ACDBDICTIONARYWDFLT", ObjectReaderId::DictionaryWithDefault},
    {"XRECORD", ObjectReaderId::XRecord},
    {"DICTIONARYVAR", ObjectReaderId::DictionaryVariable},
    {"SORTENTSTABLE", ObjectReaderId::SortEntitiesTable},
    {"ACDBPLACEHOLDER", ObjectReaderId::Placeholder},
    {"IDBUFFER", ObjectReaderId::Data},
    {"LAYER_INDEX", ObjectReaderId::Data},
    {"INDEX", ObjectReaderId::Data},
    {"DUMMY", ObjectReaderId::Data},
    {"LONG_TRANSACTION", ObjectReaderId::Data},
    {"OBJECT_PTR", ObjectReaderId::Data},
    {"ACDSRECORD", ObjectReaderId::Data},
    {"ACDSSCHEMA", ObjectReaderId::Data},
    {"BREAKDATA", ObjectReaderId::Data},
    {"BREAKPOINTREF", ObjectReaderId::Data},
    {"CELLSTYLEMAP", ObjectReaderId::Data},
    {"TABLEGEOMETRY", ObjectReaderId::Data},
    {"PARTIAL_VIEWING_FILTER", ObjectReaderId::Data},
    {"LAYOUT", ObjectReaderId::Layout},
    {"PLOTSETTINGS", ObjectReaderId::PlotSettings},
    {"GROUP", ObjectReaderId::Group},
    {"SCALE", ObjectReaderId::Scale},
    {"MLINESTYLE", ObjectReaderId::MLineStyle},
    {"MLEADERSTYLE", ObjectReaderId::MLeaderStyle},
    {"VISUALSTYLE", ObjectReaderId::VisualStyle},
    {"TABLESTYLE", ObjectReaderId::TableStyle},
    {"MATERIAL", ObjectReaderId::Material},
    {"IMAGEDEF", ObjectReaderId::Definition},
    {"IMAGEDEF_REACTOR", ObjectReaderId::Definition},
    {"RASTERVARIABLES", ObjectReaderId::Definition},
    {"WIPEOUTVARIABLES", ObjectReaderId::Definition},
    {"PDFDEFINITION", ObjectReaderId::Definition},
    {"DWFDEFINITION", ObjectReaderId::Definition},
    {"DGNDEFINITION", ObjectReaderId::Definition},
    {"SPATIAL_FILTER", ObjectReaderId::Definition},
    {"SPATIALFILTER", ObjectReaderId::Definition},
    {"DBCOLOR", ObjectReaderId::Definition},
    {"GEODATA", ObjectReaderId::Definition},
    {"FIELD", ObjectReaderId::Field},
    {"ACDBFIELD", ObjectReaderId::Field},
    {"FIELDLIST", ObjectReaderId::Field},
    {"ACDBFIELDLIST", ObjectReaderId::Field},
    {"ACDB_ALDIMOBJECTCONTEXTDATA_CLASS", ObjectReaderId::ContextData},
    {"ACDB_ANGDIMOBJECTCONTEXTDATA_CLASS", ObjectReaderId::ContextData},
    {"ACDB_ANNOTSCALEOBJECTCONTEXTDATA_CLASS", ObjectReaderId::ContextData},
    {"ACDB_BLKREFOBJECTCONTEXTDATA_CLASS", ObjectReaderId::ContextData},
    {"ACDB_DMDIMOBJECTCONTEXTDATA_CLASS", ObjectReaderId::ContextData},
    {"ACDB_FCFOBJECTCONTEXTDATA_CLASS", ObjectReaderId::ContextData},
    {"ACDB_HATCHSCALECONTEXTDATA_CLASS", ObjectReaderId::ContextData},
    {"ACDB_HATCHVIEWCONTEXTDATA_CLASS", ObjectReaderId::ContextData},
    {"ACDB_LEADEROBJECTCONTEXTDATA_CLASS", ObjectReaderId::ContextData},
    {"ACDB_MLEADEROBJECTCONTEXTDATA_CLASS", ObjectReaderId::ContextData},
    {"ACDB_MTEXTATTRIBUTEOBJECTCONTEXTDATA_CLASS", ObjectReaderId::ContextData},
    {"ACDB_MTEXTOBJECTCONTEXTDATA_CLASS", ObjectReaderId::ContextData},
    {"ACDB_ORDDIMOBJECTCONTEXTDATA_CLASS", ObjectReaderId::ContextData},
    {"ACDB_RADIMLGOBJECTCONTEXTDATA_CLASS", ObjectReaderId::ContextData},
    {"ACDB_RADIMOBJECTCONTEXTDATA_CLASS", ObjectReaderId::ContextData},
    {"ACDB_TEXTOBJECTCONTEXTDATA_CLASS", ObjectReaderId::ContextData},
    {"ACAD_EVALUATION_GRAPH", ObjectReaderId::DynamicBlock},
    {"ACDBBLOCKPARAMDEPENDENCYBODY", ObjectReaderId::DynamicBlock},
    {"ACDB_BLOCKREPRESENTATION_DATA", ObjectReaderId::DynamicBlock},
    {"ACDB_DYNAMICBLOCKPROXYNODE", ObjectReaderId::DynamicBlock},
    {"ACDB_DYNAMICBLOCKPURGEPREVENTER_VERSION", ObjectReaderId::DynamicBlock},
    {"BLOCKALIGNEDCONSTRAINTPARAMETER", ObjectReaderId::DynamicBlock},
    {"BLOCKALIGNMENTGRIP", ObjectReaderId::DynamicBlock},
    {"BLOCKALIGNMENTPARAMETER", ObjectReaderId::DynamicBlock},
    {"BLOCKANGULARCONSTRAINTPARAMETER", ObjectReaderId::DynamicBlock},
    {"BLOCKARRAYACTION", ObjectReaderId::DynamicBlock},
    {"BLOCKBASEPOINTPARAMETER", ObjectReaderId::DynamicBlock},
    {"BLOCKDIAMETRICCONSTRAINTPARAMETER", ObjectReaderId::DynamicBlock},
    {"BLOCKFLIPACTION", ObjectReaderId::DynamicBlock},
    {"BLOCKFLIPGRIP", ObjectReaderId::DynamicBlock},
    {"BLOCKFLIPPARAMETER", ObjectReaderId::DynamicBlock},
    {"BLOCKGRIPLOCATIONCOMPONENT", ObjectReaderId::DynamicBlock},
    {"BLOCKHORIZONTALCONSTRAINTPARAMETER", ObjectReaderId::DynamicBlock},
    {"BLOCKLINEARCONSTRAINTPARAMETER", ObjectReaderId::DynamicBlock},
    {"BLOCKLINEARGRIP", ObjectReaderId::DynamicBlock},
    {"BLOCKLINEARPARAMETER", ObjectReaderId::DynamicBlock},
    {"BLOCKLOOKUPACTION", ObjectReaderId::DynamicBlock},
    {"BLOCKLOOKUPGRIP", ObjectReaderId::DynamicBlock},
    {"BLOCKLOOKUPPARAMETER", ObjectReaderId::DynamicBlock},
    {"BLOCKMOVEACTION", ObjectReaderId::DynamicBlock},
    {"BLOCKPARAMDEPENDENCYBODY", ObjectReaderId::DynamicBlock},
    {"BLOCKPOINTPARAMETER", ObjectReaderId::DynamicBlock},
    {"BLOCKPOLARGRIP", ObjectReaderId::DynamicBlock},
    {"BLOCKPOLARPARAMETER", ObjectReaderId::DynamicBlock},
    {"BLOCKPOLARSTRETCHACTION", ObjectReaderId::DynamicBlock},
    {"BLOCKPROPERTIESTABLEGRIP", ObjectReaderId::DynamicBlock},
    {"BLOCKRADIALCONSTRAINTPARAMETER", ObjectReaderId::DynamicBlock},
    {"BLOCKROTATEACTION", ObjectReaderId::DynamicBlock},
    {"BLOCKROTATIONGRIP", ObjectReaderId::DynamicBlock},
    {"BLOCKROTATIONPARAMETER", ObjectReaderId::DynamicBlock},
    {"BLOCKSCALEACTION", ObjectReaderId::DynamicBlock},
    {"BLOCKSTRETCHACTION", ObjectReaderId::DynamicBlock},
    {"BLOCKUSERPARAMETER", ObjectReaderId::DynamicBlock},
    {"BLOCKVERTICALCONSTRAINTPARAMETER", ObjectReaderId::DynamicBlock},
    {"BLOCKVISIBILITYGRIP", ObjectReaderId::DynamicBlock},
    {"BLOCKVISIBILITYPARAMETER", ObjectReaderId::DynamicBlock},
    {"BLOCKXYGRIP", ObjectReaderId::DynamicBlock},
    {"BLOCKXYPARAMETER", ObjectReaderId::DynamicBlock},
    {"ACSH_BOOLEAN_CLASS", ObjectReaderId::DynamicBlock},
    {"ACSH_BOX_CLASS", ObjectReaderId::DynamicBlock},
    {"ACSH_BREP_CLASS", ObjectReaderId::DynamicBlock},
    {"ACSH_CHAMFER_CLASS", ObjectReaderId::DynamicBlock},
    {"ACSH_CONE_CLASS", ObjectReaderId::DynamicBlock},
    {"ACSH_CYLINDER_CLASS", ObjectReaderId::DynamicBlock},
    {"ACSH_EXTRUSION_CLASS", ObjectReaderId::DynamicBlock},
    {"ACSH_FILLET_CLASS", ObjectReaderId::DynamicBlock},
    {"ACSH_HISTORY_CLASS", ObjectReaderId::DynamicBlock},
    {"ACSH_LOFT_CLASS", ObjectReaderId::DynamicBlock},
    {"ACSH_PYRAMID_CLASS", ObjectReaderId::DynamicBlock},
    {"ACSH_REVOLVE_CLASS", ObjectReaderId::DynamicBlock},
    {"ACSH_SPHERE_CLASS", ObjectReaderId::DynamicBlock},
    {"ACSH_SWEEP_CLASS", ObjectReaderId::DynamicBlock},
    {"ACSH_TORUS_CLASS", ObjectReaderId::DynamicBlock},
    {"ACSH_WEDGE_CLASS", ObjectReaderId::DynamicBlock},
    {"TABLECONTENT", ObjectReaderId::TableContent},
}};

// Exact, case-sensitive names of the class-kept objects; reached only after the fixed names and
// the associative test.
constexpr std::array<std::string_view, 63> kClassObjectNames{
    "SUN",
    "DATALINK",
    "SUNSTUDY",
    "ACMESCOPE",
    "CURVEPATH",
    "DATATABLE",
    "LIGHTLIST",
    "POINTPATH",
    "MOTIONPATH",
    "ACDBVIEWREP",
    "GEOMAPIMAGE",
    "LAYERFILTER",
    "RENDERENTRY",
    "VBA_PROJECT",
    "ACMESTATEMGR",
    "RENDERGLOBAL",
    "ACDBCURVEPATH",
    "ACDBDATATABLE",
    "ACDBPOINTPATH",
    "POINTCLOUDDEF",
    "SPATIAL_INDEX",
    "ACDBMOTIONPATH",
    "IBL_BACKGROUND",
    "RENDERSETTINGS",
    "DETAILVIEWSTYLE",
    "POINTCLOUDDEFEX",
    "SECTION_MANAGER",
    "IMAGE_BACKGROUND",
    "SECTIONVIEWSTYLE",
    "SECTION_SETTINGS",
    "SOLID_BACKGROUND",
    "ACDBPOINTCLOUDDEF",
    "RENDERENVIRONMENT",
    "ACMECOMMANDHISTORY",
    "CONTEXTDATAMANAGER",
    "NAVISWORKSMODELDEF",
    "POINTCLOUDCOLORMAP",
    "TVDEVICEPROPERTIES",
    "ACDBDETAILVIEWSTYLE",
    "ACDBPOINTCLOUDDEFEX",
    "ACDBVIEWREPSTANDARD",
    "CSACDOCUMENTOPTIONS",
    "GRADIENT_BACKGROUND",
    "SKYLIGHT_BACKGROUND",
    "ACDBPOINTCLOUDDEF_EX",
    "ACDBSECTIONVIEWSTYLE",
    "ACDBVIEWREPSOURCEMGR",
    "PARTIAL_VIEWING_INDEX",
    "POINTCLOUDDEF_REACTOR",
    "RAPIDRTRENDERSETTINGS",
    "ACDBPOINTCLOUDCOLORMAP",
    "ACDBVIEWREPORIENTATION",
    "GROUND_PLANE_BACKGROUND",
    "MENTALRAYRENDERSETTINGS",
    "POINTCLOUDDEF_REACTOR_EX",
    "RAPIDRTRENDERENVIRONMENT",
    "ACDBPOINTCLOUDDEF_REACTOR",
    "ACDBVIEWREPORIENTATIONDEF",
    "ACDBSYMODELSPACEVIEWSELSET",
    "ACDBVIEWREPMODELSPACESOURCE",
    "ACDBPOINTCLOUDDEF_REACTOR_EX",
    "ACDBVIEWREPSECTIONDEFINITION",
    "COORDINATION_MODEL_DEFINITION",
};

// Compared after ASCII upper-casing.
constexpr std::array<std::string_view, 6> kDgnLineStyleNames{
    "LSDEFINITION",        "LSPOINTCOMPONENT",    "LSSYMBOLCOMPONENT",
    "LSINTERNALCOMPONENT", "LSCOMPOUNDCOMPONENT", "LSSTROKEPATTERNCOMPONENT"};
// Compared with ascii_iequals, so "acad_proxy_object_wrapper" is a stub. The exact name
// "ACAD_PROXY_OBJECT" is tested separately and is case-sensitive.
constexpr std::array<std::string_view, 6> kStubNames{"NPOCOLLECTION",
                                                     "MCDBCONTAINER2",
                                                     "XREFPANELOBJECT",
                                                     "EXACXREFPANELOBJECT",
                                                     "ACAD_PROXY_OBJECT_WRAPPER",
                                                     "AEC_REFEDIT_STATUS_TRACKER"};

// Ordered by length first, so a look-up compares bytes only between names of one length; every
// record of the section goes through it.
constexpr auto kSortedObjectNames = [] {
  // Copies the table and sorts it while compiling. The lambda applies the same length-first
  // ordering to the name field, so find_object_reader can search it with a matching comparator.
  auto sorted = kObjectNames;
  std::sort(sorted.begin(), sorted.end(), [](const ObjectName& a, const ObjectName& b) {
    return shorter_or_before(a.name, b.name);
  });
  return sorted;
}();

// The elements are plain string_views, so shorter_or_before is passed directly.
// is_class_object_name must search with this same comparator.
constexpr auto kSortedClassObjectNames = [] {
  auto sorted = kClassObjectNames;
  std::sort(sorted.begin(), sorted.end(), shorter_or_before);
  return sorted;
}();

// A name listed twice would leave one of its readers unreachable.
constexpr bool object_names_unique = [] {
  // After sorting, equal names sit next to each other, so comparing each entry with the one before
  // it finds every duplicate. A duplicate makes the static_assert below fail the build.
  for (std::size_t i = 1; i < kSortedObjectNames.size(); ++i) {
    if (kSortedObjectNames[i - 1].name == kSortedObjectNames[i].name) return false;
  }
  for (std::size_t i = 1; i < kSortedClassObjectNames.size(); ++i) {
    if (kSortedClassObjectNames[i - 1] == kSortedClassObjectNames[i]) return false;
  }
  return true;
}();
static_assert(object_names_unique);

// Returns nullopt for any name not listed exactly. Case matters, so "dictionary" is not found, and
// so does trailing space, so "ENDSEC " is not found.
std::optional<ObjectReaderId> find_object_reader(std::string_view name) noexcept {
  const auto it = std::lower_bound(
      kSortedObjectNames.begin(), kSortedObjectNames.end(), name,
      [](const ObjectName& e, std::string_view n) { return shorter_or_before(e.name, n); });
  // lower_bound only gives the first entry not ordered before the name. That entry can be a
  // different name of the same length or longer, so only an exact match returns its reader.
  if (it == kSortedObjectNames.end() || it->name != name) return std::nullopt;
  return it->reader;
}

// Exact, case-sensitive membership test on the sorted class names: "SUN" is found, "sun" is not.
bool is_class_object_name(std::string_view name) noexcept {
  return std::binary_search(kSortedClassObjectNames.begin(), kSortedClassObjectNames.end(), name,
                            shorter_or_before);
}

// Linear scan with ASCII case folding. It needs no ordering, which suits the six-entry line-style
// and stub lists.
template <std::size_t N>
bool in_any_case(std::string_view name, const std::array<std::string_view, N>& names) noexcept {
  return std::any_of(names.begin(), names.end(),
                     [name](std::string_view known) { return ascii_iequals(name, known); });
}

// The NotSupported notice is raised before the record is read, so it is logged even if reading
// then fails. The name is set only after a successful read.
Result<ObjectType> read_unknown_named(SectionReader& reader, CadDocument& document,
                                      std::string_view name) {
  document.notifications.notify(NotificationType::NotSupported,
                                fmt::format("Object not supported, read as Unknown: {}", name));
  auto unknown = read_unknown_object(reader);
  if (!unknown) return std::unexpected(std::move(unknown.error()));
  unknown->name.assign(name);
  return ObjectType(std::move(*unknown));
}

// The id always comes from kObjectNames. Most readers take only the stream, while the shared
// readers also get the name, and some also get the document.
Result<ObjectType> read_from_table(SectionReader& reader, CadDocument& document,
                                   std::string_view name, ObjectReaderId id) {
  switch (id) {
    case ObjectReaderId::Dictionary:
      return as_object(read_dictionary_object(reader));
    case ObjectReaderId::DictionaryWithDefault:
      return as_object(read_dictionary_with_default_object(reader));
    case ObjectReaderId::XRecord:
      return as_object(read_xrecord_object(reader));
    case ObjectReaderId::DictionaryVariable:
      return as_object(read_dictionary_variable(reader));
    case ObjectReaderId::SortEntitiesTable:
      return as_object(read_sort_entities_table(reader));
    // Only the handle and owner pairs are kept; read->first becomes the handle and read->second
    // the owner.
    case ObjectReaderId::Placeholder: {
      auto read = read_handle_and_owner(reader);
      if (!read) return std::unexpected(std::move(read.error()));
      return ObjectType(Placeholder{read->first, read->second});
    }
    case ObjectReaderId::Data:
      return as_object(read_data_object(reader, name));
    case ObjectReaderId::Layout:
      return as_object(read_layout_object(reader));
    case ObjectReaderId::PlotSettings:
      return as_object(read_plot_settings_object(reader));
    case ObjectReaderId::Group:
      return as_object(read_group_object(reader));
    case ObjectReaderId::Scale:
      return as_object(read_scale_object(reader));
    case ObjectReaderId::MLineStyle:
      return as_object(read_mline_style_object(reader));
    case ObjectReaderId::MLeaderStyle:
      return as_object(read_multileader_style_object(reader));
    case ObjectReaderId::VisualStyle:
      return as_object(read_visual_style_object(reader));
    case ObjectReaderId::TableStyle:
      return as_object(read_table_style_object(reader));
    case ObjectReaderId::ContextData:
      return as_object(read_context_data_object(reader, document, name));
    case ObjectReaderId::Definition:
      return read_definition_object(reader, name);
    case ObjectReaderId::Field:
      // Of the four Field names, "FIELD" and "ACDBFIELD" go to the single-field reader, while
      // "FIELDLIST" and "ACDBFIELDLIST" go to the list reader.
      if (name == "FIELD" || name == "ACDBFIELD") return as_object(read_field_object(reader));
      return as_object(read_field_list_object(reader));
    case ObjectReaderId::Material:
      return as_object(read_material_object(reader));
    case ObjectReaderId::TableContent: {
      auto read = read_table_content_object(reader);
      if (!read) return std::unexpected(std::move(read.error()));
      return ObjectType(Box<TableContent>(TableContent{std::move(*read)}));
    }
    case ObjectReaderId::DynamicBlock:
      return read_dynamic_block_entry(reader, document, name);
    default:
      // Listed, but its reader is not part of this build yet.
      return read_unknown_named(reader, document, name);
  }
}

// Always reads the record as a proxy first. It returns a stub only when the proxy's data decodes
// as a registered class payload, and otherwise returns the proxy unchanged.
Result<ObjectType> read_proxy_or_stub(SectionReader& reader) {
  auto proxy = read_proxy_object(reader);
  if (!proxy) return std::unexpected(std::move(proxy.error()));
  // An object of one of the package's own classes comes back as the stub it was written from.
  if (auto decoded = decode_registered_class_payload(proxy->data)) {
    return ObjectType(stub_from_registered_class(std::move(*decoded), *proxy));
  }
  return ObjectType(std::move(*proxy));
}

// object_branch decides which reader handles the record. The Unknown branch leaves the switch and
// ends in read_unknown_named, which logs the name and keeps the raw pairs.
Result<ObjectType> read_object(SectionReader& reader, CadDocument& document,
                               std::string_view name) {
  switch (object_branch(name)) {
    case ObjectBranch::Table:
      // Dereferencing is sound here because object_branch returns Table only when
      // find_object_reader already found the name.
      return read_from_table(reader, document, name, *find_object_reader(name));
    case ObjectBranch::ContextData:
      return as_object(read_context_data_object(reader, document, name));
    case ObjectBranch::Proxy:
      return read_proxy_or_stub(reader);
    case ObjectBranch::Stub:
      return as_object(read_stub_object(reader, name));
    case ObjectBranch::ClassObject:
      return read_class_object(reader, document, name);
    case ObjectBranch::DgnLineStyle:
      return read_dgn_line_style_object(reader, document, name);
    case ObjectBranch::Associative:
      // Passes the file version, which read_objects_section copied from the document before the
      // first record.
      return as_object(read_associative_object(reader, name, reader.version()));
    case ObjectBranch::Unknown:
      break;
  }
  return read_unknown_named(reader, document, name);
}

// Each stored section view style overwrites the document's section-view settings.
void copy_section_view_settings(const ObjectType& object, CadDocument& document) {
  // Returns without change for anything other than a ClassObject holding SectionViewStyle data.
  const ClassObject* stored = object_as<ClassObject>(object);
  if (stored == nullptr) return;
  const auto* style = std::get_if<ClassObjectData::SectionViewStyle>(&stored->data.value);
  if (style == nullptr) return;
  // emplace replaces any settings already present, so when the section holds several section view
  // styles, the last one read wins.
  ObjectSettings& settings = document.object_settings.emplace();
  settings.reals = {style->arrow_symbol_size, style->arrow_symbol_extension_length,
                    style->identifier_height,  style->real_1 /* identifier offset */,
                    style->real_2 /* end-line length */, style->end_line_overshoot};
  settings.values = {style->arrow_start_symbol_handle.value, style->arrow_end_symbol_handle.value};
  settings.integers = {static_cast<std::int32_t>(style->int_1), static_cast<std::int32_t>(style->int_2)};
  // Three mask bits become three booleans in order. For example, flags 0x22 gives {true, false,
  // true}, because 0x2 and 0x20 are set and 0x8 is clear.
  settings.flags = {(style->flags & 0x2u) != 0, (style->flags & 0x8u) != 0,
                    (style->flags & 0x20u) != 0};
  // True only when both arrow symbol handles are zero, that is, when the style names neither
  // symbol.
  settings.values_zero = settings.values[0] == 0 && settings.values[1] == 0;
}

}  // namespace

// The order of the tests decides the branch. Listed names such as ACDB_TEXTOBJECTCONTEXTDATA_CLASS
// take the Table branch before the substring test is reached. The substring search is
// case-sensitive, so a lower-case context name falls through to Unknown.
ObjectBranch object_branch(std::string_view name) noexcept {
  if (find_object_reader(name)) return ObjectBranch::Table;
  // Context classes beyond the listed ones are context data all the same: they still tie their
  // entity to an annotation scale.
  if (name.find("OBJECTCONTEXTDATA") != std::string_view::npos) return ObjectBranch::ContextData;
  // The tests expect this to match regardless of case: "assocnetwork" is associative, while the
  // class and proxy tests after it need exact case.
  if (is_associative_object_name(name)) return ObjectBranch::Associative;
  if (is_class_object_name(name)) return ObjectBranch::ClassObject;
  if (in_any_case(name, kDgnLineStyleNames)) return ObjectBranch::DgnLineStyle;
  // Exact match: "acad_proxy_object" goes on to the stub test, misses there, and ends Unknown.
  if (name == "ACAD_PROXY_OBJECT") return ObjectBranch::Proxy;
  if (in_any_case(name, kStubNames)) return ObjectBranch::Stub;
  return ObjectBranch::Unknown;
}

// Files one non-zero pair of an unknown record. For example, 330 "zz", 330 "1A", 330 "1B" gives
// owner 1A and keeps only 330 "1B" as a raw pair.
void keep_unknown_pair(UnknownObject& object, RawPairs& pairs, std::int32_t code,
                       std::string_view text) {
  // A handle that does not parse as hex is dropped rather than kept raw. A later code 5 overwrites
  // an earlier one.
  if (code == 5) {
    if (const auto h = parse_exact_hex(text)) object.handle = Handle{*h};
    return;
  }
  if (code == 330 && object.owner.value == 0) {
    // Until an owner is found, a 330 is spent on the search whether or not it reads.
    if (const auto h = parse_exact_hex(text)) object.owner = Handle{*h};
    return;
  }
  // Everything else is kept as text in arrival order, including any 330 that arrives after the
  // owner is set.
  pairs.push_back(RawPair{code, std::string(text)});
}

// Consumes the record's pairs up to the next code-0 pair or the end of input. Any stream error is
// passed back at once, and the object read so far is discarded.
Result<UnknownObject> read_unknown_object(SectionReader& reader) {
  UnknownObject object;
  RawPairs pairs;
  XDataRecorder& stream = reader.stream();
  for (;;) {
    auto next = stream.read_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    // An empty result from read_pair means the input is exhausted, which ends the record as well.
    if (!*next) break;
    DxfCodePair& pair = **next;
    const std::int32_t code = pair.raw_code();
    if (code == 0) {
      // Handing the code-0 pair back lets the section loop read it as the name of the next record.
      // Without this, the following record would be lost.
      stream.push_back(std::move(pair));
      break;
    }
    keep_unknown_pair(object, pairs, code, pair.text());
  }
  // raw_pairs stays empty-optional rather than holding an empty list when every pair went to the
  // handle or the owner.
  if (!pairs.empty()) object.raw_pairs = std::move(pairs);
  return object;
}

// Gives each layout the viewports listed in its block record. It needs the block records and
// entities already read and the object map complete, so it runs after the record loop.
void attach_layout_viewports(CadDocument& document) {
  absl::flat_hash_set<Handle> wanted;
  for (const auto& [handle, object] : document.objects) {
    if (const Layout* layout = object_as<Layout>(object)) wanted.insert(layout->block_record);
  }
  if (wanted.empty()) return;

  // Keyed by block record handle. Viewports are listed in the record's entity order, and handles
  // with no stored entity are skipped.
  absl::flat_hash_map<Handle, std::vector<Handle>> viewports;
  for (const auto& [key, record] : document.block_records) {
    if (!wanted.contains(record.handle)) continue;
    std::vector<Handle> found;
    for (const Handle entity : record.entities) {
      const EntityType* stored = document.entity(entity);
      if (stored != nullptr && stored->kind() == EntityKind::Viewport) found.push_back(entity);
    }
    // Stored even when empty, so a layout whose block record holds no viewports ends with an empty
    // list.
    viewports.insert_or_assign(record.handle, std::move(found));
  }
  for (auto it = document.objects.begin(); it != document.objects.end(); ++it) {
    Layout* layout = object_as<Layout>(it.value());
    if (layout == nullptr) continue;
    // Layouts whose block record is not among document.block_records keep the viewport list they
    // were read with.
    if (const auto list = viewports.find(layout->block_record); list != viewports.end()) {
      layout->viewports = list->second;
    }
  }
}

// Leaves the header alone when it already names an owner-less Dictionary, or when no objects were
// read.
void choose_root_dictionary(CadDocument& document) {
  if (document.objects.empty()) return;
  Handle& root = document.header.NAMED_OBJECTS_DICTIONARY_HANDLE;
  if (const auto it = document.objects.find(root); it != document.objects.end()) {
    if (const Dictionary* named = object_as<Dictionary>(it->second);
        named != nullptr && named->owner.value == 0) {
      return;
    }
  }
  // Otherwise it picks, among owner-less dictionaries, the one with the most entries, breaking
  // ties by the larger handle.
  bool found = false;
  Handle best;
  std::size_t best_entries = 0;
  for (const auto& [handle, object] : document.objects) {
    const Dictionary* dictionary = object_as<Dictionary>(object);
    if (dictionary == nullptr || dictionary->owner.value != 0) continue;
    const std::size_t entries = dictionary->entries.size();
    // !found makes the first candidate win even with zero entries. Example: C and 1F with three
    // entries each gives 1F.
    if (!found || entries > best_entries ||
        (entries == best_entries && handle.value > best.value)) {
      found = true;
      best = handle;
      best_entries = entries;
    }
  }
  // With no owner-less dictionary, or a best handle of 0, the header keeps its old value even if
  // that names nothing.
  if (found && best.value != 0) root = best;
}

// Replaces the document's objects with those read from the section. It stops at an ENDSEC record
// or the end of input. A stream or reader error returns at once, keeping the objects stored so far
// and skipping both repairs.
Result<void> read_objects_section(SectionReader& reader, CadDocument& document) {
  reader.set_version(document.version);
  // Clearing first means objects already in the document, such as the defaults from
  // CadDocument::create, do not survive into the result.
  document.objects.clear();
  XDataRecorder& stream = reader.stream();
  for (;;) {
    auto next = stream.read_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) break;
    // Pairs between records are skipped. A stray {5, "FF"} before the first record creates no
    // object.
    if ((*next)->raw_code() != 0) continue;
    // The name pair stays alive while its reader runs, so the name may borrow from it.
    const DxfCodePair record = std::move(**next);
    const std::string_view name = record.text();
    // Only this exact name ends the section. "ENDSEC " and "EOF" are read as unknown objects.
    if (name == "ENDSEC") break;

    const std::size_t before = document.objects.size();
    // Recording is switched on before each record's reader runs. What it recorded is filed only
    // after the object has been stored under its handle.
    stream.record_xdata(true);
    auto object = read_object(reader, document, name);
    if (!object) return std::unexpected(std::move(object.error()));
    const Handle handle = object_handle(*object);
    // A second record with an already used handle replaces the first one.
    const auto stored = document.objects.insert_or_assign(handle, std::move(*object));
    copy_section_view_settings(stored.first->second, document);
    const std::size_t after = document.objects.size();
    // Counts only objects that grew the map. For example, two records with handle A4 add one to
    // the count, not two.
    if (after > before) reader.add_records(after - before);
    // A failure while filing the recorded data ends the section with that error.
    if (auto filed = store_recorded_xdata(stream, document.objects, document.record_extended_data);
        !filed) {
      return filed;
    }
  }
  // Both repairs need the whole object map: viewports are attached first, then the root dictionary
  // is chosen.
  attach_layout_viewports(document);
  choose_root_dictionary(document);
  return {};
}

}  // namespace draftkit::dxf
