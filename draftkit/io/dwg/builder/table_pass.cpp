// Pass 1: the symbol-table control objects and table records, read in catalogue order on the
// calling thread before any entity is decoded, then named and committed into the tables.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <variant>

#include "draftkit/io/dwg/builder/build_state.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/objects/dictionary_readers.h"
#include "draftkit/io/dwg/dwg_stream_readers/object_reader/tables/table_readers.h"
#include "draftkit/io/dwg/dwg_type_codes.h"
#include "draftkit/tables/unicode_case.h"

namespace draftkit::dwg {

namespace t = object_reader::tables;

namespace {

// Pairs a decoded table record with the handle from its own common data, so naming and commit
// steps can key every record by handle whatever its kind.
template <class Data>
struct Parsed {
  // Taken from the record's common data, not from the catalogue entry that located it.
  Handle handle;
  Data data;
};
using ParsedEntry =
    std::variant<Parsed<t::DwgLayerData>, Parsed<t::DwgBlockHeaderData>,
                 Parsed<t::DwgTextStyleData>, Parsed<t::DwgLinetypeData>,
                 Parsed<t::DwgDimStyleData>, Parsed<t::DwgViewData>, Parsed<t::DwgUcsData>,
                 Parsed<t::DwgVPortData>, Parsed<t::DwgAppIdData>,
                 Parsed<t::DwgVxTableRecordData>>;
using Body = std::variant<std::monostate, t::DwgBlockControlData, t::DwgVxControlData,
                          ParsedEntry>;

// The latched message of the record's streams, or the fallback when a fault was caught alone.
std::optional<std::string> record_failure(const DwgMergedReader& record, bool faulted,
                                          std::string_view fallback) {
  // A latched stream error wins over the fallback, so the reported text is the stream's own
  // message whenever it has one; nullopt means the record read cleanly.
  if (auto status = record.check_error(); !status) return status.error().message();
  if (faulted) return std::string(fallback);
  return std::nullopt;
}

// Writes the handle into both the table and the matching header field through one chained
// assignment. It is called for every table record; record types other than the ten control codes
// listed fall to the default and change nothing.
void note_control_object(CadDocument& document, std::uint16_t type, Handle handle) {
  HeaderVariables& h = document.header;
  switch (type) {
    case kTypeBlockControl:
      document.block_records.handle = h.BLOCK_CONTROL_HANDLE = handle;
      break;
    case kTypeLayerControl:
      document.layers.handle = h.LAYER_CONTROL_HANDLE = handle;
      break;
    case kTypeStyleControl:
      document.text_styles.handle = h.STYLE_CONTROL_HANDLE = handle;
      break;
    case kTypeLtypeControl:
      document.line_types.handle = h.LINETYPE_CONTROL_HANDLE = handle;
      break;
    case kTypeViewControl:
      document.views.handle = h.VIEW_CONTROL_HANDLE = handle;
      break;
    case kTypeUcsControl:
      document.ucss.handle = h.UCS_CONTROL_HANDLE = handle;
      break;
    case kTypeVportControl:
      document.vports.handle = h.VPORT_CONTROL_HANDLE = handle;
      break;
    case kTypeAppidControl:
      document.app_ids.handle = h.APPID_CONTROL_HANDLE = handle;
      break;
    case kTypeDimstyleControl:
      document.dim_styles.handle = h.DIMSTYLE_CONTROL_HANDLE = handle;
      break;
    case kTypeVxControl:
      document.vx_table.handle = h.VX_CONTROL_HANDLE = handle;
      break;
    default:
      break;
  }
}

// Block control and VX control yield their own data and records yield a ParsedEntry tagged with
// `own`. Every other table type code, such as the other control objects, yields monostate without
// reading the body, so the caller skips its stream-error check for those.
Body read_body(DwgMergedReader& r, std::uint16_t type, Handle own, DwgVersion family,
               DxfVersion release) {
  switch (type) {
    case kTypeBlockControl:
      return t::read_block_control(r);
    case kTypeBlockHeader:
      return ParsedEntry(Parsed<t::DwgBlockHeaderData>{own, t::read_block_header(r, family)});
    case kTypeLayer:
      return ParsedEntry(Parsed<t::DwgLayerData>{own, t::read_layer(r, family, release)});
    case kTypeStyle:
      return ParsedEntry(Parsed<t::DwgTextStyleData>{own, t::read_text_style(r, family)});
    case kTypeLtype:
      return ParsedEntry(Parsed<t::DwgLinetypeData>{own, t::read_linetype(r, family)});
    case kTypeView:
      return ParsedEntry(Parsed<t::DwgViewData>{own, t::read_view(r, family)});
    case kTypeUcs:
      return ParsedEntry(Parsed<t::DwgUcsData>{own, t::read_ucs(r, family)});
    case kTypeVport:
      return ParsedEntry(Parsed<t::DwgVPortData>{own, t::read_vport(r, family)});
    case kTypeAppid:
      return ParsedEntry(Parsed<t::DwgAppIdData>{own, t::read_appid(r, family)});
    case kTypeDimstyle:
      return ParsedEntry(Parsed<t::DwgDimStyleData>{own, t::read_dimstyle(r, family)});
    case kTypeVxControl:
      return t::read_vx_control(r);
    case kTypeVxTableRecord:
      return ParsedEntry(Parsed<t::DwgVxTableRecordData>{own, t::read_vx_table_record(r)});
    default:
      return std::monostate{};
  }
}

// ---- Block-record names

struct BlockHeaderRef {
  // Index into the `parsed` vector, so a rename can reach back and change the entry that is
  // committed later.
  std::size_t position;
  Handle handle;
  Handle block_entity;
};

// The name the block's BLOCK entity carries, when it can be read.
std::optional<std::string> block_entity_name(const DwgObjectReader& reader, Handle block_entity) {
  // An object-map offset below zero is treated as having no location, so there is nothing to read.
  const auto it = reader.object_map().find(block_entity.value);
  if (it == reader.object_map().end() || it->second < 0) return std::nullopt;
  // Any exception while reading the BLOCK entity only means no name is found; the header keeps its
  // own name.
  try {
    auto type = reader.type_code_at(it->second);
    if (!type || *type != kTypeBlock) return std::nullopt;
    auto framed = reader.read_record_view_at(it->second);
    if (!framed) return std::nullopt;
    // The common entity data is read only to move the reader up to the name text; its result is
    // discarded.
    reader.read_common_entity_data(framed->reader, kTypeBlock);
    return framed->reader.read_text();
  } catch (...) {
    return std::nullopt;
  }
}

// True only when `entity_name` is `header_name` (ASCII case-insensitive) followed by one or more
// digits and nothing else. For example "*U12" against "*U" passes; "*U" against "*U" fails for not
// being longer, and "*UX1" fails on the X.
bool is_numbered_form(std::string_view entity_name, std::string_view header_name) {
  if (entity_name.size() <= header_name.size()) return false;
  if (!ascii_iequals(entity_name.substr(0, header_name.size()), header_name)) {
    return false;
  }
  for (char c : entity_name.substr(header_name.size())) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The three steps run in order and each sees the previous one's renames through
// `names.block_names`. Step 2 therefore numbers only names step 1 left bare, and step 3 removes
// whatever duplicates remain. The header is read for the model-space and paper-space handles at
// this point, before commit can change them.
void settle_block_names(const DwgObjectReader& reader, std::vector<ParsedEntry>& parsed,
                        const std::vector<Handle>& control_entries, NameLookups& names,
                        const HeaderVariables& header) {
  std::vector<BlockHeaderRef> headers;
  for (std::size_t i = 0; i < parsed.size(); ++i) {
    if (auto* b = std::get_if<Parsed<t::DwgBlockHeaderData>>(&parsed[i])) {
      headers.push_back({i, b->handle, b->data.block_entity});
    }
  }
  // Keeps the two copies of a name in step: the parsed entry that commit will use and the lookup
  // that later steps and other passes read.
  auto rename = [&](const BlockHeaderRef& ref, std::string name) {
    std::get<Parsed<t::DwgBlockHeaderData>>(parsed[ref.position]).data.name = name;
    names.block_names.insert_or_assign(ref.handle.value, std::move(name));
  };
  auto name_of = [&](const BlockHeaderRef& ref) -> const std::string& {
    return std::get<Parsed<t::DwgBlockHeaderData>>(parsed[ref.position]).data.name;
  };

  // 1. Numbers of anonymous blocks from their BLOCK entity.
  for (const BlockHeaderRef& ref : headers) {
    // Only names that start with '*' are candidates; an empty name is skipped before `front()` is
    // called on it.
    const std::string& name = name_of(ref);
    if (name.empty() || name.front() != '*') continue;
    if (auto entity_name = block_entity_name(reader, ref.block_entity)) {
      if (is_numbered_form(*entity_name, name)) rename(ref, std::move(*entity_name));
    }
  }

  // 2. Numbers from the block-control order.
  absl::flat_hash_map<std::uint64_t, std::string> numbered;
  // `n` counts every control entry whose block name is known, not only the bare anonymous ones, so
  // the suffix is the position among known records. For example, control entries *Model_Space,
  // "*U", "*U" give the two anonymous blocks "*U1" and "*U2".
  std::uint64_t n = 0;
  for (Handle h : control_entries) {
    auto it = names.block_names.find(h.value);
    if (it == names.block_names.end()) continue;
    // A bare name is exactly two characters starting with '*'. Names lengthened in step 1 are
    // skipped here but still advance `n`.
    if (it->second.size() == 2 && it->second.front() == '*') {
      numbered.insert_or_assign(h.value, it->second + std::to_string(n));
    }
    ++n;
  }
  // Renames are applied in a second loop so that the control-order walk above reads only names as
  // they stood after step 1.
  for (const BlockHeaderRef& ref : headers) {
    if (auto it = numbered.find(ref.handle.value); it != numbered.end()) rename(ref, it->second);
  }

  // 3. Duplicate names: all but one member of each group get a numbered name.
  absl::flat_hash_set<std::string> taken;
  // Groups keep the order in which names first appear among the headers, so the default keeper of
  // each group is its earliest header in parsed order.
  std::vector<std::pair<std::string, std::vector<std::size_t>>> groups;
  absl::flat_hash_map<std::string, std::size_t> group_of;
  for (std::size_t k = 0; k < headers.size(); ++k) {
    const auto it = names.block_names.find(headers[k].handle.value);
    // The key is the uppercased name from the lookup when present, else the parsed name, so
    // duplicates are found regardless of case.
    std::string key = unicode_upper(it == names.block_names.end() ? name_of(headers[k]) : it->second);
    // Every existing name goes into `taken` before any rename is made, so generated names cannot
    // collide with a name that appears later in the list.
    taken.insert(key);
    auto [slot, added] = group_of.try_emplace(key, groups.size());
    if (added) groups.emplace_back(key, std::vector<std::size_t>{});
    groups[slot->second].second.push_back(k);
  }
  absl::flat_hash_map<std::uint64_t, std::string> renamed;
  for (const auto& [key, members] : groups) {
    if (members.size() < 2) continue;
    // With no preference, the first member keeps the name.
    std::size_t keeper = members.front();
    // For the model-space and paper-space groups, the block whose handle the header names keeps
    // the name; 0 means there is no preferred handle.
    const std::uint64_t preferred = key == "*MODEL_SPACE"   ? header.MODEL_SPACE_BLOCK_HANDLE.value
                                    : key == "*PAPER_SPACE" ? header.PAPER_SPACE_BLOCK_HANDLE.value
                                                            : 0;
    // If the preferred handle is not in the group, the first member stays the keeper.
    if (preferred != 0) {
      for (std::size_t m : members) {
        if (headers[m].handle.value == preferred) {
          keeper = m;
          break;
        }
      }
    }
    // Each other member gets its own name plus the smallest k from 0 whose uppercase form is free.
    // Inserting into `taken` reserves it, so later members skip it. For example, with two "A"
    // blocks and an existing "A0", the second "A" tries A0, finds it taken, and becomes A1. The
    // loop ends because `taken` is finite.
    for (std::size_t m : members) {
      if (m == keeper) continue;
      // A copy, not a reference, since `rename` below is deferred and the parsed name must stay
      // unchanged while other groups are processed.
      const std::string own = name_of(headers[m]);
      for (std::uint64_t k = 0;; ++k) {
        std::string candidate = own + std::to_string(k);
        std::string upper = unicode_upper(candidate);
        if (taken.insert(upper).second) {
          renamed.insert_or_assign(headers[m].handle.value, std::move(candidate));
          break;
        }
      }
    }
  }
  // Renames are applied only after every group is settled, so `name_of` above always reads the
  // names from before this step.
  for (const BlockHeaderRef& ref : headers) {
    if (auto it = renamed.find(ref.handle.value); it != renamed.end()) rename(ref, it->second);
  }
}

// ---- Commit

// The index 1-255 of the colour palette nearest to (r, g, b).
std::int16_t nearest_palette_index(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  // `best_distance` of -1 marks that no index has been scored yet. Because the comparison is
  // strict, the lowest index wins a tie, and an exact match ends the search early.
  int best = 1;
  long best_distance = -1;
  for (int i = 1; i <= 255; ++i) {
    const Rgb& rgb = ACI_COLORS[static_cast<std::size_t>(i)];
    // Differences reach at most 255 in size, so the summed squares (at most 195075) fit in a long.
    const long dr = long{rgb.red} - r, dg = long{rgb.green} - g, db = long{rgb.blue} - b;
    const long distance = dr * dr + dg * dg + db * db;
    if (best_distance < 0 || distance < best_distance) {
      best = i;
      best_distance = distance;
      if (distance == 0) break;
    }
  }
  return static_cast<std::int16_t>(best);
}

// Tests run in this order: by-layer gives 256, by-block gives 0, a true colour becomes its nearest
// palette index, a palette colour keeps its index, and anything else gives 257.
std::int16_t colour_number(const Color& c) {
  if (c.is_by_layer()) return 256;
  if (c.is_by_block()) return 0;
  if (c.is_rgb()) {
    const Rgb rgb = c.rgb_value();
    return nearest_palette_index(rgb.red, rgb.green, rgb.blue);
  }
  if (c.is_index()) return c.index_value();
  return 257;
}

// Only the first extended-data block whose application handle matches is parsed, with `unicode`
// selecting how its strings are read; nullopt means the record has no block for that application.
std::optional<std::vector<XDataValue>> first_block_values(const CadDocument& document,
                                                          Handle record, Handle application,
                                                          bool unicode) {
  const auto it = document.raw_extended_data.find(record);
  if (it == document.raw_extended_data.end()) return std::nullopt;
  for (const auto& [app, bytes] : it->second) {
    if (app == application.value) return parse_xdata_values(bytes, unicode);
  }
  return std::nullopt;
}

// Only the first block for `application` is looked at. It must hold at least five bytes with 71
// first, and the next four form a little-endian 32-bit value. For example, bytes 71, 0x4C, 0, 0, 2
// give v = 0x0200004C, top byte 2, low byte 76, and an amount of 179. A zero value, any other top
// byte or a malformed block gives amount 0.
Transparency layer_transparency(const CadDocument& document, Handle layer, Handle application) {
  const auto it = document.raw_extended_data.find(layer);
  if (it == document.raw_extended_data.end()) return Transparency::amount(0);
  for (const auto& [app, bytes] : it->second) {
    if (app != application.value) continue;
    if (bytes.size() < 5 || bytes[0] != 71) break;
    const std::uint32_t v = std::uint32_t{bytes[1]} | std::uint32_t{bytes[2]} << 8 |
                            std::uint32_t{bytes[3]} << 16 | std::uint32_t{bytes[4]} << 24;
    const std::uint32_t top = v >> 24;
    const auto low = static_cast<std::uint8_t>(v & 0xFF);
    if (v == 0) return Transparency::amount(0);
    if (top == 2 || top == 3) return Transparency::amount(static_cast<std::uint8_t>(255 - low));
    if (top == 1) return Transparency{TransparencyKind::ByBlock, low};
    break;
  }
  return Transparency::amount(0);
}

// Visitor for ParsedEntry that builds each document table record and adds it. The two application
// handles must be found before any entry is visited. `viewports_cleared` makes the first VPORT
// empty the existing viewport table exactly once, so later VPORTs add to it.
struct Committer {
  CadDocument& document;
  const NameLookups& names;
  bool unicode;
  std::optional<Handle> transparency_app;
  std::optional<Handle> layer_standard_app;
  bool viewports_cleared = false;

  // The layer's line type is resolved by handle through the names gathered during reading; if the
  // handle has no name, "Continuous" is used.
  void operator()(const Parsed<t::DwgLayerData>& p) {
    const auto& in = p.data;
    Layer out;
    out.name = in.name;
    out.handle = p.handle;
    out.color = in.color.color;
    out.color_name = in.color.color_name;
    out.color_book_name = in.color.book_name;
    out.frozen = in.frozen;
    out.off = in.off;
    out.frozen_in_new_viewports = in.frozen_in_new_viewports;
    out.locked = in.locked;
    out.plot = in.plotting;
    out.xref_dependent = in.xref_dependent;
    auto lt = names.linetype_names.find(in.linetype.value);
    out.line_type = lt == names.linetype_names.end() ? "Continuous" : lt->second;
    out.plot_style_handle = in.plot_style.value_or(Handle());
    out.material_handle = in.material.value_or(Handle());
    if (!in.xref_block.is_null()) out.xref_block_handle = in.xref_block;
    out.line_weight = LineWeight::from_number(in.line_weight);
    // Without a known transparency application, every layer gets amount 0.
    out.transparency = transparency_app ? layer_transparency(document, p.handle, *transparency_app)
                                        : Transparency::amount(0);
    // The description is the first String value in the layer-standard application's extended data;
    // other value kinds are passed over.
    if (layer_standard_app) {
      if (auto values = first_block_values(document, p.handle, *layer_standard_app, unicode)) {
        for (const auto& v : *values) {
          if (const auto* s = v.get_if<XDataValue::String>()) {
            out.description = s->value;
            break;
          }
        }
      }
    }
    // Layers use add_unique, unlike most tables here, which remove an existing same-named record
    // before adding.
    document.layers.add_unique(std::move(out));
  }

  // Optional fields default as follows: not loaded, units 0, explodable, not scalable, an empty
  // description and a null layout.
  void operator()(const Parsed<t::DwgBlockHeaderData>& p) {
    const auto& in = p.data;
    BlockRecord out;
    out.name = in.name;
    out.handle = p.handle;
    out.anonymous = in.anonymous;
    out.has_attributes = in.has_attribute_definitions;
    out.is_xref = in.is_xref;
    out.is_xref_overlay = in.xref_overlaid;
    out.base_point = in.base_point;
    out.xref_path = in.xref_path;
    out.insert_count_bytes = in.insert_count_bytes;
    out.preview = in.preview;
    out.references = in.inserts;
    out.block_begin = in.block_entity;
    out.block_end = in.end_block_entity;
    out.loaded = in.loaded.value_or(false);
    out.units = static_cast<std::int16_t>(in.insert_units.value_or(0));
    out.explodable = in.explodable.value_or(true);
    out.scalable = in.block_scaling.value_or(0) != 0;
    out.description = in.description.value_or("");
    out.layout = in.layout.value_or(Handle());
    // Names are matched ASCII case-insensitively, and the header's space handles are overwritten
    // with these records' handles. Because commit runs after reading, this replaces any value set
    // from the block control object.
    if (ascii_iequals(in.name, "*Model_Space")) {
      document.header.MODEL_SPACE_BLOCK_HANDLE = p.handle;
    } else if (ascii_iequals(in.name, "*Paper_Space")) {
      document.header.PAPER_SPACE_BLOCK_HANDLE = p.handle;
    }
    // Removing by name first lets the file's record replace any record of the same name; the
    // result of `add` is deliberately ignored.
    document.block_records.remove(in.name);
    (void)document.block_records.add(std::move(out));
  }

  void operator()(const Parsed<t::DwgTextStyleData>& p) {
    const auto& in = p.data;
    TextStyle out;
    out.name = in.name;
    out.handle = p.handle;
    out.fixed_height = in.fixed_height;
    out.width_factor = in.width_factor;
    out.oblique_angle = in.oblique_angle;
    out.last_height = in.last_height;
    out.font_file = in.font_file;
    out.big_font_file = in.big_font_file;
    // The style is flagged as xref-dependent only when it is both marked dependent and names an
    // xref block.
    const bool xref = !in.xref_block.is_null() && in.xref_dependent;
    out.flags = static_cast<std::int16_t>((in.shape_file ? TextStyle::FLAG_SHAPE_FILE : 0) |
                                          (in.vertical ? TextStyle::FLAG_VERTICAL : 0) |
                                          (xref ? TextStyle::FLAG_XREF_DEPENDENT : 0));
    // Only the bits with values 2 and 4 of the generation flags are kept.
    out.generation_flags = static_cast<std::int16_t>(in.generation_flags & 6);
    out.font_flags = 34;
    out.xref_block_handle = in.xref_block;
    // Unnamed styles go through add_unique, while named ones replace any same-named style.
    if (out.name.empty()) {
      document.text_styles.add_unique(std::move(out));
    } else {
      document.text_styles.insert_or_replace(std::move(out));
    }
  }

  void operator()(const Parsed<t::DwgLinetypeData>& p) {
    const auto& in = p.data;
    LineType out;
    out.name = in.name;
    out.handle = p.handle;
    out.description = in.description;
    out.pattern_length = in.pattern_length;
    out.xref_dependent = in.xref_dependent;
    out.xref_block_handle = in.xref_block;
    out.alignment = 'A';
    for (std::size_t i = 0; i < in.dashes.size(); ++i) {
      const auto& dash = in.dashes[i];
      // `shape_files` may be shorter than `dashes`; a dash without a shape file gets a null
      // handle.
      const Handle shape = i < in.shape_files.size() ? in.shape_files[i] : Handle();
      LineTypeElement element;
      element.length = dash.dash_length;
      // A dash carries shape fields only when it has a shape handle, shape-flag bits 2 or 4, or a
      // nonzero shape number; otherwise only its length is set.
      if (!shape.is_null() || (dash.shape_flags & 6) != 0 || dash.shape_number != 0) {
        element.flags = static_cast<std::uint8_t>(dash.shape_flags & 0xFF);
        element.absolute_rotation = (dash.shape_flags & 1) != 0;
        // Flag bit 2 picks text over a shape number. For example, flags 2 give text without
        // absolute rotation, while flags 5 give a shape number with absolute rotation.
        if ((dash.shape_flags & 2) != 0) {
          element.shape = LineTypeElement::Text{dash.text};
        } else {
          element.shape =
              LineTypeElement::ShapeNumber{static_cast<std::int16_t>(dash.shape_number)};
        }
        element.offset_x = dash.x_offset;
        element.offset_y = dash.y_offset;
        element.scale = dash.scale;
        element.rotation = dash.rotation;
        element.style = shape;
      }
      out.elements.push_back(std::move(element));
    }
    document.line_types.remove(in.name);
    (void)document.line_types.add(std::move(out));
  }

  void operator()(const Parsed<t::DwgDimStyleData>& p) {
    const auto& in = p.data;
    DimStyle out;
    out.name = in.name;
    out.handle = p.handle;
    out.xref_dependent = in.flags.xref_dependent;
#include "dimstyle_copy.inc"
    out.dimblk = in.dimblk_name;
    out.dimblk1 = in.dimblk1_name;
    out.dimblk2 = in.dimblk2_name;
    // A null text-style handle gives "Standard" without a lookup; otherwise the lookup decides,
    // with its own fallback.
    out.text_style_name =
        in.dimtxsty.is_null() ? "Standard" : names.text_style_name_or_standard(in.dimtxsty.value);
    // The number alone would lose a true colour to its nearest palette entry.
    auto set_colour = [](const Color& c, std::int16_t& number, std::optional<Rgb>& rgb) {
      // A true colour is stored twice: as its nearest palette number and as its exact RGB value.
      number = colour_number(c);
      if (c.is_rgb()) rgb = c.rgb_value();
    };
    set_colour(in.dimclrd, out.dimclrd, out.dimclrd_rgb);
    set_colour(in.dimclre, out.dimclre, out.dimclre_rgb);
    set_colour(in.dimclrt, out.dimclrt, out.dimclrt_rgb);
    set_colour(in.dimtfillclr, out.dimtfillclr, out.dimtfillclr_rgb);
    out.dimtxsty = in.dimtxsty;
    out.dimldrblk = in.dimldrblk.value_or(Handle());
    out.dimblk_handle = in.dimblk.value_or(Handle());
    out.dimblk1_handle = in.dimblk1.value_or(Handle());
    out.dimblk2_handle = in.dimblk2.value_or(Handle());
    out.dimltype = in.dimltype;
    out.dimltex1 = in.dimltex1;
    out.dimltex2 = in.dimltex2;
    document.dim_styles.remove(in.name);
    (void)document.dim_styles.add(std::move(out));
  }

  // Values 0 to 6 are kept; a missing value or one of 7 or more becomes 0.
  static std::uint8_t render_mode(const std::optional<std::uint8_t>& mode) {
    return mode && *mode < 7 ? *mode : 0;
  }

  // The camera, UCS and lighting fields that VIEW and VPORT records store alike.
  template <class In, class Out>
  static void copy_shared_view_fields(const In& in, Out& out) {
    // Works for any record type with these members; used for both VIEW and VPORT, so a change here
    // reaches both tables.
    out.lens_length = in.view.lens_length;
    out.front_clip = in.view.front_clip;
    out.back_clip = in.view.back_clip;
    out.xref_dependent = in.flags.xref_dependent;
    out.perspective = in.view.perspective;
    out.front_clipping = in.view.front_clipping;
    out.back_clipping = in.view.back_clipping;
    out.front_clip_not_at_eye = in.view.front_clip_not_at_eye;
    out.ambient_color = in.view.lighting.ambient_color;
    out.ucs_origin = in.ucs_origin;
    out.ucs_x_axis = in.ucs_x_axis;
    out.ucs_y_axis = in.ucs_y_axis;
    out.elevation = in.ucs_elevation;
    out.render_mode = render_mode(in.view.render_mode);
    out.default_lighting_type = in.view.lighting.default_lighting_type;
    out.default_lighting_on = in.view.lighting.use_default_lights;
    out.brightness = in.view.lighting.brightness;
    out.contrast = in.view.lighting.contrast;
    out.background_handle = in.background;
    out.named_ucs_handle = in.named_ucs;
    out.base_ucs_handle = in.base_ucs;
    out.visual_style_handle = in.visual_style;
    out.sun_handle = in.sun;
  }

  void operator()(const Parsed<t::DwgViewData>& p) {
    const auto& in = p.data;
    View out;
    out.name = in.name;
    out.handle = p.handle;
    // Only x and y of the view centre are used; z is set to 0.
    out.center = Vector3(in.view.view_center.x, in.view.view_center.y, 0.0);
    out.view_direction = in.view.direction;
    out.target = in.view.target;
    out.height = in.view.view_height;
    out.width = in.view.view_width;
    out.twist = in.view.twist_angle;
    out.paper_space = in.paper_space;
    out.ucs_associated = in.associated_ucs;
    out.camera_plottable = in.camera_plottable;
    out.orthographic_type = static_cast<std::int16_t>(in.ucs_ortho_view_type);
    out.live_section_handle = in.live_section;
    copy_shared_view_fields(in, out);
    document.views.remove(in.name);
    (void)document.views.add(std::move(out));
  }

  void operator()(const Parsed<t::DwgUcsData>& p) {
    const auto& in = p.data;
    Ucs out;
    out.name = in.name;
    out.handle = p.handle;
    out.origin = in.origin;
    out.x_axis = in.x_direction;
    out.y_axis = in.y_direction;
    out.elevation = in.elevation.value_or(0.0);
    out.orthographic_view_type = static_cast<std::int16_t>(in.ortho_view_type.value_or(0));
    out.orthographic_type = static_cast<std::int16_t>(in.ortho_type.value_or(0));
    out.named_ucs_handle = in.named_ucs;
    out.base_ucs_handle = in.base_ucs;
    out.xref_dependent = in.flags.xref_dependent;
    document.ucss.remove(in.name);
    (void)document.ucss.add(std::move(out));
  }

  void operator()(const Parsed<t::DwgVPortData>& p) {
    // Existing viewports are dropped only when the file holds at least one VPORT, and only on the
    // first one, so all the file's VPORTs end up together.
    if (!viewports_cleared) {
      document.vports.clear();
      viewports_cleared = true;
    }
    const auto& in = p.data;
    VPort out;
    out.name = in.name;
    out.handle = p.handle;
    out.lower_left = in.lower_left;
    out.upper_right = in.upper_right;
    out.view_center = in.view.view_center;
    out.snap_base = in.snap_base;
    out.snap_spacing = in.snap_spacing;
    out.grid_spacing = in.grid_spacing;
    out.view_direction = in.view.direction;
    out.view_target = in.view.target;
    out.view_height = in.view.view_height;
    // Width over height, with a height within 1e-10 of zero giving 1.0 rather than a division
    // blow-up. For example, height 10 and width 16 give 1.6.
    out.aspect_ratio = std::fabs(in.view.view_height) > 1e-10
                           ? in.view.view_width / in.view.view_height
                           : 1.0;
    out.snap_rotation = in.snap_rotation;
    out.view_twist = in.view.twist_angle;
    // The low four bits of `grid_flags` become four booleans. For example, 5 gives true, false,
    // true, false.
    for (int bit = 0; bit < 4; ++bit) {
      out.grid_flags[static_cast<std::size_t>(bit)] = (in.grid_flags & (1 << bit)) != 0;
    }
    out.major_grid_lines = in.grid_major;
    out.ucs_per_viewport = in.ucs_per_viewport;
    out.ucs_follow = in.ucs_follow;
    out.circle_sides = in.circle_zoom;
    out.fast_zoom = in.fast_zoom;
    out.ucs_icon_on = in.ucs_icon_on;
    out.ucs_icon_at_origin = in.ucs_icon_at_origin;
    out.snap_on = in.snap_on;
    out.grid_on = in.grid_on;
    out.snap_style = in.snap_style;
    out.snap_isopair = in.snap_isopair;
    out.orthographic_type = in.ucs_ortho_type;
    copy_shared_view_fields(in, out);
    document.vports.add_unique(std::move(out));
  }

  // Any same-named application is replaced; the new record gets flags 0.
  void operator()(const Parsed<t::DwgAppIdData>& p) {
    document.app_ids.remove(p.data.name);
    (void)document.app_ids.add(AppId{p.data.name, p.handle, 0});
  }

  void operator()(const Parsed<t::DwgVxTableRecordData>& p) {
    VxTableRecord out;
    out.name = p.data.name;
    out.handle = p.handle;
    out.viewport_handle = p.data.viewport_entity;
    out.on = p.data.on;
    document.vx_table.add_unique(std::move(out));
  }
};

// A first walk finds the transparency and layer-standard application ids by exact, case-sensitive
// name, keeping the first match. This has to be done before any layer is visited, because layers
// can come before the APPID records in parsed order.
void commit_entries(CadDocument& document, const std::vector<ParsedEntry>& parsed,
                    const NameLookups& names, bool unicode) {
  Committer committer{document, names, unicode, std::nullopt, std::nullopt};
  for (const ParsedEntry& entry : parsed) {
    if (const auto* app = std::get_if<Parsed<t::DwgAppIdData>>(&entry)) {
      if (!committer.transparency_app && app->data.name == "AcCmTransparency") {
        committer.transparency_app = app->handle;
      }
      if (!committer.layer_standard_app && app->data.name == "AcAecLayerStandard") {
        committer.layer_standard_app = app->handle;
      }
    }
  }
  const bool has_layer = std::any_of(parsed.begin(), parsed.end(), [](const ParsedEntry& e) {
    return std::holds_alternative<Parsed<t::DwgLayerData>>(e);
  });
  // The document's layer "0" is dropped only when the file has at least one layer, so the file's
  // own "0" takes its place. A file without layers keeps the existing one.
  if (has_layer) document.layers.remove_by_key("0");
  // Entries are committed in catalogue order, so a later record wins wherever a table replaces by
  // name.
  for (const ParsedEntry& entry : parsed) std::visit(committer, entry);
}

}  // namespace

// Reads each table record in catalogue order, decoding common data and then the body. Names are
// noted as records are read, then block names are settled, entries are committed, and block
// membership is gathered. A record that fails at any stage is reported, counted in `failures` and
// skipped; the loop then goes on with the next entry.
TablePassOutput run_table_pass(const DwgObjectReader& reader,
                               const std::vector<CatalogEntry>& catalogue, CadDocument& document,
                               FailureReporter& reporter) {
  TablePassOutput out;
  NameLookups& names = out.names;
  std::vector<ParsedEntry> parsed;
  std::vector<Handle> control_entries;
  const bool raw_all = raw_all_requested();
  for (const CatalogEntry& entry : catalogue) {
    if (!is_table_type_code(entry.type)) continue;
    // A record that cannot be framed is reported with the reader's error and counted, and nothing
    // else about it is kept.
    auto framed = reader.read_record_view_at(static_cast<std::int64_t>(entry.offset));
    if (!framed) {
      reporter.report(kRecordReadFailedCode,
                      fmt::format("Could not read table record at handle 0x{:X}: {}",
                                  entry.handle, framed.error().message()),
                      entry.handle, entry.offset, entry.type);
      ++out.failures;
      continue;
    }
    DwgMergedReader& record = framed->reader;
    if (raw_all) {
      auto raw = std::make_shared<RawRecord>();
      raw->bytes = record.raw_merged_data();
      // From AC24 on, `size` is the number of bits from the handle-stream start to the end of the
      // merged data. For example, 20 bytes give 160 bits; with the handle stream starting at bit
      // 120, that is 40. A start out of range leaves `size` unset.
      if (reader.family() >= DwgVersion::AC24) {
        const std::int64_t total = static_cast<std::int64_t>(raw->bytes.size()) * 8;
        const std::int64_t start = record.handle_stream_start();
        if (start >= 0 && start <= total) raw->size = static_cast<std::uint64_t>(total - start);
      }
      raw->version = reader.release().byte();
      document.raw_records.insert_or_assign(Handle(entry.handle),
                                            KeptRawRecord{entry.raw_type, std::move(raw)});
    }

    DwgCommonNonEntityData common;
    bool faulted = false;
    try {
      // A throw is caught here and turned into the "panicked" fallback message by
      // `record_failure`.
      common = reader.read_common_non_entity_data(record, entry.type);
    } catch (...) {
      faulted = true;
    }
    if (auto failure = record_failure(record, faulted, "record decoder panicked")) {
      reporter.report(kRecordDecodeFailedCode,
                      fmt::format("Invalid table common data at handle 0x{:X}: {}", entry.handle,
                                  *failure),
                      entry.handle, entry.offset, entry.type);
      ++out.failures;
      continue;
    }
    const Handle own = common.common.handle;
    // The control handle is recorded before the body is read, so it is kept even if the body turns
    // out corrupt.
    note_control_object(document, entry.type, own);
    // Extended-data bytes are moved out of the common data, keyed by the record's own handle;
    // layers later read their transparency and description from this list.
    if (!common.common.extended_data.empty()) {
      RawExtendedDataList list;
      for (auto& block : common.common.extended_data) {
        list.emplace_back(block.application.value, std::move(block.bytes));
      }
      document.raw_extended_data.insert_or_assign(own, std::move(list));
    }
    if (common.xdictionary) {
      document.extension_dictionaries.insert_or_assign(own, *common.xdictionary);
    }
    if (!common.reactors.empty()) document.reactor_lists.insert_or_assign(own, common.reactors);

    Body body;
    faulted = false;
    try {
      body = read_body(record, entry.type, own, reader.family(), reader.release());
    } catch (...) {
      faulted = true;
    }
    // A monostate body was never read, so stream errors count against the record only when a body
    // was actually decoded.
    const bool decoded = !std::holds_alternative<std::monostate>(body);
    if (faulted || (decoded && record.has_error())) {
      reporter.report(kRecordDecodeFailedCode,
                      fmt::format("Skipped corrupt table record at handle 0x{:X}, type_code={}",
                                  entry.handle, entry.type),
                      entry.handle, entry.offset, entry.type);
      ++out.failures;
      continue;
    }
    if (auto* control = std::get_if<t::DwgBlockControlData>(&body)) {
      // If several block control objects are read, only the last one's entry order is kept.
      control_entries = control->entries;
      if (!control->model_space.is_null()) {
        document.header.MODEL_SPACE_BLOCK_HANDLE = control->model_space;
      }
      if (!control->paper_space.is_null()) {
        document.header.PAPER_SPACE_BLOCK_HANDLE = control->paper_space;
      }
    } else if (auto* vx = std::get_if<t::DwgVxControlData>(&body)) {
      document.vx_control_handles = vx->entries;
    } else if (auto* entry_value = std::get_if<ParsedEntry>(&body)) {
      std::visit(
          [&](const auto& p) {
            using Data = std::decay_t<decltype(p.data)>;
            const std::uint64_t h = p.handle.value;
            if constexpr (std::is_same_v<Data, t::DwgLayerData>) {
              // Layer names are stored as `strip_at_counter_suffix` gives them, or in full when it
              // gives nothing.
              names.layer_names.insert_or_assign(
                  h, strip_at_counter_suffix(p.data.name).value_or(p.data.name));
            } else if constexpr (std::is_same_v<Data, t::DwgBlockHeaderData>) {
              names.block_names.insert_or_assign(h, p.data.name);
            } else if constexpr (std::is_same_v<Data, t::DwgTextStyleData>) {
              names.text_style_names.insert_or_assign(h, p.data.name);
            } else if constexpr (std::is_same_v<Data, t::DwgLinetypeData>) {
              names.linetype_names.insert_or_assign(h, p.data.name);
              // ByBlock and ByLayer are named for handle lookups but left out of the plain list of
              // line-type names.
              if (!ascii_iequals(p.data.name, "ByBlock") &&
                  !ascii_iequals(p.data.name, "ByLayer")) {
                names.linetype_name_list.push_back(p.data.name);
              }
            } else if constexpr (std::is_same_v<Data, t::DwgDimStyleData>) {
              names.dimension_style_names.insert_or_assign(h, p.data.name);
            } else if constexpr (std::is_same_v<Data, t::DwgViewData>) {
              names.view_names.insert_or_assign(h, p.data.name);
              out.view_handles.push_back(h);
            } else if constexpr (std::is_same_v<Data, t::DwgUcsData>) {
              out.ucs_handles.push_back(h);
            } else if constexpr (std::is_same_v<Data, t::DwgVPortData>) {
              out.vport_handles.push_back(h);
            } else if constexpr (std::is_same_v<Data, t::DwgAppIdData>) {
              out.app_id_handles.push_back(h);
            }
          },
          *entry_value);
      // Moved only after the visitor above has copied the names it needs.
      parsed.push_back(std::move(*entry_value));
    }
  }
  // Counted before settling and commit, so it counts every successfully decoded record.
  out.parsed_count = parsed.size();

  // Must run before commit, so records are committed under their settled names. It reads the
  // header space handles as the block control object set them.
  settle_block_names(reader, parsed, control_entries, names, document.header);
  // The document's own model-space and paper-space block records give way to the file's.
  document.block_records.remove("*Model_Space");
  document.block_records.remove("*Paper_Space");
  // Extended-data strings are read as Unicode from AC21 on.
  commit_entries(document, parsed, names, reader.family() >= DwgVersion::AC21);

  // Block membership as the block headers declare it; the owner links are made from it later.
  for (ParsedEntry& entry : parsed) {
    // Commit only read `parsed`, so each block's owned-entity list is still whole here. It is
    // copied into the document first and then moved into `declared_members`; reversing these two
    // would leave the document copy empty.
    auto* block = std::get_if<Parsed<t::DwgBlockHeaderData>>(&entry);
    if (!block) continue;
    document.block_entity_lists.insert_or_assign(block->handle, block->data.owned_entities);
    out.declared_members.emplace_back(block->handle.value,
                                      std::move(block->data.owned_entities));
    // A missing first or last entity is recorded as 0.
    out.block_chains.push_back({block->handle.value,
                                block->data.first_entity.value_or(Handle()).value,
                                block->data.last_entity.value_or(Handle()).value});
  }
  // From here on the document's objects are those the file's records give.
  document.objects.clear();
  // Names, handle lists and declared members go back to the caller for later passes.
  return out;
}

// Maps each owned handle to its block. If a handle is listed by more than one block, the block
// processed later wins, because of `insert_or_assign`. `declared_members` is emptied afterwards,
// so a second call links nothing.
void link_declared_owners(TablePassOutput& tables) {
  // The lists are already in memory, so their lengths bound the reservation.
  std::size_t declared = 0;
  for (const auto& [block, owned] : tables.declared_members) declared += owned.size();
  // Handles listed by more than one block make this an over-estimate, never too small.
  tables.owner_links.reserve(declared);
  for (const auto& [block, owned] : tables.declared_members) {
    // Each insert lands in a slot of its own far from the last: asked for a few ahead.
    constexpr std::size_t kAhead = 8;
    for (std::size_t i = 0; i < owned.size(); ++i) {
      // Prefetches the slot for the handle eight places ahead, so its memory is loading while the
      // current insert runs.
      if (i + kAhead < owned.size()) tables.owner_links.prefetch(owned[i + kAhead].value);
      tables.owner_links.insert_or_assign(owned[i].value, block);
    }
  }
  // Assigning an empty value frees the lists' memory, not just their contents.
  tables.declared_members = {};
}

namespace {

// The byte length of a Unicode white-space character at the start of `text`, else 0.
std::size_t white_space_length(std::string_view text) {
  // ASCII space and bytes 0x09 to 0x0D count as one byte. After those come the listed two-byte and
  // three-byte UTF-8 sequences, and then a three-byte range; any other start, or empty text, gives
  // 0.
  if (text.empty()) return 0;
  const auto b0 = static_cast<unsigned char>(text[0]);
  if (b0 == ' ' || (b0 >= 0x09 && b0 <= 0x0D)) return 1;
  auto starts = [&](std::string_view prefix) { return text.starts_with(prefix); };
  if (starts("\xC2\x85") || starts("\xC2\xA0")) return 2;
  if (starts("\xE1\x9A\x80") || starts("\xE2\x80\xA8") || starts("\xE2\x80\xA9") ||
      starts("\xE2\x80\xAF") || starts("\xE2\x81\x9F") || starts("\xE3\x80\x80")) {
    return 3;
  }
  // The size check keeps `text[2]` in bounds before the third byte is tested.
  if (text.size() >= 3 && starts("\xE2\x80") && static_cast<unsigned char>(text[2]) >= 0x80 &&
      static_cast<unsigned char>(text[2]) <= 0x8A) {
    return 3;  // U+2000 to U+200A
  }
  return 0;
}

// The length of a white-space character ending `text`, else 0.
std::size_t trailing_white_space_length(std::string_view text) {
  // Tries suffix lengths 1 to 3 and accepts one only when that whole suffix is exactly one
  // white-space character. For example, text ending in a two-byte sequence fails at n = 1, because
  // a lone continuation byte matches nothing, and succeeds at n = 2.
  for (std::size_t n = 1; n <= 3 && n <= text.size(); ++n) {
    if (white_space_length(text.substr(text.size() - n)) == n) return n;
  }
  return 0;
}

// Strips whole white-space characters from both ends, one at a time, until none is left; all-white
// text becomes empty.
std::string_view trim_unicode_white_space(std::string_view text) {
  while (std::size_t n = white_space_length(text)) text.remove_prefix(n);
  while (std::size_t n = trailing_white_space_length(text)) text.remove_suffix(n);
  return text;
}

}  // namespace

// Collects the entries of every dictionary record, not only the root's, and every
// dictionary-variable value by its handle. It then reports whether any entry named LIGHTINGUNITS,
// case-insensitively, points to a variable whose trimmed value is exactly "2". Records that cannot
// be framed or that throw are passed over.
bool read_lighting_units_two(const DwgObjectReader& reader,
                             const std::vector<CatalogEntry>& pass2_records) {
  std::vector<object_reader::objects::DictionaryEntry> entries;
  absl::flat_hash_map<std::uint64_t, std::string> variables;
  for (const CatalogEntry& entry : pass2_records) {
    if (entry.type != kTypeDictionary && entry.type != kTypeDictionaryVar) continue;
    try {
      auto framed = reader.read_record_view_at(static_cast<std::int64_t>(entry.offset));
      if (!framed) continue;
      // The common data is read both to move past it and to get the variable's own handle, which
      // dictionary entries point to.
      const auto common = reader.read_common_non_entity_data(framed->reader, entry.type);
      if (entry.type == kTypeDictionary) {
        auto dictionary = object_reader::objects::read_dictionary(framed->reader, reader.family());
        entries.insert(entries.end(), std::make_move_iterator(dictionary.entries.begin()),
                       std::make_move_iterator(dictionary.entries.end()));
      } else {
        auto variable = object_reader::objects::read_dictionary_variable(framed->reader);
        variables.insert_or_assign(common.common.handle.value, std::move(variable.value));
      }
    } catch (...) {
      // A fault costs only this record; pass 2 reads it again and reports it.
    }
  }
  for (const auto& entry : entries) {
    // The length test is a quick filter before the case-insensitive compare.
    if (entry.name.size() != 13 || !ascii_iequals(entry.name, "LIGHTINGUNITS")) {
      continue;
    }
    const auto it = variables.find(entry.handle.value);
    // For example, " 2 " trims to "2" and matches, while "2.0" does not. An entry whose handle
    // names no variable is passed over.
    if (it != variables.end() && trim_unicode_white_space(it->second) == "2") return true;
  }
  return false;
}

}  // namespace draftkit::dwg
