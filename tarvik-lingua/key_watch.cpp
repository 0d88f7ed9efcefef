#include "tarvik-lingua/key_watch.h"

namespace lingua {

std::optional<std::uint64_t> modifier_flag(const std::string& name) {
  if (name == "control") return kControlFlag;
  if (name == "option") return kOptionFlag;
  if (name == "shift") return kShiftFlag;
  if (name == "command") return kCommandFlag;
  return std::nullopt;
}

void KeyWatch::apply_watch(const std::vector<std::string>& mods, std::optional<std::uint16_t> key) {
  std::uint64_t bits = 0;
  for (const std::string& name : mods) {
    if (std::optional<std::uint64_t> flag = modifier_flag(name)) bits |= *flag;
  }
  want_ = bits;
  want_key_ = key;
  held_since_.reset();
  // `down_` stays: a pending "down" still gets its "up" once the new combination is not held.
}

bool KeyWatch::other_key_down() {
  for (std::uint16_t code = 0; code <= 127; ++code) {
    if (code >= kFirstModifierKeyCode && code <= kLastModifierKeyCode) continue;
    if (want_key_ && *want_key_ == code) continue;
    if (keyboard_.key_down(code)) return true;
  }
  return false;
}

void KeyWatch::tick() {
  const std::uint64_t flags = keyboard_.modifier_flags();
  // Tested in this order so that the key scan runs only when the modifiers already match.
  bool active = want_ != 0 && (flags & kAllMods) == want_;
  if (active && want_key_ && !keyboard_.key_down(*want_key_)) active = false;
  if (active && other_key_down()) active = false;

  if (!active) {
    held_since_.reset();
    if (down_) {
      down_ = false;
      out_.send({{"type", "up"}});
    }
    return;
  }
  const TimePoint now = clock_.now();
  if (!held_since_) held_since_ = now;
  if (!down_ && now - *held_since_ >= kHold) {
    down_ = true;
    out_.send({{"type", "down"}, {"bundle", frontmost_.bundle_identifier().value_or("")}});
  }
}

}  // namespace lingua
