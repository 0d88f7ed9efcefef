// Extended data of well-known applications that stands for fields of its record: the "noload"
// marker of underlay definitions, the annotative flag of styles and the TrueType font of text
// styles.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include <absl/container/flat_hash_map.h>

#include "draftkit/io/dwg/builder/finishing_passes.h"
#include "draftkit/io/dwg/file_header_ac18.h"
#include "draftkit/text/code_page.h"
#include "draftkit/types/byte_cursor.h"
#include "draftkit/types/utf8.h"

namespace draftkit::dwg {

namespace {

// The handle of the application record of this name (any letter case).
std::optional<std::uint64_t> marker_app_handle(const CadDocument& document, std::string_view name) {
  const AppId* app = document.app_ids.get(name);
  if (!app) return std::nullopt;
  return app->handle.value;
}

struct FontMarker {
  std::string family;
  std::int32_t flags = 34;
};

// The first string and the last 32-bit value of a font block. Strings before AC1021 are read as
// UTF-8 whatever their code page says. A string or 32-bit value that does not fit, a binary chunk
// without its length or an unknown type fails the walk; any other value running past the end
// only ends it.
std::optional<FontMarker> read_font_marker(std::span<const std::uint8_t> bytes, bool unicode) {
  std::optional<std::string> family;
  std::int32_t flags = 34;
  ByteCursor c(bytes);
  while (c.has(1)) {
    switch (c.u8()) {
      case 0: {
        std::size_t byte_count = 0;
        if (unicode) {
          byte_count = 2 * std::size_t{c.u16()};
        } else {
          byte_count = c.u8();
          c.skip(2);  // the code page
        }
        const auto text = c.take(byte_count);
        if (!c.ok()) return std::nullopt;
        if (!family) family = unicode ? dxf::utf16le_to_utf8(text, false) : utf8_lossy(text);
        break;
      }
      case 71:
        flags = c.i32();
        if (!c.ok()) return std::nullopt;
        break;
      case 4: {
        const std::uint8_t length = c.u8();
        if (!c.ok()) return std::nullopt;
        c.skip(length);
        break;
      }
      case 2:
        c.skip(1);
        break;
      case 70:
        c.skip(2);
        break;
      case 3:
      case 5:
      case 40:
      case 41:
      case 42:
        c.skip(8);
        break;
      case 10:
      case 11:
      case 12:
      case 13:
        c.skip(24);
        break;
      default:
        return std::nullopt;
    }
  }
  if (!family) return std::nullopt;
  return FontMarker{std::move(*family), flags};
}

}  // namespace

void clear_noload_markers(CadDocument& document, bool unicode) {
  const auto acad = marker_app_handle(document, "ACAD");
  if (!acad) return;
  auto is_marker = [&](const std::pair<std::uint64_t, std::vector<std::uint8_t>>& block) {
    if (block.first != *acad) return false;
    auto values = parse_xdata_values(block.second, unicode);
    return values && is_noload_marker(std::move(*values));
  };
  std::vector<Handle> marked;
  for (const auto& [handle, object] : document.objects) {
    if (!object_as<UnderlayDefinition>(object)) continue;
    auto it = document.raw_extended_data.find(handle);
    if (it != document.raw_extended_data.end() &&
        std::any_of(it->second.begin(), it->second.end(), is_marker)) {
      marked.push_back(handle);
    }
  }
  for (Handle handle : marked) {
    if (auto it = document.raw_extended_data.find(handle); it != document.raw_extended_data.end()) {
      std::erase_if(it.value(), is_marker);
    }
    if (auto it = document.objects.find(handle); it != document.objects.end()) {
      if (auto* definition = object_as<UnderlayDefinition>(it.value())) definition->not_loaded = true;
    }
  }
}

void apply_annotative_markers(CadDocument& document, bool unicode) {
  const auto app = marker_app_handle(document, "AcadAnnotative");
  if (!app) return;
  absl::flat_hash_map<std::uint64_t, bool> annotative;
  for (const auto& [handle, list] : document.raw_extended_data) {
    auto block = std::find_if(list.begin(), list.end(),
                              [&](const auto& b) { return b.first == *app; });
    if (block == list.end()) continue;
    const auto values = parse_xdata_values(block->second, unicode);
    if (!values) continue;
    std::optional<bool> last;
    for (const XDataValue& value : *values) {
      if (const auto* number = value.get_if<XDataValue::Integer16>()) last = number->value != 0;
    }
    if (last) annotative.insert_or_assign(handle.value, *last);
  }
  if (annotative.empty()) return;
  auto apply = [&](auto& style) {
    if (auto it = annotative.find(style.handle.value); it != annotative.end()) {
      style.annotative = it->second;
    }
  };
  document.text_styles.for_each_mut(apply);
  document.dim_styles.for_each_mut(apply);
}

void apply_true_type_font_markers(CadDocument& document, bool unicode) {
  const auto acad = marker_app_handle(document, "ACAD");
  if (!acad || document.text_styles.empty()) return;
  // Handle to the key of the first style holding it, and the handles in table order.
  absl::flat_hash_map<std::uint64_t, std::string> first_key;
  std::vector<Handle> handles;
  for (const auto& [key, style] : document.text_styles) {
    first_key.try_emplace(style.handle.value, key);
    handles.push_back(style.handle);
  }
  for (Handle handle : handles) {
    auto it = document.raw_extended_data.find(handle);
    if (it == document.raw_extended_data.end()) continue;
    RawExtendedDataList& list = it.value();
    auto block = std::find_if(list.begin(), list.end(),
                              [&](const auto& b) { return b.first == *acad; });
    if (block == list.end() || block->second.empty()) continue;
    auto marker = read_font_marker(block->second, unicode);
    if (!marker) continue;
    list.erase(block);
    if (TextStyle* style = document.text_styles.get_by_key_mut(first_key.at(handle.value))) {
      style->font_family = std::move(marker->family);
      style->font_flags = marker->flags;
    }
  }
}

}  // namespace draftkit::dwg
