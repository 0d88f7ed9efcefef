// Watches one global key combination by polling the keyboard 30 times a second on the main thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tarvik-lingua/platform.h"
#include "tarvik-lingua/reply.h"

namespace lingua {

inline constexpr std::uint64_t kControlFlag = 0x40000;
inline constexpr std::uint64_t kOptionFlag = 0x80000;
inline constexpr std::uint64_t kShiftFlag = 0x20000;
inline constexpr std::uint64_t kCommandFlag = 0x100000;
// The four modifier flags together; bits outside this mask are ignored when matching.
inline constexpr std::uint64_t kAllMods = 0x1E0000;
inline constexpr std::uint16_t kFirstModifierKeyCode = 54;  // 54-63: the modifier keys
inline constexpr std::uint16_t kLastModifierKeyCode = 63;
// How long the combination must stay matched before a "down" is sent.
inline constexpr Duration kHold = std::chrono::milliseconds(250);
// A thirtieth of a second, about 33.3 ms.
inline constexpr Duration kTickInterval = std::chrono::nanoseconds(1'000'000'000 / 30);

// The modifier bits of a name ("control", "option", "shift", "command"); exact, case-sensitive.
std::optional<std::uint64_t> modifier_flag(const std::string& name);

// Holds references to its collaborators without owning them, so they must outlive the watch.
class KeyWatch {
 public:
  KeyWatch(KeyboardState& keyboard, FrontmostApplication& frontmost, Clock& clock,
           ReplyChannel& out)
      : keyboard_(keyboard), frontmost_(frontmost), clock_(clock), out_(out) {}

  void apply_watch(const std::vector<std::string>& mods, std::optional<std::uint16_t> key);
  void tick();

  std::uint64_t want() const { return want_; }
  std::optional<std::uint16_t> want_key() const { return want_key_; }
  bool is_down() const { return down_; }
  bool is_holding() const { return held_since_.has_value(); }

 private:
  bool other_key_down();

  KeyboardState& keyboard_;
  FrontmostApplication& frontmost_;
  Clock& clock_;
  ReplyChannel& out_;
  // Control with option and no key is watched until apply_watch changes it.
  std::uint64_t want_ = kControlFlag | kOptionFlag;
  std::optional<std::uint16_t> want_key_;
  // When the current unbroken match began; reset whenever the match breaks.
  std::optional<TimePoint> held_since_;
  // Set once "down" is sent and cleared when its "up" goes out.
  bool down_ = false;
};

}  // namespace lingua
