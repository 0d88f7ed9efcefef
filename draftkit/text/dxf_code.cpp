/*
 * Builds at compile time the validity table behind is_valid_dxf_code. Inclusive ranges of defined
 * group codes are expanded into one flag per code from -6 to 1071. A static_assert pins the table
 * size and the count of valid codes, so an edited range list fails to compile.
 */
#include "draftkit/text/dxf_code.h"

#include <array>

namespace draftkit::dxf {
namespace {

constexpr std::int32_t kFirst = -6;
constexpr std::int32_t kLast = 1071;

struct Range {
  std::int32_t first;
  std::int32_t last;
};

// The codes the format defines, as inclusive ranges.
constexpr Range kValid[] = {
    {-6, 3},      {7, 18},      {20, 28},     {30, 58},     {60, 62},     {66, 79},
    {90, 101},    {110, 112},   {120, 122},   {130, 132},   {140, 149},   {160, 179},
    {210, 210},   {220, 220},   {230, 230},   {270, 370},   {380, 380},   {390, 390},
    {400, 410},   {420, 420},   {430, 430},   {440, 440},   {450, 481},   {999, 1005},
    {1010, 1013}, {1020, 1023}, {1030, 1033}, {1040, 1042}, {1070, 1071},
};

constexpr auto kTable = [] {
  std::array<bool, kLast - kFirst + 1> table{};
  for (const Range& r : kValid) {
    // The index is the code minus kFirst, so code -6 lands at 0 and 1071 at 1077.
    for (std::int32_t c = r.first; c <= r.last; ++c) table[static_cast<std::size_t>(c - kFirst)] = true;
  }
  return table;
}();

constexpr std::size_t count_valid() {
  std::size_t n = 0;
  for (bool b : kTable) n += b ? 1 : 0;
  return n;
}
static_assert(kTable.size() == 1078 && count_valid() == 304, "the format defines exactly 304 group codes");

}  // namespace

namespace detail {
constinit const std::array<bool, 1078> kValidDxfCodes = kTable;
}  // namespace detail

}  // namespace draftkit::dxf
