// The angular constraint parameter entity, read subclass by subclass into its dynamic-block
// record, and proxy entities.
#include <algorithm>
#include <array>
#include <limits>
#include <utility>
#include <vector>

#include "draftkit/io/dxf/reader/entities/extended.h"

namespace draftkit::dxf {
namespace {

using AngularParameterEntity = DynamicBlockData::AngularConstraintParameterEntity;

// Every field of the layered record and the points still being gathered.
struct AngularParameterState {
  // The nested record being filled: an eval expression inside a block element, inside a parameter,
  // inside a two-point parameter, inside the constraint.
  AngularParameterEntity record;
  // Text of the latest code 100 marker; it selects which take_ method receives the following
  // pairs.
  std::string subclass;
  // Keeps the x from code 10 until code 20 builds the point value; with no 10 before it, x stays
  // 0.
  double eval_x = 0.0;
  // Next free slot in two_point.state_ints; further 91 pairs are read but not kept.
  std::size_t state_ints = 0;
  // Points are assembled from their coded parts and written into the record only after all pairs
  // are read; the same code 1011 means a different point under each subclass.
  std::array<CodedPoint, 2> two_points{{{1010, {}}, {1011, {}}}};
  std::array<CodedPoint, 2> entity_points{{{1011, {}}, {1012, {}}}};

  // Code 90 is the value when value_code is already 90, else the node id; so 90 = 4, then 70 = 90,
  // then 90 = 7 gives node id 4 and value 7. Each later typed code replaces the value, whatever
  // its kind.
  bool take_eval(const DxfCodePair& pair) {
    EvalExpr& eval = record.constraint.two_point.parameter.element.eval;
    switch (pair.raw_code()) {
      case 90:
        if (eval.value_code == 90) {
          eval.value.value = EvalValue::Int32Value{extended_i32(pair)};
        } else {
          eval.node_id = extended_i32(pair);
        }
        return true;
      case 98:
        // Codes 98 and 99 fill slots 1 and 2; slot 0 is never set here.
        eval.eval_ints[1] = extended_i32(pair);
        return true;
      case 99:
        eval.eval_ints[2] = extended_i32(pair);
        return true;
      case 70:
        eval.value_code = extended_i16(pair);
        return true;
      case 1:
        eval.value.value = EvalValue::TextValue{std::string(pair.text())};
        return true;
      case 40:
        eval.value.value = EvalValue::RealValue{extended_real(pair)};
        return true;
      case 10:
        eval_x = extended_real(pair);
        return true;
      case 20:
        eval.value.value = EvalValue::Point2Value{eval_x, extended_real(pair)};
        return true;
      case 91:
        eval.value.value = EvalValue::HandleValue{extended_handle(pair)};
        return true;
      default:
        return false;
    }
  }

  bool take_element(const DxfCodePair& pair) {
    BlockElement& element = record.constraint.two_point.parameter.element;
    switch (pair.raw_code()) {
      case 300:
        element.name.assign(pair.text());
        return true;
      case 98:
        element.element_ints[0] = extended_i32(pair);
        return true;
      case 99:
        element.element_ints[1] = extended_i32(pair);
        return true;
      case 1071:
        element.element_ints[2] = extended_i32(pair);
        return true;
      default:
        return false;
    }
  }

  bool take_two_point(const DxfCodePair& pair) {
    BlockTwoPointParameter& two_point = record.constraint.two_point;
    if (take_coded_point(two_points, pair)) return true;
    const std::int32_t code = pair.raw_code();
    switch (code) {
      case 91:
        // Only the first state_ints.size() pairs are stored; in the test, a fifth 91 is dropped.
        if (state_ints < two_point.state_ints.size()) two_point.state_ints[state_ints++] = extended_i32(pair);
        return true;
      case 177:
        two_point.base_location = extended_i16(pair);
        return true;
      case 92:
      case 93:
      case 94:
      case 95:
        // Codes 92 to 95 open a connection, with an empty name, in lists 0 to 3.
        two_point.connections[static_cast<std::size_t>(code - 92)].push_back(
            BlockConnection{std::string(), extended_i32(pair)});
        return true;
      case 301:
      case 302:
      case 303:
      case 304: {
        auto& list = two_point.connections[static_cast<std::size_t>(code - 301)];
        // Codes 301 to 304 name the latest connection in the matching list; a name that comes
        // before any connection is dropped.
        if (!list.empty()) list.back().name.assign(pair.text());
        return true;
      }
      default:
        return false;
    }
  }

  bool take_entity_part(const DxfCodePair& pair) {
    if (take_coded_point(entity_points, pair)) return true;
    switch (pair.raw_code()) {
      case 305:
        record.texts[0].assign(pair.text());
        return true;
      case 306:
        record.texts[1].assign(pair.text());
        return true;
      case 307:
        record.value_set.text.assign(pair.text());
        return true;
      case 96:
        record.value_set.flags = extended_i32(pair);
        return true;
      case 128:
        record.value_set.minimum = extended_real(pair);
        return true;
      case 129:
        record.value_set.maximum = extended_real(pair);
        return true;
      case 130:
        record.value_set.increment = extended_real(pair);
        return true;
      case 140:
        record.value = extended_real(pair);
        return true;
      case 131:
        record.value_set.values.push_back(extended_real(pair));
        return true;
      case 280:
        record.flag = extended_bool(pair);
        return true;
      default:
        return false;
    }
  }

  // Routes each pair by the current subclass; a pair before any marker, under an unknown subclass
  // or with a code its subclass does not take returns false, so the common entity handling gets
  // it.
  bool take(const DxfCodePair& pair) {
    if (pair.raw_code() == 100) {
      subclass.assign(pair.text());
      return true;
    }
    if (subclass == "AcDbEvalExpr") return take_eval(pair);
    if (subclass == "AcDbBlockElement") return take_element(pair);
    if (subclass == "AcDbBlockParameter") {
      BlockParameter& parameter = record.constraint.two_point.parameter;
      if (pair.raw_code() == 280) parameter.flag_280 = extended_bool(pair);
      else if (pair.raw_code() == 281) parameter.flag_281 = extended_bool(pair);
      else return false;
      return true;
    }
    if (subclass == "AcDbBlock2PtParameter") return take_two_point(pair);
    if (subclass == "AcDbBlockConstraintParameter") {
      if (pair.raw_code() != 330) return false;
      record.constraint.constraint_handle = extended_handle(pair);
      return true;
    }
    if (subclass == "AcDbBlockAngularConstraintParameterEntity") return take_entity_part(pair);
    return false;
  }
};

// Proxy sizes: negative and unusable values give 0, larger ones stop at 2^31 - 1, so that every
// size computed from them fits 64 bits without care.
std::int64_t proxy_size_value(const DxfCodePair& pair) noexcept {
  // Values above 2^31 - 1 become 2^31 - 1, and negative values become 0; for example -3 gives 0.
  if (const auto v = pair.as_i64()) {
    return std::clamp<std::int64_t>(*v, 0, std::numeric_limits<std::int32_t>::max());
  }
  // A value that is not an integer but reads as a boolean gives 1 or 0.
  if (const auto b = pair.as_bool()) return *b ? 1 : 0;
  return 0;
}

}  // namespace

// Reads the layered pairs into the state, then writes the four gathered points into the record and
// wraps it as the angular variant of DynamicBlockData.
Result<ExtendedEntity> read_angular_constraint_parameter(SectionReader& reader) {
  ExtendedEntity entity;
  AngularParameterState state;
  auto done = read_entity_pairs(reader, entity.common, [&](const DxfCodePair& pair) { return state.take(pair); });
  if (!done) return std::unexpected(std::move(done.error()));
  BlockTwoPointParameter& two_point = state.record.constraint.two_point;
  state.two_points[0].finish(two_point.base_point);
  state.two_points[1].finish(two_point.end_point);
  state.entity_points[0].finish(state.record.point_1);
  state.entity_points[1].finish(state.record.point_2);
  DynamicBlockData data;
  data.value.emplace<AngularParameterEntity>(std::move(state.record));
  entity.payload = std::move(data);
  return entity;
}

// Hex chunks under AcDbEntity go to the graphics bytes; other chunks go to buffer 1 until its
// declared size is reached or entity data has begun, and to buffer 2 after that. When reading
// ends, buffer 2 is split into data and object ids by their bit sizes. A data part that decodes as
// a registered class gives a ClassEntityPayload; anything else gives a generic ProxyEntityPayload.
Result<ExtendedEntity> read_proxy_entity(SectionReader& reader) {
  ExtendedEntity entity;
  std::string subclass;
  std::vector<std::uint8_t> graphics;
  std::int64_t graphics_size = 0;
  std::vector<std::uint8_t> buffer_1;
  std::int64_t buffer_1_size = 0;
  std::vector<std::uint8_t> buffer_2;
  std::int64_t data_bits = 0;
  std::int64_t object_id_bits = 0;
  // Set by the entity-data and object-id bit sizes and cleared by a buffer-1 size; it sends hex
  // chunks to buffer 2 and lets codes 330 to 360 become references.
  bool in_entity_data = false;
  // 498 is the type code when 90 is missing or does not parse.
  std::int32_t class_number = 498;
  std::int32_t application_class = 0;
  bool custom_data_format = false;
  std::int32_t version = 0;
  std::int32_t maintenance = 0;
  std::int32_t combined = 0;
  std::vector<ProxyObjectReference> references;

  auto done = read_entity_pairs(reader, entity.common, [&](const DxfCodePair& pair) {
    const std::int32_t code = pair.raw_code();
    if (code >= 310 && code <= 319) {
      if (subclass == "AcDbEntity") {
        append_hex_bytes(pair.text(), graphics);
      } else if (in_entity_data ||
                 (buffer_1_size != 0 && static_cast<std::int64_t>(buffer_1.size()) >= buffer_1_size)) {
        append_hex_bytes(pair.text(), buffer_2);
      } else {
        append_hex_bytes(pair.text(), buffer_1);
        in_entity_data = false;
      }
      return true;
    }
    switch (code) {
      case 70:
        custom_data_format = extended_bool(pair);
        return true;
      case 71:
        version = extended_i32(pair);
        return true;
      case 90:
        class_number = pair_i32(pair).value_or(498);
        return true;
      case 91:
        application_class = extended_i32(pair);
        return true;
      case 92:
      case 160:
        if (subclass == "AcDbEntity") {
          graphics_size = proxy_size_value(pair);
        } else {
          buffer_1_size = proxy_size_value(pair);
          in_entity_data = false;
        }
        return true;
      case 93:
      case 161:
        data_bits = proxy_size_value(pair);
        in_entity_data = true;
        return true;
      case 94:
        return true;
      case 95:
        combined = extended_i32(pair);
        return true;
      case 96:
      case 162:
        object_id_bits = proxy_size_value(pair);
        in_entity_data = true;
        return true;
      case 97:
        maintenance = extended_i32(pair);
        return true;
      case 100:
        subclass.assign(pair.text());
        return true;
      case 330:
      case 340:
      case 350:
      case 360:
        // Outside entity data these handles go to the common reader; for example a 330 before any
        // 93 becomes the owner.
        if (!in_entity_data) return false;
        references.push_back(
            ProxyObjectReference{extended_handle(pair), ProxyObjectReference::kind_from_dxf_code(code)});
        return true;
      default:
        return false;
    }
  });
  if (!done) return std::unexpected(std::move(done.error()));

  // More graphics declared than came: keep what came; otherwise only the declared part.
  if (graphics_size > static_cast<std::int64_t>(graphics.size())) {
    // More graphics declared than arrived: all the bytes that came are kept.
    entity.common.extras_mut().graphics_data = std::move(graphics);
  } else if (graphics_size != 0) {
    // Otherwise only the declared number of bytes is kept; a size of 0, including a clamped
    // negative one, sets no graphics at all.
    graphics.resize(static_cast<std::size_t>(graphics_size));
    entity.common.extras_mut().graphics_data = std::move(graphics);
  }
  if (static_cast<std::int64_t>(buffer_1.size()) >= buffer_1_size) {
    // With no declared size, buffer_1_size is 0 and buffer 1 is emptied here; with more bytes than
    // declared it is cut to the declared size.
    buffer_1.resize(static_cast<std::size_t>(buffer_1_size));
  }
  // In the tests, 71 = 2 with 97 = 1 gives version word 65538, and 95 = 65538 gives version 2 and
  // maintenance 1.
  settle_proxy_drawing_format(version != 0 || maintenance != 0, combined, version, maintenance);
  DxfProxyPayloads split = split_dxf_proxy_bytes(buffer_2, data_bits, object_id_bits);

  if (auto decoded = decode_registered_class_payload(split.data)) {
    // A decoded class keeps buffer 1 as the entity's graphics data, rather than as proxy graphics.
    if (!buffer_1.empty()) entity.common.extras_mut().graphics_data = std::move(buffer_1);
    entity.payload = ClassEntityPayload{std::move(decoded->dxf_name), std::move(decoded->class_name),
                                        std::move(decoded->properties), std::move(decoded->payload),
                                        std::move(references)};
    return entity;
  }
  ProxyEntityPayload payload;
  // Counts the graphics bits as bytes times 8, capped at the largest 32-bit value.
  const std::uint64_t graphics_bits = std::uint64_t{buffer_1.size()} * 8;
  payload.graphics = ProxyPayload::from_bytes(
      buffer_1, static_cast<std::uint32_t>(std::min<std::uint64_t>(graphics_bits, 0xFFFFFFFFu)), false);
  payload.data = std::move(split.data);
  payload.text_data = std::move(split.object_ids);
  payload.references = std::move(references);
  payload.type_code = static_cast<std::uint32_t>(class_number);
  payload.class_id = application_class;
  payload.version_word = combined;
  payload.version = version;
  payload.maintenance_version = maintenance;
  payload.r14_format = custom_data_format;
  entity.payload = std::move(payload);
  return entity;
}

}  // namespace draftkit::dxf
