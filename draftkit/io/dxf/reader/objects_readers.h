// The OBJECTS section and the readers of its object records. The section loop picks a reader by
// the record's name; each reader is entered after the record's (0, name) pair, reads its pairs
// through the section reader's stream up to the next code-0 pair, which it gives back, or to the
// end of the input, and builds one record. A stream error is returned at once.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "draftkit/io/dxf/reader/section_reader.h"
#include "draftkit/objects/object_type.h"
#include "draftkit/types/dxf_version.h"

namespace draftkit {
class CadDocument;
}

namespace draftkit::dxf {

// The pairs of one object record up to the next code-0 pair (given back) or the end of the
// input; `take(pair)` applies each pair and may read further pairs itself.
template <class Stream, class Take>
Result<void> read_object_pairs(Stream& stream, Take&& take) {
  for (;;) {
    auto next = stream.read_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) return {};
    DxfCodePair& pair = **next;
    if (pair.raw_code() == 0) {
      stream.push_back(std::move(pair));
      return {};
    }
    if (auto taken = take(pair); !taken) return taken;
  }
}

// A handle written exactly (optional "+", hexadecimal digits, nothing else, at most 64 bits);
// the field keeps its value when the text does not read.
void set_exact_handle(const DxfCodePair& pair, Handle& field) noexcept;

// A handle of the style and layout readers: optional "+", then 1 to 16 hexadecimal digits;
// anything else gives none (and leaves the field).
std::optional<Handle> parse_hex16(std::string_view text) noexcept;
void set_hex16_handle(const DxfCodePair& pair, Handle& field) noexcept;

// Groups 5 and 330 of the style readers: the handle and the owner (the last 330 wins), both by
// the rule above. True when the pair was one of them.
bool take_handle_and_owner(const DxfCodePair& pair, Handle& handle, Handle& owner) noexcept;

// A 102 pair whose trimmed value opens the reactors or the extension-dictionary group reads that
// group into `reactors` or `xdictionary`; any other 102 value is dropped.
Result<void> read_common_group(SectionReader& reader, const DxfCodePair& pair,
                               std::vector<Handle>& reactors, std::optional<Handle>& xdictionary);

// ---- The section (objects_section.cpp).

// Reads the records up to and including (0, ENDSEC), or to the end of the input, into the
// document's object map, which is emptied first. The record count grows by the objects each
// record added. At the end every layout gets the viewports of its block record and the header's
// named-object dictionary is made to name an owner-less dictionary.
Result<void> read_objects_section(SectionReader& reader, CadDocument& document);

// Which branch of the dispatch an object name takes; the order of the tests decides.
enum class ObjectBranch : std::uint8_t {
  Table,         // one of the fixed names, exact case
  Associative,   // the associative family, any case and spelling
  ClassObject,   // a class-kept object, exact case
  DgnLineStyle,  // a DGN line-style name, any case
  Proxy,         // "ACAD_PROXY_OBJECT", exact case
  Stub,          // a known foreign class, any case
  Unknown,
};
ObjectBranch object_branch(std::string_view name) noexcept;

// A record no reader understands: its handle, its owner and every other pair kept raw. The caller
// gives it its name.
Result<UnknownObject> read_unknown_object(SectionReader& reader);

// The two repairs the section ends with; also run when the section ends with the input.
void attach_layout_viewports(CadDocument& document);
void choose_root_dictionary(CadDocument& document);

// ---- Dictionaries, extension records and data objects (objects_dictionaries.cpp,
// objects_data.cpp).

Result<Dictionary> read_dictionary_object(SectionReader& reader);
Result<DictionaryWithDefault> read_dictionary_with_default_object(SectionReader& reader);
Result<XRecord> read_xrecord_object(SectionReader& reader);
Result<DictionaryVariable> read_dictionary_variable(SectionReader& reader);
// The table keeps its pairs raw besides the entries it reads.
Result<SortEntitiesTable> read_sort_entities_table(SectionReader& reader);
// The placeholder's handle (first) and owner (second).
Result<std::pair<Handle, Handle>> read_handle_and_owner(SectionReader& reader);
// IDBUFFER, LAYER_INDEX, INDEX, ... : the kind comes from the name.
Result<DataObject> read_data_object(SectionReader& reader, std::string_view name);

// ---- Proxy and stub objects (objects_proxy.cpp).

Result<ProxyObject> read_proxy_object(SectionReader& reader);
Result<StubObject> read_stub_object(SectionReader& reader, std::string_view name);

// ---- Layouts and page setups (objects_layouts.cpp).

Result<Layout> read_layout_object(SectionReader& reader);
Result<PlotSettings> read_plot_settings_object(SectionReader& reader);

// ---- Groups, scales and styles (objects_styles.cpp, objects_table_style.cpp).

Result<Group> read_group_object(SectionReader& reader);
Result<Scale> read_scale_object(SectionReader& reader);
Result<MLineStyle> read_mline_style_object(SectionReader& reader);
Result<MultiLeaderStyle> read_multileader_style_object(SectionReader& reader);
Result<VisualStyle> read_visual_style_object(SectionReader& reader);
Result<TableStyle> read_table_style_object(SectionReader& reader);

}  // namespace draftkit::dxf
