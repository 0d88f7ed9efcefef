// DGN line-style definitions and their components. The component kind comes from the type value
// the record stores, not from its class name.
#include <utility>

#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/class_chain_readers.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/read_support.h"
#include "draftkit/types/ascii_case.h"

namespace draftkit::dwg::object_reader::objects {

namespace {

using entities::detail::kMinHandleBits;
using entities::detail::more_items;
using entities::detail::reserve_items;

// The fewest main-stream bits of a stroke and of a symbol reference.
constexpr std::int64_t kMinDgnStrokeBits = 5 + 3 * 2 + 2 * 2;
// Six flags, three longs, three doubles and a trailing long at 1 or 2 bits each make 20 bits. Like
// kMinDgnStrokeBits (five flags, three doubles, two longs: 15 bits), it only bounds the
// reservation for a counted list.
constexpr std::int64_t kMinDgnSymbolReferenceBits = 6 + 3 * 2 + 3 * 2 + 2;

// These are the fields that every definition and component record starts with. They are read
// before the class name or the type value decides what follows.
struct DgnHeader {
  std::string text;
  std::int32_t header_long = 0;
  std::int32_t type_value = 0;
  DgnLsId id{};
};

DgnHeader read_dgn_header(DwgMergedReader& r) {
  DgnHeader out;
  out.text = r.read_text();
  out.header_long = r.read_bit_long();
  out.type_value = r.read_bit_long();
  // Short of the identifier's 128 bits, the copy gives zeros and latches the truncation.
  r.main().fill_raw_bytes(out.id.data(), out.id.size());
  return out;
}

// The header's type_value is not used here, because the class name alone chooses a definition.
DgnLsDefinition read_dgn_definition(DwgMergedReader& r, DgnHeader header) {
  DgnLsDefinition out;
  out.text_1 = std::move(header.text);
  out.int_90 = header.header_long;
  out.id_310 = header.id;
  out.flag_290 = r.read_bit();
  out.real_40 = r.read_bit_double();
  out.real_41 = r.read_bit_double();
  out.int_92 = r.read_bit_long();
  out.flag_291 = r.read_bit();
  out.flag_292 = r.read_bit();
  out.flag_293 = r.read_bit();
  out.flag_294 = r.read_bit();
  out.handle_340 = r.read_handle();
  return out;
}

// The stroke pattern shared by the stroke-pattern and internal components.
DgnLsStrokePatternData read_dgn_stroke_pattern(DwgMergedReader& r) {
  DgnLsStrokePatternData out;
  out.flag_290 = r.read_bit();
  out.flag_291 = r.read_bit();
  out.int_92 = r.read_bit_long();
  out.real_41 = r.read_bit_double();
  out.real_42 = r.read_bit_double();
  // The two bits come high bit first: true then false gives bits_281 = 2, and false then true
  // gives 1.
  const bool bit_1 = r.read_bit();
  const bool bit_0 = r.read_bit();
  out.bits_281 = static_cast<std::uint8_t>((bit_1 ? 2 : 0) | (bit_0 ? 1 : 0));
  const std::int64_t n = r.read_array_count();
  reserve_items(out.strokes, n, kMinDgnStrokeBits, r);
  for (std::int64_t k = 0; more_items(r, k, n); ++k) {
    DgnLsStroke stroke;
    stroke.flag_292 = r.read_bit();
    stroke.flag_293 = r.read_bit();
    stroke.flag_294 = r.read_bit();
    stroke.flag_295 = r.read_bit();
    stroke.flag_296 = r.read_bit();
    stroke.real_43 = r.read_bit_double();
    stroke.real_44 = r.read_bit_double();
    stroke.real_45 = r.read_bit_double();
    stroke.int_94 = r.read_bit_long();
    stroke.int_95 = r.read_bit_long();
    out.strokes.push_back(stroke);
  }
  return out;
}

DgnLsCompoundData read_dgn_compound(DwgMergedReader& r) {
  DgnLsCompoundData out;
  const std::int64_t n = r.read_array_count();
  // A floor of 2 bits per entry, the shortest offset, bounds the reservation.
  reserve_items(out.entries, n, 2, r);
  // All the offsets come first, then all the handles, paired in order.
  for (std::int64_t k = 0; more_items(r, k, n); ++k) {
    DgnLsCompoundEntry entry;
    entry.offset = r.read_bit_double();
    out.entries.push_back(entry);
  }
  for (DgnLsCompoundEntry& entry : out.entries) {
    // Once a message is latched, the remaining entries keep a default handle instead of reading
    // more.
    if (r.has_error()) break;
    entry.handle = r.read_handle();
  }
  return out;
}

// All symbol references come first, then the component's handle_340, then one handle_341 per
// symbol in list order. When a latched error stops the handle loop, the remaining symbols keep
// default handles.
DgnLsPointData read_dgn_point(DwgMergedReader& r) {
  DgnLsPointData out;
  const std::int64_t n = r.read_array_count();
  reserve_items(out.symbols, n, kMinDgnSymbolReferenceBits, r);
  for (std::int64_t k = 0; more_items(r, k, n); ++k) {
    DgnLsSymbolReference ref;
    for (bool& flag : ref.flags_290_295) flag = r.read_bit();
    ref.int_92 = r.read_bit_long();
    ref.int_94 = r.read_bit_long();
    ref.int_95 = r.read_bit_long();
    ref.real_41 = r.read_bit_double();
    ref.real_42 = r.read_bit_double();
    ref.real_43 = r.read_bit_double();
    ref.int_96 = r.read_bit_long();
    out.symbols.push_back(ref);
  }
  out.handle_340 = r.read_handle();
  for (DgnLsSymbolReference& ref : out.symbols) {
    if (r.has_error()) break;
    ref.handle_341 = r.read_handle();
  }
  return out;
}

// The component kind of a stream type value; none for a value no kind has.
std::optional<std::uint8_t> dgn_kind_of_type_value(std::int32_t type_value) {
  // Type value 5, and any value other than 1 to 4 or 6, gives no kind, so the caller returns
  // nothing.
  switch (type_value) {
    case 1: return DgnLsComponent::kSymbol;
    case 2: return DgnLsComponent::kCompound;
    case 3: return DgnLsComponent::kStrokePattern;
    case 4: return DgnLsComponent::kPoint;
    case 6: return DgnLsComponent::kInternal;
    default: return std::nullopt;
  }
}

// kind always comes from dgn_kind_of_type_value, so the default branch serves kInternal: the
// stroke pattern, then two longs, a flag and a long.
DgnLsComponentData read_dgn_component_data(DwgMergedReader& r, std::uint8_t kind) {
  DgnLsComponentData out;
  switch (kind) {
    case DgnLsComponent::kSymbol: {
      DgnLsSymbolData symbol;
      symbol.real_41 = r.read_bit_double();
      symbol.real_42 = r.read_bit_double();
      symbol.flag_290 = r.read_bit();
      symbol.flag_291 = r.read_bit();
      symbol.handle_340 = r.read_handle();
      out.value = std::move(symbol);
      break;
    }
    case DgnLsComponent::kCompound: out.value = read_dgn_compound(r); break;
    case DgnLsComponent::kStrokePattern:
      out.value = DgnLsStrokePatternComponent{read_dgn_stroke_pattern(r)};
      break;
    case DgnLsComponent::kPoint: out.value = read_dgn_point(r); break;
    default: {
      DgnLsInternalData internal;
      internal.pattern = read_dgn_stroke_pattern(r);
      internal.int_96 = r.read_bit_long();
      internal.int_97 = r.read_bit_long();
      internal.flag_297 = r.read_bit();
      internal.int_98 = r.read_bit_long();
      out.value = std::move(internal);
      break;
    }
  }
  return out;
}

}  // namespace

// A name that is neither LSDEFINITION, matched regardless of ASCII case, nor a component name
// returns nothing before any read. Otherwise the header is always consumed, even when its type
// value then maps to no kind and nothing is returned. A component's kind comes from the type
// value, so an LSPOINTCOMPONENT record with type value 3 reads as a stroke pattern.
std::optional<DgnLineStyleData> read_dgn_line_style_data(DwgMergedReader& r,
                                                         std::string_view class_name) {
  const bool definition = ascii_iequals(class_name, "LSDEFINITION");
  if (!definition && !DgnLsComponent::kind_from_name(class_name)) return std::nullopt;
  DgnHeader header = read_dgn_header(r);
  if (definition) return DgnLineStyleData(read_dgn_definition(r, std::move(header)));
  const std::optional<std::uint8_t> kind = dgn_kind_of_type_value(header.type_value);
  if (!kind) return std::nullopt;
  DgnLsComponent out;
  out.text_1 = std::move(header.text);
  out.int_90 = header.header_long;
  out.id_310 = header.id;
  out.real_40 = r.read_bit_double();
  // When fewer than 8 bits are left, this byte is taken as 0 without a read.
  out.byte_280 = r.main().remaining_bits() >= 8 ? r.read_byte() : 0;
  out.kind = *kind;
  // out.kind and the data variant always agree, because both come from the same kind.
  out.data = read_dgn_component_data(r, *kind);
  return DgnLineStyleData(std::move(out));
}

}  // namespace draftkit::dwg::object_reader::objects
