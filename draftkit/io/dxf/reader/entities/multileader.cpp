// MULTILEADER (and MLEADER): the entity-level settings, the arrowhead overrides, the block
// attributes and the annotation context block.
#include <optional>
#include <utility>

#include "draftkit/io/dxf/reader/entities/placed.h"
#include "draftkit/io/dxf/reader/entities/support.h"
#include "draftkit/io/dxf/reader/multileader_context.h"

namespace draftkit::dxf {
namespace {

// A 300 starts the context block only when its text begins with this marker. A bare "CONTEXT"
// falls through to the common codes.
constexpr std::string_view kContextMarker = "CONTEXT_DATA";

// Reads one record pair by pair while holding the last 100 subclass marker, at most one open block
// attribute, the 10/20/30 block scale being gathered, and the proxy graphics collected under
// AcDbEntity.
class MultiLeaderReading {
 public:
  explicit MultiLeaderReading(SectionReader& reader) : reader_(reader) {}

  // Once the pairs run out, the block scale is written, an attribute still open is appended rather
  // than lost, and the proxy graphics are moved into the common data. Any error from a pair fails
  // the whole record.
  Result<MultiLeader> read() {
    auto read = read_record_pairs(reader_.stream(), [this](const DxfCodePair& pair) -> Result<RecordStep> {
      if (auto applied = apply(pair); !applied) return std::unexpected(std::move(applied.error()));
      return RecordStep::Next;
    });
    if (!read) return std::unexpected(std::move(read.error()));
    scale_.finish(leader_.block_scale);
    close_attribute();
    proxy_.finish(leader_.common);
    return std::move(leader_);
  }

 private:
  // A 330 opens a block attribute only after this marker; before it, the 330 goes to the common
  // codes and becomes the owner handle.
  bool under_leader() const noexcept { return subclass_ == "AcDbMLeader"; }

  void close_attribute() {
    if (!attribute_) return;
    leader_.block_attributes.push_back(std::move(*attribute_));
    attribute_.reset();
  }

  // Order of precedence: proxy codes while under AcDbEntity, then the block scale's point codes,
  // then the switch. This is why a 92 under AcDbEntity is a proxy size, while under AcDbMLeader it
  // is the text colour. Every `break` hands the pair to the common codes.
  Result<void> apply(const DxfCodePair& pair) {
    MultiLeader& m = leader_;
    const std::int32_t code = pair.raw_code();
    if (subclass_ == "AcDbEntity" && proxy_.take(pair)) return {};
    if (scale_.take(pair, 10)) return {};
    switch (code) {
      case 41:
        set_real(pair, m.dogleg_length);
        return {};
      case 42:
        set_real(pair, m.arrowhead_size);
        return {};
      case 43:
        set_real(pair, m.block_rotation);
        return {};
      case 44:
        // With an attribute open, 44 is its width. Otherwise 44 sets secondary_size, which keeps
        // its 0.18 default if no 44 arrives.
        set_real(pair, attribute_ ? attribute_->width : m.secondary_size);
        return {};
      case 45:
        set_real(pair, m.scale_factor);
        return {};
      case 90:
        if (const auto v = pair_i32(pair)) m.property_override_flags = static_cast<std::uint32_t>(*v);
        return {};
      case 91:
        if (const auto c = pair_multileader_color(pair)) m.line_color = *c;
        return {};
      case 92:
        if (const auto c = pair_multileader_color(pair)) m.text_color = *c;
        return {};
      case 93:
        if (const auto c = pair_multileader_color(pair)) m.block_color = *c;
        return {};
      case 94:
        if (const auto v = pair_i32(pair)) {
          MultiLeaderArrowheadOverride& o = m.arrowhead_overrides.emplace_back();
          o.index = static_cast<std::uint32_t>(*v);
          // Each 94 appends a new override, and index 0 marks it as the default. A later 345 sets
          // the handle of the newest override.
          o.is_default = *v == 0;
        }
        return {};
      case 95:
        // Only the low 16 bits count, read unsigned: 65537 is 1 and -1 is out of range.
        if (const auto v = pair_i32(pair)) {
          m.text_right_attachment = clamp_attachment(static_cast<std::uint16_t>(*v));
        }
        return {};
      case 102:
        return read_entity_brace_group(reader_, pair, m.common);
      case 170:
        // The tests show an out-of-range value falls back to the last argument: 170 of 5 gives 1,
        // and 179 of 0 gives 2.
        set_mleader_choice(pair, m.leader_line_type, {0, 2}, 1);
        return {};
      case 171:
        if (const auto v = pair_i16(pair)) m.line_weight = line_weight_from_number(*v);
        return {};
      case 172:
        set_mleader_choice(pair, m.content_type, {1, 2}, 0);
        return {};
      case 173:
        set_mleader_attachment(pair, m.text_left_attachment);
        return {};
      case 174:
        set_mleader_choice(pair, m.text_angle_type, {0, 2}, 1);
        return {};
      case 175:
        set_mleader_choice(pair, m.text_alignment, {1, 2}, 0);
        return {};
      case 176:
        set_mleader_choice(pair, m.block_connection_type, {1}, 0);
        return {};
      case 177:
        // A 177 with no attribute open goes to the common codes.
        if (!attribute_) break;
        if (const auto v = pair_i16(pair)) attribute_->index = static_cast<std::uint16_t>(*v);
        return {};
      case 178:
        if (const auto v = pair_i16(pair)) m.ipe_alignment = static_cast<std::uint16_t>(*v);
        return {};
      case 179:
        set_mleader_choice(pair, m.justification, {1, 3}, 2);
        return {};
      case 270:
        if (const auto v = pair_i16(pair)) m.version = static_cast<std::uint16_t>(*v);
        return {};
      case 271:
        set_mleader_choice(pair, m.text_attachment_direction, {1}, 0);
        return {};
      case 272:
        set_mleader_attachment(pair, m.bottom_attachment);
        return {};
      case 273:
        set_mleader_attachment(pair, m.top_attachment);
        return {};
      case 290:
        set_mleader_flag(pair, m.landing_enabled);
        return {};
      case 291:
        set_mleader_flag(pair, m.dogleg_enabled);
        return {};
      case 292:
        set_mleader_flag(pair, m.text_frame);
        return {};
      case 293:
        set_mleader_flag(pair, m.annotative_scale_enabled);
        return {};
      case 294:
        set_mleader_flag(pair, m.text_direction_negative);
        return {};
      case 295:
        set_mleader_flag(pair, m.extend_to_text);
        return {};
      case 300:
        if (!pair.text().starts_with(kContextMarker)) break;
        // The context reader takes the pairs of the whole block from the stream, and reading of
        // this record then continues.
        return read_mleader_context_data(reader_, m.context);
      case 302:
        if (!attribute_) break;
        attribute_->text.assign(pair.text());
        // Closing here means a following 177 or 44 no longer reaches the attribute; that 44 sets
        // secondary_size instead.
        close_attribute();
        return {};
      case 330:
        if (!under_leader()) break;
        // A new 330 first closes the previous attribute. A handle of 0, or one that does not
        // parse, opens an attribute with no definition handle.
        close_attribute();
        attribute_.emplace();
        if (const auto h = pair.as_handle(); h && *h != 0) attribute_->attribute_definition_handle = Handle(*h);
        return {};
      case 340:
        // The tests show " 1F" and "-1" give no handle here, while "0" keeps Handle(0) and "+2d"
        // gives 0x2D.
        if (const auto h = untrimmed_handle(pair)) m.style_handle = h;
        return {};
      case 341:
        if (const auto h = untrimmed_handle(pair)) m.line_type_handle = h;
        return {};
      case 342:
        // Unlike 340, a zero is skipped here, so an earlier 342 handle survives a later "0".
        if (const auto h = untrimmed_handle(pair); h && *h) m.arrowhead_handle = h;
        return {};
      case 343:
        if (const auto h = untrimmed_handle(pair)) m.text_style_handle = h;
        return {};
      case 344:
        if (const auto h = untrimmed_handle(pair)) m.block_content_handle = h;
        return {};
      case 345:
        // A 345 before any 94 is ignored. A 345 of 0 clears the newest override's handle.
        if (const auto h = pair.as_handle(); h && !m.arrowhead_overrides.empty()) {
          auto& handle = m.arrowhead_overrides.back().arrowhead_handle;
          if (*h != 0) {
            handle = Handle(*h);
          } else {
            handle.reset();
          }
        }
        return {};
      case 100:
        subclass_.assign(pair.text());
        return {};
      default:
        break;
    }
    // A failure while reading a common code fails the record.
    if (auto taken = reader_.read_common_entity_code(pair, m.common); !taken) {
      return std::unexpected(std::move(taken.error()));
    }
    return {};
  }

  SectionReader& reader_;
  MultiLeader leader_;
  std::optional<BlockAttribute> attribute_;
  std::string subclass_;
  PointAccumulator scale_;
  ProxyGraphics proxy_;
};

}  // namespace

Result<MultiLeader> read_multileader_entity(SectionReader& reader) { return MultiLeaderReading(reader).read(); }

}  // namespace draftkit::dxf
