// Language guessing with CLD2.
#pragma once

#include "tarvik-lingua/platform.h"

namespace lingua {

// CLD2's best language, its probability the share of the text it covers (halved when CLD2 itself
// calls the guess unreliable). Text too short for CLD2 but holding letters gets a weak guess
// (probability 0.1) from the script of its first letter, the way a recogniser still names the most
// likely language of a single word.
class Cld2LanguageGuesser final : public LanguageGuesser {
 public:
  std::optional<LanguageHypothesis> best_hypothesis(std::string_view text) override;
};

// The language a script most likely stands for, from the first letter of `text`; nullopt when the
// text holds no letter we know.
std::optional<std::string> language_of_first_letter(std::string_view text);

}  // namespace lingua
