/*
 * Turns single DXF group-code pairs into the common fields every entity carries, and holds the
 * small number conversions the section readers share. read_common_entity_code is the hub: a caller
 * hands it each pair it read. For 102 and 1001 pairs it goes on reading from the same stream
 * through the brace-group helpers and the extended-data reader. It pushes back any pair that ends
 * those reads, so the caller reads that pair next. The integer helpers and the colour, weight and
 * transparency conversions feed that switch, and the class-name tables answer lookups by record
 * name.
 */
#include "draftkit/io/dxf/reader/section_reader.h"

#include <array>
#include <utility>

#include "draftkit/text/group_code_value.h"
#include "draftkit/types/ascii_case.h"

namespace draftkit::dxf {

// Tries the integer parse first. An integer outside the 16-bit range, such as 70000, yields
// nothing and does not fall back to the flag parse, so the caller keeps its earlier value.
std::optional<std::int16_t> pair_i16(const DxfCodePair& pair) noexcept {
  if (const auto v = pair.as_i64()) {
    if (*v >= std::numeric_limits<std::int16_t>::min() && *v <= std::numeric_limits<std::int16_t>::max()) {
      return static_cast<std::int16_t>(*v);
    }
    return std::nullopt;
  }
  if (const auto b = pair.as_bool()) return static_cast<std::int16_t>(*b ? 1 : 0);
  return std::nullopt;
}

// Same order as pair_i16, with the 32-bit range: 4294967295 parses as an integer but exceeds it,
// so it yields nothing.
std::optional<std::int32_t> pair_i32(const DxfCodePair& pair) noexcept {
  if (const auto v = pair.as_i64()) {
    if (*v >= std::numeric_limits<std::int32_t>::min() && *v <= std::numeric_limits<std::int32_t>::max()) {
      return static_cast<std::int32_t>(*v);
    }
    return std::nullopt;
  }
  if (const auto b = pair.as_bool()) return *b ? 1 : 0;
  return std::nullopt;
}

Color color_from_number(std::int16_t number) noexcept { return Color::from_index(number); }

// The number is kept in every kind, so -4, which names no special kind, becomes an explicit weight
// of -4.
LineWeight line_weight_from_number(std::int16_t number) noexcept {
  switch (number) {
    case -1:
      return LineWeight{LineWeightKind::ByLayer, number};
    case -2:
      return LineWeight{LineWeightKind::ByBlock, number};
    case -3:
      return LineWeight{LineWeightKind::Default, number};
    default:
      return LineWeight{LineWeightKind::Value, number};
  }
}

// The top byte picks the kind. Example: 33554687 is 0x020000FF, top byte 2 and low byte 255,
// giving an amount of 255 - 255 = 0; 0x02000000 gives 255; 0x05000000 gives by layer with value 5.
Transparency transparency_from_dxf(std::int32_t value) noexcept {
  const auto bits = static_cast<std::uint32_t>(value);
  const auto top = static_cast<std::uint8_t>(bits >> 24);
  if (top == 2 || top == 3) return Transparency::amount(static_cast<std::uint8_t>(255u - (bits & 0xFFu)));
  if (top == 1) return Transparency{TransparencyKind::ByBlock, 1};
  return Transparency{TransparencyKind::ByLayer, top};
}

namespace {

// The group readers end at any 102 pair (consumed) or at the end of the input; each usable
// handle of `code` goes to `take`.
template <class Take>
Result<void> read_handle_group(XDataRecorder& stream, std::int32_t code, Take&& take) {
  // Pairs of other codes and handles that do not parse are dropped. Because any 102 pair ends the
  // loop, a group missing its "}" swallows the opening pair of the next group.
  for (;;) {
    auto next = stream.read_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) return {};
    const DxfCodePair& pair = **next;
    if (pair.raw_code() == 102) return {};
    if (pair.raw_code() == code) {
      if (const auto h = pair.as_handle()) take(Handle(*h));
    }
  }
}

}  // namespace

// Only the 5 handles are kept; every other pair of the record is dropped.
Result<void> SectionReader::read_sequence_end() {
  for (;;) {
    auto next = stream_->read_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) return {};
    const DxfCodePair& pair = **next;
    // The code-0 pair starts the next record, so it goes back to the stream for the caller's
    // record loop.
    if (pair.raw_code() == 0) {
      stream_->push_back(std::move(**next));
      return {};
    }
    if (pair.raw_code() == 5) {
      if (const auto h = pair.as_handle()) note_inner_handle(Handle{*h});
    }
  }
}

Result<std::vector<Handle>> SectionReader::read_reactors() {
  std::vector<Handle> reactors;
  if (auto done = read_handle_group(*stream_, 330, [&](Handle h) { reactors.push_back(h); }); !done) {
    return std::unexpected(std::move(done.error()));
  }
  return reactors;
}

Result<std::optional<Handle>> SectionReader::read_xdictionary() {
  std::optional<Handle> dictionary;
  // Each usable 360 overwrites the last. A group with none yields an empty handle, which then
  // replaces any dictionary an earlier group set.
  if (auto done = read_handle_group(*stream_, 360, [&](Handle h) { dictionary = h; }); !done) {
    return std::unexpected(std::move(done.error()));
  }
  return dictionary;
}

Result<void> skip_brace_group(DxfStreamReader& stream) {
  for (;;) {
    auto next = stream.read_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) return {};
    // The text is trimmed, so " } " also closes the group. An inner "{" is not counted, so the
    // first closing pair ends the group.
    if ((*next)->raw_code() == 102 && trim_white_space((*next)->text()) == "}") return {};
  }
}

// Only 102, a usable 348, 430 and 1001 call extras_mut, which creates the out-of-line block; the
// other codes write inline fields, so ordinary entities never allocate it. An unusable value
// leaves its field as it was, so an earlier good pair of the same code survives a bad later one.
Result<bool> SectionReader::read_common_entity_code(const DxfCodePair& pair, EntityCommon& common) {
  switch (pair.raw_code()) {
    case 5:
      if (const auto h = pair.as_handle()) common.handle = Handle(*h);
      return true;
    case 6:
      common.line_type.assign(pair.text());
      return true;
    case 8:
      common.layer.assign(pair.text());
      return true;
    case 48:
      if (const auto v = pair.as_f64()) common.line_type_scale = *v;
      return true;
    case 60:
      if (const auto v = pair_i16(pair)) common.invisible = *v != 0;
      return true;
    case 62:
      if (const auto v = pair_i16(pair)) common.color = color_from_number(*v);
      return true;
    case 67:
      // Only 1 sets paper space; 0 or any other value leaves space as it was.
      if (const auto v = pair_i16(pair); v && *v == 1) common.space = kSpacePaper;
      return true;
    case 102: {
      const std::string_view marker = trim_white_space(pair.text());
      if (marker == "{ACAD_REACTORS") {
        auto reactors = read_reactors();
        if (!reactors) return std::unexpected(std::move(reactors.error()));
        common.extras_mut().reactors = std::move(*reactors);
      } else if (marker == "{ACAD_XDICTIONARY") {
        auto dictionary = read_xdictionary();
        if (!dictionary) return std::unexpected(std::move(dictionary.error()));
        common.extras_mut().xdictionary_handle = *dictionary;
      } else if (marker.starts_with('{')) {
        if (auto skipped = skip_brace_group(*stream_); !skipped) {
          return std::unexpected(std::move(skipped.error()));
        }
      }
      return true;
    }
    case 330:
      if (const auto h = pair.as_handle()) common.owner_handle = Handle(*h);
      return true;
    case 348:
      if (const auto h = pair.as_handle()) {
        EntityCommonExtras& extras = common.extras_mut();
        // Successive 348 handles fill the first empty slot in the order full, face, edge; a fourth
        // usable handle is dropped.
        for (std::optional<Handle>* slot : {&extras.full_visual_style_handle, &extras.face_visual_style_handle,
                                            &extras.edge_visual_style_handle}) {
          if (!slot->has_value()) {
            *slot = Handle(*h);
            break;
          }
        }
      }
      return true;
    case 370:
      if (const auto v = pair_i16(pair)) common.line_weight = line_weight_from_number(*v);
      return true;
    case 420:
      // Accepts anything that fits 32 bits signed or unsigned. The cast keeps the low 32 bits, and
      // the low three bytes are red, green, blue, so 16711680 (0xFF0000) gives 255, 0, 0. A value
      // such as 4294967296 leaves the colour unchanged.
      if (const auto v = pair.as_i64(); v && *v >= -(std::int64_t{1} << 31) && *v <= 0xFFFFFFFFLL) {
        const auto rgb = static_cast<std::uint32_t>(*v);
        common.color = Color::rgb(static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                                  static_cast<std::uint8_t>(rgb));
      }
      return true;
    case 430:
      common.extras_mut().color_name.emplace(pair.text());
      return true;
    case 440:
      if (const auto v = pair_i32(pair)) common.transparency = transparency_from_dxf(*v);
      return true;
    case 1001: {
      // The 1001 pair goes back so the extended-data reader starts at its application name. The
      // result replaces any data read before, so only the last run is kept.
      stream_->push_back(pair);
      auto xdata = read_xdata();
      if (!xdata) return std::unexpected(std::move(xdata.error()));
      common.extras_mut().xdata = std::move(xdata->data);
      // The pair that ended the run belongs to the entity, so it goes back for the caller to read
      // next.
      if (xdata->ending_pair) stream_->push_back(std::move(*xdata->ending_pair));
      return true;
    }
    default:
      return false;
  }
}

namespace {

struct ClassName {
  std::string_view dxf_name;
  std::string_view class_name;
};

// Matched without regard to case; the first entry whose name matches wins.
constexpr std::array<ClassName, 18> kClassNames{{
    {"WALL", "PtDbWall"},
    {"MCSDBOBJECT", "mcsDbObject"},
    {"NOTEPOSITION", "mcsDbObjectNotePosition"},
    {"SPDSLEVELMARK", "mcsDbObjectLevelMark"},
    {"SPDSRELATIONMARK", "mcsDbObjectRelationMark"},
    {"LSDEFINITION", "AcDbLSDefinition"},
    {"LSPOINTCOMPONENT", "AcDbLSPointComponent"},
    {"LSSYMBOLCOMPONENT", "AcDbLSSymbolComponent"},
    {"LSINTERNALCOMPONENT", "AcDbLSInternalComponent"},
    {"LSCOMPOUNDCOMPONENT", "AcDbLSCompoundComponent"},
    {"LSSTROKEPATTERNCOMPONENT", "AcDbLSStrokePatternComponent"},
    {"NPOCOLLECTION", "AcDbImpNonPersistentObjectsCollection"},
    {"MCDBCONTAINER2", "McDbContainer2"},
    {"XREFPANELOBJECT", "ExAcXREFPanelObject"},
    {"EXACXREFPANELOBJECT", "ExAcXREFPanelObject"},
    {"ACAD_PROXY_ENTITY_WRAPPER", "AcDbProxyEntityWrapper"},
    {"ACAD_PROXY_OBJECT_WRAPPER", "AcDbProxyObjectWrapper"},
    {"AEC_REFEDIT_STATUS_TRACKER", "AecDbRefEditStatusTracker"},
}};

// A subset of the names above; the other names only get their class name.
constexpr std::array<std::string_view, 6> kCustomEntityNames{
    "WALL", "MCSDBOBJECT", "NOTEPOSITION", "SPDSLEVELMARK", "SPDSRELATIONMARK", "ACAD_PROXY_ENTITY_WRAPPER"};

}  // namespace

std::string_view dxf_class_cpp_name(std::string_view name) {
  for (const ClassName& entry : kClassNames) {
    if (ascii_iequals(name, entry.dxf_name)) return entry.class_name;
  }
  // Also the answer for an empty name.
  return "AcDbObject";
}

bool is_custom_entity_name(std::string_view name) {
  for (std::string_view custom : kCustomEntityNames) {
    if (ascii_iequals(name, custom)) return true;
  }
  return false;
}

}  // namespace draftkit::dxf
