/*
 * Sorts a block record by name, ignoring ASCII case: model space needs the whole name to match,
 * while paper space only needs the prefix, so "*Paper_Space3" counts too.
 */
#include "draftkit/tables/block_record.h"

#include <string_view>

#include "draftkit/tables/unicode_case.h"

namespace draftkit {
namespace {
constexpr std::string_view kModelSpace = "*Model_Space";
constexpr std::string_view kPaperSpace = "*Paper_Space";
}  // namespace

bool BlockRecord::is_model_space() const noexcept {
  return ascii_iequals(name, kModelSpace);
}

bool BlockRecord::is_paper_space() const noexcept {
  return name.size() >= kPaperSpace.size() &&
         ascii_iequals(std::string_view(name).substr(0, kPaperSpace.size()), kPaperSpace);
}

}  // namespace draftkit
