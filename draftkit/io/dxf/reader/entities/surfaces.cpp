// Surfaces: the solid-model text every surface carries, the parameters of its kind, and the
// profiles, paths, cross sections and guides that DXF keeps as DWG bits or as modeler text.
#include "draftkit/io/dxf/reader/entities/surfaces.h"

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "draftkit/entities/acis/placement.h"
#include "draftkit/io/dxf/reader/entities/drawn.h"
#include "draftkit/io/dxf/reader/entities/support.h"

namespace draftkit::dxf {
namespace {

// One embedded entity as the record spells it: DWG bits, or modeler text when the record
// switched it to text.
struct SurfaceEmbeddedParts {
  // Zero means no type; without a decoder, make_embedded gives no entity for it.
  std::uint32_t type_code = 0;
  // Size of the DWG data in bits; surface_bytes_for rounds it up to the bytes needed.
  std::uint64_t bit_count = 0;
  // Bytes appended from each 310 hex group in file order; there may be fewer or more than the size
  // calls for.
  std::vector<std::uint8_t> bytes;
  // Modeler text built from groups 1 and 3; when it is not empty, make_embedded uses it instead of
  // the bytes.
  std::string text;
};

// Rounds up to whole bytes: 18 bits need 3 bytes, 1200 bits need 150, 0 bits need 0.
std::uint64_t surface_bytes_for(std::uint64_t bits) noexcept { return bits / 8 + (bits % 8 != 0 ? 1 : 0); }

// Values outside the unsigned 32-bit range become 0, the same as no type.
std::uint32_t surface_code_of(std::int64_t v) noexcept {
  return v >= 0 && v <= std::numeric_limits<std::uint32_t>::max() ? static_cast<std::uint32_t>(v) : 0;
}

// A missing or non-integer value gives type code 0.
std::uint32_t surface_type_code(const DxfCodePair& pair) noexcept { return surface_code_of(pair.as_i64().value_or(0)); }

// A size in bits the file gives for embedded data: 0 unless it is a non-negative 32-bit value.
std::uint64_t surface_bit_count(const DxfCodePair& pair) noexcept {
  const auto v = pair.as_i64();
  return v && *v >= 0 && *v <= std::numeric_limits<std::int32_t>::max() ? static_cast<std::uint64_t>(*v) : 0;
}

// Group 1 starts a line of embedded modeler text, group 3 continues it.
void append_surface_line(std::string& text, bool starts_line, std::string_view value) {
  // A first line gets no leading break, so 1 "pq", 3 "rs", 1 "tu" builds "pqrs\ntu".
  if (starts_line && !text.empty()) text.push_back('\n');
  text.append(value);
}

bool surface_strict_bool(const DxfCodePair& pair) noexcept {
  // A value that does not read as a boolean counts as false.
  const auto b = pair.as_bool();
  return b && *b;
}

// Lofted and revolved surfaces also take a nonzero 16-bit integer as true.
bool surface_loose_bool(const DxfCodePair& pair) noexcept {
  // A value that is not an integer or does not fit 16 bits counts as false.
  const auto v = pair_i16(pair);
  return v && *v != 0;
}

// An unreadable real sets the target to 0 rather than leaving it as it was.
void set_surface_real(const DxfCodePair& pair, double& target) noexcept { target = real_or(pair, 0.0); }

// The values of one matrix group: the first sixteen, in file order, fill the matrix column by
// column; entries the file leaves out keep the constructor's values, swapped with the rest.
struct SurfaceMatrixValues {
  // Only the first count entries hold file values.
  std::array<double, 16> values{};
  std::size_t count = 0;

  void take(const DxfCodePair& pair) noexcept {
    // Values past the sixteenth are dropped, so a seventeenth 40 changes nothing.
    if (count < values.size()) values[count++] = real_or(pair, 0.0);
  }
  void finish(Matrix4& target) const noexcept {
    // Starts from the target, so entries past count keep the target's own values until the
    // transpose.
    Matrix4 rows = target;
    for (std::size_t k = 0; k < count; ++k) rows.m[k] = values[k];
    for (std::size_t r = 0; r < 4; ++r) {
      // Transposes: file value k lands at row k % 4, column k / 4, so with 1..16 in order row 0
      // reads 1, 5, 9, 13. With count 0 the target is still transposed.
      for (std::size_t c = 0; c < 4; ++c) target.m[r * 4 + c] = rows.m[c * 4 + r];
    }
  }
};

// The handles of a run of extended-data values, or none when any value is not a handle.
std::optional<std::vector<Handle>> collect_handle_values(std::span<const XDataValue> values) {
  // An empty run gives an empty list, not none.
  std::vector<Handle> handles;
  handles.reserve(values.size());
  for (const XDataValue& value : values) {
    const auto* handle = value.get_if<XDataValue::Handle>();
    if (handle == nullptr) return std::nullopt;
    handles.push_back(handle->value);
  }
  return handles;
}

// The loft references a writer of this package leaves in the extended data: a 1070 of 1, then
// the counts of cross-section, guide and path handles, then exactly that many handles.
void apply_loft_references(const EntityCommon& common, LoftedSurfaceParameters& loft) {
  // Without extras there is no extended data to search.
  if (!common.has_extras()) return;
  const ExtendedDataRecord* found = nullptr;
  // Only the first record carrying the package's loft-reference application name is used.
  for (const ExtendedDataRecord& record : common.extras().xdata.records) {
    if (record.application_name == "MORVELIX_LOFT_REFERENCES") {
      found = &record;
      break;
    }
  }
  if (found == nullptr) return;
  const std::vector<XDataValue>& values = found->values;
  // Fewer than four values cannot hold the marker and the three counts.
  if (values.size() < 4) return;
  const auto* marker = values[0].get_if<XDataValue::Integer16>();
  if (marker == nullptr || marker->value != 1) return;
  std::array<std::int64_t, 3> counts{};
  for (std::size_t i = 0; i < counts.size(); ++i) {
    const auto* count = values[i + 1].get_if<XDataValue::Integer32>();
    // A count that is not a 32-bit integer value, or is negative, drops the whole record.
    if (count == nullptr || count->value < 0) return;
    counts[i] = count->value;
  }
  // At most one path handle is allowed.
  if (counts[2] > 1) return;
  // The handles must match the counts exactly: counts 2, 1, 1 need four handles, and a record with
  // three is ignored. The counts come from 32-bit values, so their sum cannot overflow.
  if (static_cast<std::uint64_t>(counts[0] + counts[1] + counts[2]) != values.size() - 4) return;
  // A single non-handle value among them also drops the record.
  auto handles = collect_handle_values(std::span(values).subspan(4));
  if (!handles) return;
  // Handles are laid out cross sections first, then guides, then the path.
  const auto guides_at = handles->begin() + counts[0];
  const auto path_at = guides_at + counts[1];
  // Replaces whatever the 310 and 350 groups set earlier in take_lofted.
  loft.cross_section_handles.assign(handles->begin(), guides_at);
  loft.guide_handles.assign(guides_at, path_at);
  loft.path_handle = counts[2] == 1 ? std::optional<Handle>(*path_at) : std::nullopt;
}

// One entry of a lofted surface's list: a cross section (90), a guide (91) or the path (92).
struct LoftEntry {
  // The group that started the entry: 90, 91 or 92; finish_lofted routes the built entity by it.
  std::int32_t group = 0;
  // Set by a 70 directly after the entry start; only then do groups 1 and 3 add text to the entry.
  bool text_mode = false;
  SurfaceEmbeddedParts parts;
};

// Collects one surface record's pairs and builds the Surface: take is called for each pair in file
// order, then finish once, which moves the surface out. Group 100 chooses which handler sees the
// codes that follow; codes before any 100, or under a kind's own subclass, go to the handler for
// the surface kind.
class SurfaceRecord {
 public:
  // The decoder is held by reference and must outlive the record.
  SurfaceRecord(SurfaceKind kind, DxfVersion release, const EmbeddedEntityDecoder& decoder)
      : surface_(kind), release_(release), decoder_(decoder) {}

  // Handed to read_entity_pairs, so codes that take refuses are read as common entity codes.
  EntityCommon& common() noexcept { return surface_.common; }

  // False for the codes that go to the common entity codes.
  bool take(const DxfCodePair& pair) {
    const std::int32_t code = pair.raw_code();
    if (code == 100) {
      // The subclass name stays in effect until the next 100.
      subclass_.assign(pair.text());
      return true;
    }
    // Entity-subclass codes go to the proxy-graphics reader, which decides what it takes.
    if (subclass_ == "AcDbEntity") return proxy_.take(pair);
    if (subclass_ == "AcDbSurface") {
      if (code == 71) return take_isolines(pair, surface_.u_isolines);
      if (code == 72) return take_isolines(pair, surface_.v_isolines);
      // Other surface-subclass codes fall back to the common codes.
      return false;
    }
    if (subclass_ == "AcDbModelerGeometry") {
      if (code == 1 || code == 3) {
        // Unlike REGION, BODY and 3DSOLID, a 3 starts a line of its own here.
        modeler_text_.append(pair.text());
        // Every 1 or 3 ends with a break, so 1 "AB", 3 "CD" gives "AB\nCD\n".
        modeler_text_.push_back('\n');
        return true;
      }
      if (code == 70) {
        // An unreadable version counts as 1.
        modeler_version_ = pair_i16(pair).value_or(1);
        return true;
      }
      return false;
    }
    // Any other subclass, or none yet, goes to the kind's handler.
    switch (surface_.kind) {
      case SurfaceKind::Plane:
        if (code != 90) return false;
        // Read as 32 bits, so 70000 is kept; an unreadable 90 is still consumed and leaves the
        // value unchanged.
        if (const auto v = pair_i32(pair)) std::get<PlaneSurfaceParameters>(surface_.parameters).value = *v;
        return true;
      case SurfaceKind::Extruded: return take_extruded(pair);
      case SurfaceKind::Revolved: return take_revolved(pair);
      case SurfaceKind::Swept: return take_swept(pair);
      case SurfaceKind::Lofted: return take_lofted(pair);
      case SurfaceKind::Nurbs: return take_nurbs(pair);
      // A generic surface takes no kind-specific codes.
      case SurfaceKind::Generic: break;
    }
    return false;
  }

  Surface finish() && {
    // Version 1 text goes through finish_modeler_text; any other version is kept as written and
    // only cut at the terminator, so "AB\nCD\nEnd-of-ACIS-data\ntail\n" keeps "AB\nCD\n".
    if (modeler_version_ == 1) {
      surface_.acis.sat = finish_modeler_text(std::move(modeler_text_), 1);
    } else {
      surface_.acis.sat = acis::strip_sat_terminator(modeler_text_);
    }
    // Only version 2 marks the body as binary; 7 or 257 still mark it as text.
    surface_.acis.modeler_format = modeler_version_ == 2 ? kModelerFormatBinary : kModelerFormatText;
    switch (surface_.kind) {
      case SurfaceKind::Extruded: finish_extruded(); break;
      case SurfaceKind::Revolved: finish_revolved(); break;
      case SurfaceKind::Swept: finish_swept(); break;
      case SurfaceKind::Lofted: finish_lofted(); break;
      case SurfaceKind::Nurbs: {
        auto& nurbs = std::get<NurbsSurfaceParameters>(surface_.parameters);
        // The NURBS points come from groups 10 to 13, in that order.
        points_[0].finish(nurbs.first_point);
        points_[1].finish(nurbs.second_point);
        points_[2].finish(nurbs.third_point);
        points_[3].finish(nurbs.fourth_point);
        break;
      }
      case SurfaceKind::Generic:
      case SurfaceKind::Plane: break;
    }
    // Proxy graphics are finished into the common data after the parameters.
    proxy_.finish(surface_.common);
    return std::move(surface_);
  }

 private:
  static bool take_isolines(const DxfCodePair& pair, std::uint16_t& target) noexcept {
    // A 16-bit value is stored as unsigned, so a negative one wraps.
    if (const auto v = pair_i16(pair)) {
      target = static_cast<std::uint16_t>(*v);
    } else if (pair.as_i64()) {
      target = 0;
    }
    return true;
  }

  std::optional<EmbeddedEntity> make_embedded(SurfaceEmbeddedParts& parts) const {
    // Text takes precedence: it becomes a modeler body with the type code, and the bytes are not
    // used.
    if (!parts.text.empty()) {
      EmbeddedEntity::AcisBody body;
      body.type_code = parts.type_code;
      body.acis.sat = finish_modeler_text(std::move(parts.text), 1);
      return EmbeddedEntity{std::move(body)};
    }
    // With a decoder, every case, including an empty type or size, is left to it, and it sees all
    // the collected bytes.
    if (decoder_) return decoder_(parts.type_code, parts.bit_count, parts.bytes, release_);
    const std::uint64_t needed = surface_bytes_for(parts.bit_count);
    // Without a decoder, raw bits need a type, a size and enough bytes: 18 bits with 3 bytes pass,
    // 1200 bits with 100 bytes do not.
    if (parts.type_code == 0 || parts.bit_count == 0 || parts.bytes.size() < needed) return std::nullopt;
    // Bytes past the needed count are dropped.
    return EmbeddedEntity::raw(parts.type_code, parts.bit_count,
                               std::span(parts.bytes).first(static_cast<std::size_t>(needed)));
  }

  // The one profile of extruded and revolved surfaces: type code, size in bits, bytes, or text
  // after a 70 that follows the type code. False for a code it does not take.
  bool take_profile_group(const DxfCodePair& pair) {
    switch (pair.raw_code()) {
      case 90:
        // The first 90 is the type code and the second the size; a third is not taken here.
        if (state_ == 0) {
          profile_.type_code = surface_type_code(pair);
          state_ = 1;
        } else if (state_ == 1) {
          profile_.bit_count = surface_bit_count(pair);
          state_ = 2;
        } else {
          return false;
        }
        return true;
      case 310:
        // Bytes are added in any state.
        append_hex_bytes(pair.text(), profile_.bytes);
        return true;
      case 1:
      case 3:
        // Text groups count only after a 70 has switched the profile to text.
        if (state_ != 5) return false;
        append_surface_line(profile_.text, pair.raw_code() == 1, pair.text());
        return true;
      default:
        return false;
    }
  }

  bool take_sweep_options(const DxfCodePair& pair, SweepOptions& options) {
    switch (pair.raw_code()) {
      // Group 11 is the reference vector, kept in points_[1] for both extruded and swept surfaces.
      case 11: case 21: case 31: return points_[1].take(pair, 11);
      case 42: set_surface_real(pair, options.draft_angle); return true;
      case 43: set_surface_real(pair, options.draft_start_distance); return true;
      case 44: set_surface_real(pair, options.draft_end_distance); return true;
      case 45: set_surface_real(pair, options.twist_angle); return true;
      // An unreadable scale factor gives 1, not 0.
      case 48: options.scale_factor = real_or(pair, 1.0); return true;
      case 49: set_surface_real(pair, options.align_angle); return true;
      // 71 is the alignment value; the alignment itself comes from a 70 read by the kind's
      // handler.
      case 71: set_i16(pair, options.sweep_alignment_value); return true;
      case 290: options.solid = surface_strict_bool(pair); return true;
      case 292: options.align_start = surface_strict_bool(pair); return true;
      case 293: options.bank = surface_strict_bool(pair); return true;
      case 294: options.base_point_set = surface_strict_bool(pair); return true;
      case 295: options.sweep_transform_computed = surface_strict_bool(pair); return true;
      case 296: options.path_transform_computed = surface_strict_bool(pair); return true;
      default: return false;
    }
  }

  void finish_sweep_options(SweepOptions& options) const {
    // Unit Z stays unless the accumulated point sets the vector.
    options.reference_vector = Vector3::unit_z();
    points_[1].finish(options.reference_vector);
  }

  bool take_extruded(const DxfCodePair& pair) {
    auto& extruded = std::get<ExtrudedSurfaceParameters>(surface_.parameters);
    switch (pair.raw_code()) {
      case 70:
        // A 70 directly after the profile's type code switches the profile to text and skips its
        // size; any other 70 is the sweep alignment. So 90 7, 70 1 starts text, and a later 70 3
        // sets alignment 3.
        if (state_ == 1) {
          state_ = 5;
        } else {
          set_i16(pair, extruded.options.sweep_alignment);
        }
        return true;
      // The sweep vector, kept in points_[0].
      case 10: case 20: case 30: return points_[0].take(pair, 10);
      case 40: matrices_[0].take(pair); return true;
      case 46: matrices_[1].take(pair); return true;
      case 47: matrices_[2].take(pair); return true;
      default:
        // Profile groups are tried first, then sweep options; anything left goes to the common
        // codes.
        return take_profile_group(pair) || take_sweep_options(pair, extruded.options);
    }
  }

  void finish_extruded() {
    auto& extruded = std::get<ExtrudedSurfaceParameters>(surface_.parameters);
    // Built even when empty; the decoder, or the raw checks when there is none, decides the
    // outcome.
    extruded.profile = make_embedded(profile_);
    points_[0].finish(extruded.sweep_vector);
    finish_sweep_options(extruded.options);
    matrices_[0].finish(extruded.extruded_matrix);
    matrices_[1].finish(extruded.sweep_matrix);
    matrices_[2].finish(extruded.path_matrix);
  }

  bool take_revolved(const DxfCodePair& pair) {
    auto& revolved = std::get<RevolvedSurfaceParameters>(surface_.parameters);
    switch (pair.raw_code()) {
      case 70:
        // A 70 counts only after the profile's type code; anywhere else it goes to the common
        // codes.
        if (state_ != 1) return false;
        state_ = 5;
        return true;
      case 10: case 20: case 30: return points_[0].take(pair, 10);
      case 11: case 21: case 31: return points_[1].take(pair, 11);
      case 40: set_surface_real(pair, revolved.revolve_angle); return true;
      case 41: set_surface_real(pair, revolved.start_angle); return true;
      case 42: matrices_[0].take(pair); return true;
      case 43: set_surface_real(pair, revolved.draft_angle); return true;
      case 44: set_surface_real(pair, revolved.start_draft_distance); return true;
      case 45: set_surface_real(pair, revolved.end_draft_distance); return true;
      case 46: set_surface_real(pair, revolved.twist_angle); return true;
      case 290: revolved.solid = surface_loose_bool(pair); return true;
      case 291: revolved.close_to_axis = surface_loose_bool(pair); return true;
      default: return take_profile_group(pair);
    }
  }

  void finish_revolved() {
    auto& revolved = std::get<RevolvedSurfaceParameters>(surface_.parameters);
    // With neither bytes nor text, only the type code and size are kept and nothing is decoded: 90
    // 33, 90 64 keeps 33 and 64.
    if (profile_.text.empty() && profile_.bytes.empty()) {
      revolved.profile_type_code = profile_.type_code;
      revolved.profile_size = profile_.bit_count;
    } else {
      revolved.profile = make_embedded(profile_);
    }
    points_[0].finish(revolved.axis_point);
    points_[1].finish(revolved.axis_vector);
    matrices_[0].finish(revolved.revolved_matrix);
  }

  // The 90 values a swept surface collects before its profile data: leading number, type code
  // and size (three), type code and size (two), type code alone (one).
  void close_swept_values() {
    auto& swept = std::get<SweptSurfaceParameters>(surface_.parameters);
    const auto size_of = [](std::int64_t v) { return v < 0 ? std::uint64_t{0} : static_cast<std::uint64_t>(v); };
    // With three values the first is the leading number, and the type code moves one slot on.
    const std::size_t first = swept_count_ == 3 ? 1 : 0;
    // Two or fewer values leave the leading number as it was.
    if (swept_count_ == 3) swept.leading_value = static_cast<std::int32_t>(swept_values_[0]);
    profile_.type_code = swept_count_ > 0 ? surface_code_of(swept_values_[first]) : 0;
    // A negative size becomes 0; unlike surface_bit_count, there is no 32-bit cap.
    profile_.bit_count = swept_count_ > 1 ? size_of(swept_values_[first + 1]) : 0;
  }

  bool take_swept(const DxfCodePair& pair) {
    auto& swept = std::get<SweptSurfaceParameters>(surface_.parameters);
    switch (pair.raw_code()) {
      case 90:
        // Up to three 90s are collected before anything shows which form they take.
        if (state_ == 0 && swept_count_ < swept_values_.size()) {
          swept_values_[swept_count_++] = pair.as_i64().value_or(0);
        } else if (state_ == 2) {
          path_.type_code = surface_type_code(pair);
          state_ = 3;
        } else {
          // Any other 90 is taken as the path's size: 91 19 then 90 18 gives the path size 18.
          path_.bit_count = surface_bit_count(pair);
          state_ = 4;
        }
        return true;
      case 91:
        // A 91 closes the profile's values even when no bytes came.
        if (state_ == 0) close_swept_values();
        path_.type_code = surface_type_code(pair);
        state_ = 3;
        return true;
      case 310:
        // The first 310 settles the profile values and opens the profile's bytes; once the path's
        // type code has come, later 310s go to the path.
        if (state_ == 0) {
          close_swept_values();
          state_ = 2;
        }
        append_hex_bytes(pair.text(), state_ == 2 ? profile_.bytes : path_.bytes);
        return true;
      case 70:
        // A 70 after the 90s makes the last 90 the type code and the first the leading number,
        // then switches to profile text: 90 5, 90 37, 70 1 gives leading 5 and type 37. No size is
        // kept.
        if (state_ == 0 && swept_count_ > 0) {
          profile_.type_code = surface_code_of(swept_values_[swept_count_ - 1]);
          if (swept_count_ > 1) swept.leading_value = static_cast<std::int32_t>(swept_values_[0]);
          state_ = 5;
        } else if (state_ == 3) {
          state_ = 6;
        } else {
          // Anything else is the sweep alignment, as with a 70 2 after the path text.
          set_i16(pair, swept.options.sweep_alignment);
        }
        return true;
      case 1:
      case 3:
        // Text counts only in the two text states: state 5 fills the profile, state 6 the path.
        if (state_ != 5 && state_ != 6) return false;
        append_surface_line(state_ == 5 ? profile_.text : path_.text, pair.raw_code() == 1, pair.text());
        return true;
      case 40: matrices_[0].take(pair); return true;
      case 41: matrices_[1].take(pair); return true;
      case 46: matrices_[2].take(pair); return true;
      case 47: matrices_[3].take(pair); return true;
      default: return take_sweep_options(pair, swept.options);
    }
  }

  void finish_swept() {
    auto& swept = std::get<SweptSurfaceParameters>(surface_.parameters);
    // Each is built even when empty; see make_embedded.
    swept.profile = make_embedded(profile_);
    swept.path = make_embedded(path_);
    finish_sweep_options(swept.options);
    matrices_[0].finish(swept.sweep_entity_matrix);
    matrices_[1].finish(swept.path_entity_matrix);
    matrices_[2].finish(swept.sweep_matrix);
    matrices_[3].finish(swept.path_matrix);
  }

  bool take_lofted(const DxfCodePair& pair) {
    auto& loft = std::get<LoftedSurfaceParameters>(surface_.parameters);
    const std::int32_t code = pair.raw_code();
    // The flag holds only for the pair right after an entry start, and every call clears it.
    const bool after_entry_start = after_entry_start_;
    after_entry_start_ = false;
    // Entry groups are read only until the loft settings begin, with a 70 that is not right after
    // an entry start.
    if (!loft_settings_) {
      // A 90 right after an entry start is its size: 90 31, 90 1200 gives type 31 and 1200 bits.
      if (code == 90 && after_entry_start) {
        loft_entries_.back().parts.bit_count = surface_bit_count(pair);
        return true;
      }
      if (code >= 90 && code <= 92) {
        // An entry that got neither bytes nor text makes no entity: its slot is reused, so a run
        // of bare entry starts cannot pile up memory.
        if (loft_entries_.empty() || !loft_entries_.back().parts.bytes.empty() ||
            !loft_entries_.back().parts.text.empty()) {
          loft_entries_.emplace_back();
        }
        LoftEntry& entry = loft_entries_.back();
        // The slot is cleared, so no stale size or text survives from a reused entry.
        entry = LoftEntry{};
        entry.group = code;
        entry.parts.type_code = surface_type_code(pair);
        after_entry_start_ = true;
        return true;
      }
      // A 70 right after an entry start marks the entry as text, as in 91 36, 70 1, 1 "ab", 3
      // "cd".
      if (code == 70 && after_entry_start) {
        loft_entries_.back().text_mode = true;
        return true;
      }
      if (code == 310) {
        // Bytes that come before any entry are consumed and dropped.
        if (!loft_entries_.empty()) append_hex_bytes(pair.text(), loft_entries_.back().parts.bytes);
        return true;
      }
    }
    switch (code) {
      case 1:
      case 3:
        // Text goes to the last entry only if that entry was switched to text, even after the
        // settings have begun.
        if (loft_entries_.empty() || !loft_entries_.back().text_mode) return false;
        append_surface_line(loft_entries_.back().parts.text, code == 1, pair.text());
        return true;
      case 70:
        // This 70 begins the settings, so later 90 to 92 and 310 groups are no longer entries; 92
        // 19, 90 18, 310, 70 2 ends with lofting type 2.
        if (const auto v = pair_i32(pair)) loft.plane_normal_lofting_type = *v;
        loft_settings_ = true;
        return true;
      // After the settings begin, 310 holds handles: cross sections until a 350 comes, guides
      // after it. 1A, 1B, 350 1C, 1D gives cross sections 1A and 1B, path 1C and guide 1D.
      case 310:
        // Unreadable handle text adds nothing.
        if (const auto h = pair.as_handle()) {
          (path_handle_seen_ ? loft.guide_handles : loft.cross_section_handles).push_back(Handle(*h));
        }
        return true;
      case 350: {
        const std::uint64_t h = parse_hex_handle(pair.text());
        // A 350 that parses to 0 gives no path handle, yet later 310s still go to the guides.
        loft.path_handle = h != 0 ? std::optional<Handle>(Handle(h)) : std::nullopt;
        path_handle_seen_ = true;
        return true;
      }
      case 40: matrices_[0].take(pair); return true;
      case 41: set_surface_real(pair, loft.start_draft_angle); return true;
      case 42: set_surface_real(pair, loft.end_draft_angle); return true;
      case 43: set_surface_real(pair, loft.start_draft_magnitude); return true;
      case 44: set_surface_real(pair, loft.end_draft_magnitude); return true;
      case 290: loft.arc_length_parameterization = surface_loose_bool(pair); return true;
      case 291: loft.no_twist = surface_loose_bool(pair); return true;
      case 292: loft.align_direction = surface_loose_bool(pair); return true;
      case 293: loft.simple_surfaces = surface_loose_bool(pair); return true;
      case 294: loft.closed_surfaces = surface_loose_bool(pair); return true;
      case 295: loft.solid = surface_loose_bool(pair); return true;
      case 296: loft.ruled_surface = surface_loose_bool(pair); return true;
      case 297: loft.virtual_guide = surface_loose_bool(pair); return true;
      // After the settings begin, 90 to 92 fall here and go to the common codes.
      default: return false;
    }
  }

  void finish_lofted() {
    auto& loft = std::get<LoftedSurfaceParameters>(surface_.parameters);
    for (LoftEntry& entry : loft_entries_) {
      // Bits the entry announces but does not carry are not decoded at all.
      if (entry.parts.text.empty() && entry.parts.bytes.size() < surface_bytes_for(entry.parts.bit_count)) continue;
      // An entry with too few bytes, such as 1200 bits with 100 bytes, is dropped before the
      // decoder sees it; text entries skip this check.
      auto made = make_embedded(entry.parts);
      // The decoder may give nothing, and the entry is then dropped.
      if (!made) continue;
      if (entry.group == 90) {
        loft.cross_section_curves.push_back(std::move(*made));
      } else if (entry.group == 91) {
        loft.guide_curves.push_back(std::move(*made));
      } else {
        // A 92 entry sets the path; a later 92 replaces an earlier one.
        loft.path_curve = std::move(*made);
      }
    }
    matrices_[0].finish(loft.loft_matrix);
    // Runs last, so complete extended-data references replace the handles from 310 and 350.
    apply_loft_references(surface_.common, loft);
  }

  bool take_nurbs(const DxfCodePair& pair) {
    auto& nurbs = std::get<NurbsSurfaceParameters>(surface_.parameters);
    const std::int32_t code = pair.raw_code();
    if (code == 170) {
      // 170 is the only integer setting and 290 the only flag.
      set_i16(pair, nurbs.value);
      return true;
    }
    if (code == 290) {
      nurbs.flag = surface_strict_bool(pair);
      return true;
    }
    for (std::int32_t i = 0; i < 4; ++i) {
      // Each of groups 10 to 13 feeds its own accumulator, so 13, 23, 33 fill the fourth point
      // alone.
      if (points_[static_cast<std::size_t>(i)].take(pair, 10 + i)) return true;
    }
    return false;
  }

  Surface surface_;
  DxfVersion release_;
  const EmbeddedEntityDecoder& decoder_;
  // Empty until the first 100, so earlier codes go to the kind's handler.
  std::string subclass_;
  ProxyGraphics proxy_;
  // Lines from groups 1 and 3 under the modeler subclass, each ending with a break.
  std::string modeler_text_;
  // Stays 1 when the record gives no 70, so such text is handled as version 1.
  std::int16_t modeler_version_ = 1;
  // Where the embedded-entity groups of extruded, revolved and swept surfaces stand: 1 after the
  // profile's type code, 2 in its data, 3 after the path's type code, 4 after its size, 5 in the
  // profile's text, 6 in the path's text.
  int state_ = 0;
  SurfaceEmbeddedParts profile_;
  SurfaceEmbeddedParts path_;
  // The first three or fewer 90s of a swept surface, held until their meaning is known.
  std::array<std::int64_t, 3> swept_values_{};
  std::size_t swept_count_ = 0;
  // Entries in file order; only the last one takes bytes, size and text.
  std::vector<LoftEntry> loft_entries_;
  // Set by the first 70 that does not follow an entry start.
  bool loft_settings_ = false;
  bool after_entry_start_ = false;
  // Set by a 350; later handle 310s then go to the guides instead of the cross sections.
  bool path_handle_seen_ = false;
  // [0] is the sweep vector or axis point and [1] the reference or axis vector; NURBS surfaces use
  // all four, for groups 10 to 13.
  std::array<PointAccumulator, 4> points_{};
  // Extruded surfaces use three (40, 46, 47), revolved one (42), swept four (40, 41, 46, 47) and
  // lofted one (40).
  std::array<SurfaceMatrixValues, 4> matrices_{};
};

}  // namespace

Result<Surface> read_surface_entity(SectionReader& reader, std::string_view name, DxfVersion release,
                                    const EmbeddedEntityDecoder& decoder) {
  // The kind comes from the record name and decides which parameters alternative the surface
  // holds.
  SurfaceRecord record(surface_kind_from_dxf_name(name), release, decoder);
  // Every pair the record refuses is read as a common entity code.
  auto done = read_entity_pairs(reader, record.common(), [&](const DxfCodePair& pair) { return record.take(pair); });
  // On a read error the partly read record is dropped.
  if (!done) return std::unexpected(std::move(done.error()));
  return std::move(record).finish();
}

}  // namespace draftkit::dxf
