// Block references: the INSERT record and the ATTRIB records and SEQEND that follow it.
#include <cmath>
#include <utility>

#include "draftkit/io/dxf/reader/entities/drawn.h"
#include "draftkit/io/dxf/reader/entities/support.h"
#include "draftkit/text/group_code_value.h"
#include "draftkit/types/ascii_case.h"

namespace draftkit::dxf {
namespace {

// Trimmed and ASCII upper-cased record name of a pair that follows a block reference.
bool is_record_name(std::string_view text, std::string_view upper) noexcept {
  // Ignores case and surrounding white space, so the test's "attrib" and " SEQEND" both match.
  return ascii_iequals(trim_white_space(text), upper);
}

// Scales too small to invert become +1e-12, whatever their sign.
double usable_scale(double scale) noexcept { return std::fabs(scale) < 1e-12 ? 1e-12 : scale; }

}  // namespace

// Discards pairs up to the next code-0 pair and pushes that pair back, so the next read starts at
// a record name. Reaching the end of input also succeeds, and a read error is passed on.
Result<void> skip_to_next_record(DxfStreamReader& stream) {
  for (;;) {
    auto next = stream.read_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) return {};
    if ((*next)->raw_code() == 0) {
      stream.push_back(std::move(**next));
      return {};
    }
  }
}

// Reads the INSERT's own codes through read_entity_pairs; a callback that returns false leaves the
// pair to the common entity codes. It then settles the point, normal and scales. Only when 66 was
// 1 does it go on to collect the ATTRIB records that follow, until a SEQEND or any other record.
Result<Insert> read_insert_entity(SectionReader& reader) {
  Insert insert{std::string(), Vector3{}};
  // Layer, colour and lineweight are held and applied after all pairs are read; the test expects a
  // 420 true colour to win over a later 62.
  HeldLook look;
  PointAccumulator position, normal;
  bool attributes_follow = false;
  // Each 100 decides this again, so a later subclass marker turns it off and 330 goes back to
  // being the owner.
  bool view_rep = false;
  auto done = read_entity_pairs(reader, insert.common, [&](const DxfCodePair& pair) {
    switch (pair.raw_code()) {
      case 2: insert.block_name.assign(pair.text()); return true;
      case 8:
      case 62:
      case 370: return look.take(pair);
      case 10: position.set_x(pair); return true;
      case 20: position.set_y(pair); return true;
      case 30: position.set_z(pair); return true;
      case 41: set_real(pair, insert.x_scale); return true;
      case 42: set_real(pair, insert.y_scale); return true;
      case 43: set_real(pair, insert.z_scale); return true;
      case 44: set_real(pair, insert.column_spacing); return true;
      case 45: set_real(pair, insert.row_spacing); return true;
      case 50: set_degrees(pair, insert.rotation); return true;
      case 66: {
        const auto v = pair_i16(pair);
        attributes_follow = v && *v == 1;
        return true;
      }
      case 70:
        // Counts below 1 become 1; for example, 0 or -5 both give 1.
        if (const auto v = pair_i16(pair)) insert.column_count = static_cast<std::uint16_t>(*v < 1 ? 1 : *v);
        return true;
      case 71:
        if (const auto v = pair_i16(pair)) insert.row_count = static_cast<std::uint16_t>(*v < 1 ? 1 : *v);
        return true;
      case 100:
        view_rep = ascii_iequals(trim_white_space(pair.text()), "AcDbViewRepBlockReference");
        return true;
      case 210: normal.set_x(pair); return true;
      case 220: normal.set_y(pair); return true;
      case 230: normal.set_z(pair); return true;
      case 330:
        if (!view_rep) return false;  // the owner, through the common codes
        if (const auto h = pair.as_handle()) {
          insert.block_record_handle = Handle(*h);
        } else {
          insert.block_record_handle.reset();
        }
        return true;
      default: return false;
    }
  });
  if (!done) return std::unexpected(std::move(done.error()));

  // The insertion point keeps its Z only when all three coordinates came.
  if (position.has_x && position.has_y) {
    insert.insertion_point = Vector3{position.x, position.y, position.has_z ? position.z : 0.0};
  }
  // The default normal stays unless both X and Y came, so a lone 230 of -1 leaves it unchanged.
  normal.finish(insert.normal);
  // For example, 0 and -1e-20 become 1e-12, while -2 is kept.
  insert.x_scale = usable_scale(insert.x_scale);
  insert.y_scale = usable_scale(insert.y_scale);
  insert.z_scale = usable_scale(insert.z_scale);
  look.apply(insert.common);
  // Without 66 = 1, any following ATTRIB stays in the stream for the caller.
  if (!attributes_follow) return insert;

  DxfStreamReader& stream = reader.stream();
  for (;;) {
    auto next = stream.read_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) return insert;
    DxfCodePair& pair = **next;
    // A pair that is not a record name is pushed back unread, so the caller sees it.
    if (pair.raw_code() != 0) {
      stream.push_back(std::move(pair));
      return insert;
    }
    if (is_record_name(pair.text(), "ATTRIB")) {
      auto attribute = read_attrib_entity(reader);
      if (!attribute) return std::unexpected(std::move(attribute.error()));
      reader.note_inner_handle(attribute->common.handle);
      insert.attributes.push_back(std::move(*attribute));
      continue;
    }
    if (is_record_name(pair.text(), "SEQEND")) {
      // Consumes the SEQEND's own codes, so the next read begins at the record after it.
      if (auto ended = reader.read_sequence_end(); !ended) return std::unexpected(std::move(ended.error()));
      return insert;
    }
    // Any other record ends the list without a SEQEND and is left for the caller.
    stream.push_back(std::move(pair));
    return insert;
  }
}

}  // namespace draftkit::dxf
