#include "draftkit/tables/unicode_case.h"

#include <unicode/ucasemap.h>
#include <unicode/utypes.h>

#include <cstdint>
#include <limits>
#include <memory>

namespace draftkit {
namespace {

struct CaseMapCloser {
  void operator()(UCaseMap* map) const noexcept { ucasemap_close(map); }
};
using CaseMapPtr = std::unique_ptr<UCaseMap, CaseMapCloser>;

// One mapper per thread: ICU case maps are not meant to be shared between threads.
UCaseMap* thread_case_map() {
  thread_local CaseMapPtr map = [] {
    UErrorCode status = U_ZERO_ERROR;
    CaseMapPtr opened(ucasemap_open("", 0, &status));  // root locale: no Turkish-i surprises
    if (U_FAILURE(status)) opened.reset();
    return opened;
  }();
  return map.get();
}

bool is_ascii(std::string_view text) noexcept {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

std::string unicode_upper(std::string_view text) {
  // Table names are nearly always ASCII; skip ICU for them (same result as full mapping).
  if (is_ascii(text)) return to_ascii_upper(text);

  UCaseMap* map = thread_case_map();
  if (map == nullptr ||
      text.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max() / 4)) {
    return to_ascii_upper(text);
  }
  const auto length = static_cast<int32_t>(text.size());
  // Upper-casing can grow text (ß -> SS, ΐ -> three code points); start with some room and
  // retry once with the exact size ICU asks for.
  std::string out(text.size() + 16, '\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t needed = ucasemap_utf8ToUpper(map, out.data(), static_cast<int32_t>(out.size()),
                                        text.data(), length, &status);
  if (status == U_BUFFER_OVERFLOW_ERROR && needed > 0) {
    out.assign(static_cast<std::size_t>(needed), '\0');
    status = U_ZERO_ERROR;
    needed = ucasemap_utf8ToUpper(map, out.data(), needed, text.data(), length, &status);
  }
  if (U_FAILURE(status) || needed < 0) return to_ascii_upper(text);
  out.resize(static_cast<std::size_t>(needed));
  return out;
}

}  // namespace draftkit
