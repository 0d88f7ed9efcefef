// The DWG reader value: the whole file in memory with a read position, the messages of the read
// and its settings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "draftkit/error/dxf_error.h"
#include "draftkit/io/dwg/dwg_file_header.h"
#include "draftkit/notification/notification.h"

namespace draftkit {
struct ReadOutcome;  // draftkit/document/read_outcome.h
}  // namespace draftkit

namespace draftkit::dwg {

// Progress in thousandths (0 to 1000). Shared, and callable from any thread.
using ProgressCallback = std::shared_ptr<const std::function<void(std::uint16_t)>>;

// The I/O error of every read that runs past the end of the file.
DxfError unexpected_end();

class DwgReader {
 public:
  explicit DwgReader(std::vector<std::uint8_t> bytes, ProgressCallback progress_callback = {},
                     bool failsafe_mode = false);

  std::vector<std::uint8_t> data;
  // Read position; may lie past the end after a seek, in which case the next read fails.
  std::uint64_t cursor = 0;
  NotificationCollection notifications;
  std::optional<std::string> source_text;
  ProgressCallback progress;
  bool failsafe = false;

  std::uint64_t size() const noexcept { return data.size(); }
  void seek(std::uint64_t position) noexcept { cursor = position; }

  // The next n bytes, advancing the cursor; fewer left moves the cursor to the end and fails
  // with "IO error: failed to fill whole buffer".
  Result<std::span<const std::uint8_t>> read_bytes(std::uint64_t n);
  Result<void> skip(std::uint64_t n);

  // n bytes at `offset`, bytes past the end of the file read as zeros; the cursor moves past the
  // bytes that exist. The caller bounds n.
  std::vector<std::uint8_t> read_zero_padded(std::uint64_t offset, std::uint64_t n);

  void notify(NotificationType kind, std::string message) {
    notifications.notify(kind, std::move(message));
  }

  // Reads the whole drawing. Call once per reader; include "draftkit/document/read_outcome.h" to
  // use the result. Defined by the read driver (draftkit/io/dwg/driver, library
  // draftkit_io_dwg_driver), which sits above the builder and the R12 reader: link it to call this.
  Result<ReadOutcome> read();

  // The named section's bytes, contiguous and decompressed, from whichever layout the header
  // describes (AC1012-AC1015 locators, AC18 pages, AC1021 Reed-Solomon pages).
  Result<std::vector<std::uint8_t>> get_section_buffer(std::string_view name,
                                                       const DwgFileHeader& header);
};

}  // namespace draftkit::dwg
