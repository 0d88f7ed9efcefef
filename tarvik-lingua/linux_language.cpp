/*
 * Guesses a text's language with CLD2, falling back on the script of the first letter it can
 * recognise. best_hypothesis asks CLD2 for its top language and turns the share of the text it
 * covers into a probability. When CLD2 names no language, language_of_first_letter walks the text
 * code point by code point through next_code_point. It maps the first code point found in kScripts
 * to that range's language, which best_hypothesis returns with a fixed weak probability.
 */
#include "tarvik-lingua/linux_language.h"

#include <algorithm>
#include <climits>
#include <cstdio>  // CLD2's header uses FILE without including it

#include <cld2/public/compact_lang_det.h>

namespace lingua {
namespace {

// Decodes one UTF-8 sequence at `i`; invalid bytes yield U+FFFD and advance by one.
char32_t next_code_point(std::string_view s, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b0 = byte(i);
  // The lead byte sets the length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3, 11110xxx is 4;
  // continuation bytes and 0xF8 and above give 0, which counts as invalid.
  std::size_t len = b0 < 0x80 ? 1 : (b0 >> 5) == 6 ? 2 : (b0 >> 4) == 14 ? 3 : (b0 >> 3) == 30 ? 4 : 0;
  if (len == 0 || i + len > s.size()) {
    ++i;
    return 0xFFFD;
  }
  char32_t cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
  for (std::size_t k = 1; k < len; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    // Each continuation byte adds six bits, so C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  i += len;
  return cp;
}

struct ScriptRange {
  char32_t first, last;
  const char* language;
};

// Letters of the main scripts and the language each most often writes.
constexpr ScriptRange kScripts[] = {
    {U'A', U'Z', "en"},        {U'a', U'z', "en"},        {0x00C0, 0x024F, "en"},
    {0x0370, 0x03FF, "el"},    {0x0400, 0x04FF, "ru"},    {0x0530, 0x058F, "hy"},
    {0x0590, 0x05FF, "he"},    {0x0600, 0x06FF, "ar"},    {0x0900, 0x097F, "hi"},
    {0x0980, 0x09FF, "bn"},    {0x0E00, 0x0E7F, "th"},    {0x10A0, 0x10FF, "ka"},
    {0x1100, 0x11FF, "ko"},    {0x3040, 0x30FF, "ja"},    {0x3400, 0x4DBF, "zh"},
    {0x4E00, 0x9FFF, "zh"},    {0xAC00, 0xD7AF, "ko"},
};

}  // namespace

std::optional<std::string> language_of_first_letter(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const char32_t cp = next_code_point(text, i);
    // The first code point inside any range decides, even after digits or punctuation that match
    // none.
    for (const ScriptRange& r : kScripts) {
      // Latin-1 punctuation and symbols below U+00C0 are not letters; the table starts past them.
      if (cp >= r.first && cp <= r.last && cp != 0x00D7 && cp != 0x00F7) return r.language;
    }
  }
  return std::nullopt;
}

std::optional<LanguageHypothesis> Cld2LanguageGuesser::best_hypothesis(std::string_view text) {
  if (text.empty()) return std::nullopt;
  // CLD2 takes an int length, so very long text is cut to INT_MAX / 2 bytes.
  const int length = static_cast<int>(std::min<std::size_t>(text.size(), INT_MAX / 2));
  CLD2::Language languages[3];
  int percents[3] = {0, 0, 0};
  double scores[3] = {0, 0, 0};
  int text_bytes = 0;
  bool reliable = false;
  int valid_prefix = 0;
  CLD2::ExtDetectLanguageSummaryCheckUTF8(text.data(), length, true, nullptr, 0, languages, percents,
                                          scores, nullptr, &text_bytes, &reliable, &valid_prefix);
  const CLD2::Language best = languages[0];
  if (best != CLD2::UNKNOWN_LANGUAGE && best != CLD2::TG_UNKNOWN_LANGUAGE && percents[0] > 0) {
    double probability = std::clamp(percents[0] / 100.0, 0.0, 1.0);
    // An unreliable guess is halved, so 80 percent becomes 0.4.
    if (!reliable) probability /= 2;
    return LanguageHypothesis{CLD2::LanguageCode(best), probability};
  }
  // Reached when CLD2 names no language or covers none of the text.
  if (std::optional<std::string> guess = language_of_first_letter(text)) {
    return LanguageHypothesis{*guess, 0.1};
  }
  return std::nullopt;
}

}  // namespace lingua
