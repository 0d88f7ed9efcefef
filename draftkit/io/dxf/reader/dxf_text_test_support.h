// Test helper: DXF text written from (code, value) pairs.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace draftkit::dxf::test {

// Writes each pair as two lines, the code in decimal and then the value, each ending in a newline,
// so {{8, "L"}} gives "8\nL\n". An empty list gives an empty string.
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

using Pairs = std::vector<std::pair<int, std::string>>;

// Same layout for owned string values, so a test can build its list at run time and pass it on.
inline std::string dxf_text(const Pairs& pairs) {
  std::string text;
  for (const auto& [code, value] : pairs) text += std::to_string(code) + "\n" + value + "\n";
  return text;
}

}  // namespace draftkit::dxf::test
