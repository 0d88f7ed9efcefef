// REGION, BODY and 3DSOLID: the solid-model text of groups 1 and 3, rebuilt into SAT lines,
// with the character swap of DXF-held text undone and the end marker cut.
#include <utility>

#include "draftkit/entities/acis/placement.h"
#include "draftkit/io/dxf/reader/entities/drawn.h"
#include "draftkit/io/dxf/reader/entities/support.h"

namespace draftkit::dxf {

// Group 1 starts a new SAT line and group 3 continues the current one, so for a 3 the newline left
// by the last piece is removed before the text is added. For example, 1 "ab" followed by 3 "cd"
// gives "abcd\n". Every piece ends with a newline, so `sat` is always empty or ends with '\n'.
void append_modeler_text(std::string& sat, bool continues_line, std::string_view value) {
  if (continues_line && !sat.empty() && sat.back() == '\n') sat.pop_back();
  sat.append(value);
  sat.push_back('\n');
}

// Takes the group 70 value as read: 1 and 257 share a low byte and both trigger decoding. Empty
// text is never decoded, but the end marker is stripped in either case.
std::string finish_modeler_text(std::string sat, std::int16_t modeler_version) {
  // Only the low byte names the text form; version 1 text is stored with its characters swapped.
  if ((static_cast<std::uint16_t>(modeler_version) & 0xFFu) == 1 && !sat.empty()) {
    sat = acis::decode_dxf_sat_text(sat);
  }
  return acis::strip_sat_terminator(sat);
}

// `version` starts at 1, so text from a record with no group 70 is still decoded. Only after every
// pair has been read is the collected text finished.
Result<ModelerGeometry> read_modeler_geometry(SectionReader& reader) {
  ModelerGeometry geometry;
  std::string sat;
  std::int16_t version = 1;
  auto done = read_entity_pairs(reader, geometry.common, [&](const DxfCodePair& pair) {
    switch (pair.raw_code()) {
      case 1: append_modeler_text(sat, false, pair.text()); return true;
      case 3: append_modeler_text(sat, true, pair.text()); return true;
      case 2: geometry.name.assign(pair.text()); return true;
      case 8:
      case 62:
      case 370: return take_direct_look(pair, geometry.common);
      case 70: set_i16(pair, version); return true;
      case 350: {
        const std::uint64_t h = parse_hex_handle(pair.text());
        // A 350 that parses to zero leaves no history handle. A later 350 replaces an earlier one,
        // including clearing it.
        geometry.history_handle = h != 0 ? std::optional<Handle>(Handle(h)) : std::nullopt;
        return true;
      }
      // Any code not listed is left to read_entity_pairs with `geometry.common`.
      default: return false;
    }
  });
  if (!done) return std::unexpected(std::move(done.error()));
  geometry.sat = finish_modeler_text(std::move(sat), version);
  return geometry;
}

namespace {

template <class Kind>
Result<Kind> modeler_entity(SectionReader& reader, bool keep_name) {
  auto geometry = read_modeler_geometry(reader);
  if (!geometry) return std::unexpected(std::move(geometry.error()));
  Kind entity;
  entity.common = std::move(geometry->common);
  entity.history_handle = geometry->history_handle;
  entity.acis.sat = std::move(geometry->sat);
  if (keep_name) entity.name = std::move(geometry->name);
  return entity;
}

}  // namespace

// `body` chooses BODY over REGION. Neither keeps the group 2 name; both are wrapped in EntityType.
Result<EntityType> read_region_entity(SectionReader& reader, bool body) {
  if (body) {
    auto read = modeler_entity<Body>(reader, false);
    if (!read) return std::unexpected(std::move(read.error()));
    return EntityType(std::move(*read));
  }
  auto read = modeler_entity<Region>(reader, false);
  if (!read) return std::unexpected(std::move(read.error()));
  return EntityType(std::move(*read));
}

// Only 3DSOLID keeps the group 2 name.
Result<Solid3D> read_3dsolid_entity(SectionReader& reader) { return modeler_entity<Solid3D>(reader, true); }

}  // namespace draftkit::dxf
