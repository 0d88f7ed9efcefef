// Test helper: DXF text written from (code, value) pairs.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace draftkit::dxf::test {

inline std::string dxf_text(std::initializer_list<std::pair<int, std::string_view>> pairs) {
  std::string text;
  for (const auto& [code, value] : pairs) {
    text += std::to_string(code);
    text += '\n';
    text += value;
    text += '\n';
  }
  return text;
}

}  // namespace draftkit::dxf::test
