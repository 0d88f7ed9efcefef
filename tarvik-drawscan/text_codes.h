// Plain text from the drawing format's control codes: the "%%" codes of single-line texts and
// the inline formatting of multi-line texts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace drawscan {

std::string decode_percent_codes(std::string_view text);

// One entry per line (never empty); each line already passed through decode_percent_codes.
std::vector<std::string> mtext_plain_lines(std::string_view contents);

// True when the text holds something besides Unicode white space.
bool has_visible_text(std::string_view text);

}  // namespace drawscan
