// The process-wide work-stealing pool that decodes DWG section pages and records.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

namespace draftkit::dwg {

// Environment variable that sets the pool's size; otherwise the logical processors are used.
inline constexpr std::string_view kThreadsVariable = "DRAFTKIT_THREADS";

// The pool size a setting asks for: a decimal count from 1 to 4096, else none (absent, empty,
// zero, signed, non-numeric or absurdly large values fall back to the logical processors).
std::optional<std::size_t> parse_thread_setting(const char* value);

// Number of threads of the pool the calling thread runs in; the process-wide pool's size when it
// runs in none. At least 1.
std::size_t pool_thread_count();

// Starts the process-wide pool in the background (the library's set-up and its workers), so
// that the first parallel run does not wait for it. Later calls do nothing.
void start_pool();

// Returns once the set-up start_pool began has ended (at once when it has, or never began). A read
// that started the pool calls it before returning, so that no thread of the library is still
// setting the pool up when the process exits: a quick read followed by exit could otherwise tear
// the task library down under that thread and hang the exit.
void wait_for_pool();

// Runs body(0) ... body(count - 1) on the pool the calling thread belongs to (the process-wide one
// when it belongs to none) and returns when all have run. Tasks must not share mutable state.
// A task that throws would cancel its siblings, so every exception is caught here; the result is
// false when any task threw (its work is then incomplete and the caller treats it as failed).
bool parallel_for_index(std::size_t count, const std::function<void(std::size_t)>& body);

// While one is alive on a thread, parallel_for_index called on that thread runs every task there,
// in index order, without waking the pool: work of a few milliseconds costs less than the pool's
// threads take to wake up (and to fault in their first pages), so a small read keeps to its thread.
class SerialScope {
 public:
  SerialScope() noexcept;
  ~SerialScope();
  SerialScope(const SerialScope&) = delete;
  SerialScope& operator=(const SerialScope&) = delete;
};

// Runs `body` on the calling thread inside a pool of `threads` threads of its own, so that the
// parallel runs it starts share out over that many; 0 runs it in the process-wide pool. A pool
// as large as the machine's logical processors is taken to be the process-wide one.
void run_with_threads(std::size_t threads, const std::function<void()>& body);

}  // namespace draftkit::dwg
