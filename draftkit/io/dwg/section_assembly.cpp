// DwgReader::get_section_buffer: a named section's bytes from the AC15 locators, the AC18 pages
// or the AC1021 Reed-Solomon pages, decoding pages on the worker pool in page order.
#include "draftkit/io/dwg/section_assembly.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <variant>

#include <fmt/format.h>

#include "draftkit/io/dwg/decompressor_ac18.h"
#include "draftkit/io/dwg/dwg_reader.h"
#include "draftkit/io/dwg/file_header_ac21.h"
#include "draftkit/io/dwg/perf_log.h"
#include "draftkit/io/dwg/reed_solomon.h"
#include "draftkit/io/dwg/thread_pool.h"
#include "draftkit/types/byte_cursor.h"

namespace draftkit::dwg {

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kAc18PageMask = 0x4164536B;
constexpr std::size_t kAc18PageHeader = 0x20;

// The "[perf] dwg-section" line of one section fetch, timed from its start.
class PerfLine {
 public:
  void write(std::string_view name, std::string_view format, std::size_t bytes,
             std::optional<std::size_t> pages = std::nullopt) const {
    if (!log_.on()) return;
    const double ms = perf_millis(start_);
    if (pages) {
      log_.line("[perf] dwg-section name={} format={} time={:.1f}ms bytes={} pages={}", name,
                format, ms, bytes, *pages);
    } else {
      log_.line("[perf] dwg-section name={} format={} time={:.1f}ms bytes={}", name, format, ms,
                bytes);
    }
  }

 private:
  PerfLog log_;
  PerfClock::time_point start_ = PerfClock::now();
};

std::string exception_text(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    return ex.what();
  } catch (...) {
    return "unknown failure";
  }
}

const DwgSectionInfo* find_section(const DwgFileHeader& header, std::string_view name) {
  for (const auto& s : header.sections) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

// No allocation is sized straight from a file field: a section claims no more than its pages can
// hold and no more than kMaxSectionSize. A section without pages (real files have small ones, such
// as a 4-byte "AcDb:Template") may claim up to one page of zeros.
DxfError section_too_large(const DwgSectionInfo& s) {
  return DxfError::parse(fmt::format("Section '{}' data size {} exceeds the limit of {} bytes",
                                     s.name, s.data_size, kMaxSectionSize));
}

Result<void> check_section_size(const DwgSectionInfo& s) {
  if (s.data_size > kMaxSectionSize) return std::unexpected(section_too_large(s));
  const std::uint64_t per_page =
      s.max_page_size > 0 ? static_cast<std::uint64_t>(s.max_page_size) : 0;
  std::uint64_t capacity = 0;
  const std::uint64_t pages = std::max<std::uint64_t>(s.pages.size(), 1);
  if (__builtin_mul_overflow(per_page, pages, &capacity)) {
    capacity = UINT64_MAX;
  }
  if (s.data_size > capacity) {
    return std::unexpected(DxfError::parse(fmt::format(
        "Section '{}' data size {} exceeds what its {} pages of at most {} bytes can hold", s.name,
        s.data_size, s.pages.size(), s.max_page_size)));
  }
  return {};
}

// ---------------------------------------------------------------------------------------------
// AC15: one contiguous, uncompressed run of bytes per section.

Result<Bytes> ac15_section(DwgReader& reader, std::string_view name, const DwgFileHeader& header,
                           const PerfLine& perf) {
  auto it = header.section_locators.find(std::string(name));
  if (it == header.section_locators.end()) {
    return std::unexpected(
        DxfError::parse(fmt::format("Section '{}' not found in AC15 locator records", name)));
  }
  const SectionLocator& loc = it->second;
  if (loc.size < 1) {
    return std::unexpected(DxfError::parse(fmt::format("Section '{}' has zero size", name)));
  }
  // A negative offset would become a seek far past the file; it fails the section instead.
  if (loc.offset < 0) {
    return std::unexpected(
        DxfError::parse(fmt::format("Section '{}' has negative offset {}", name, loc.offset)));
  }
  reader.seek(static_cast<std::uint64_t>(loc.offset));
  auto bytes = reader.read_bytes(static_cast<std::uint64_t>(loc.size));
  if (!bytes) return std::unexpected(bytes.error());
  Bytes out(bytes->begin(), bytes->end());
  perf.write(name, "ac15", out.size());
  return out;
}

// ---------------------------------------------------------------------------------------------
// AC18: pages with masked headers, each placed at its own start offset.

struct Ac18Page {
  std::int32_t number = 0;
  std::uint64_t offset = 0;              // start in the section, below data_size
  std::span<const std::uint8_t> stored;  // the page's bytes inside the file buffer
  std::size_t expected = 0;              // bytes of the page the section can use
  Bytes decoded;
  std::string failure;  // set when decoding threw
};

// Whether the pages' target ranges are disjoint (a damaged file may place pages over each
// other; then they are laid down one after another in page order).
bool pages_apart(const std::vector<Ac18Page>& pages) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
  ranges.reserve(pages.size());
  for (const Ac18Page& p : pages) ranges.emplace_back(p.offset, p.offset + p.expected);
  std::sort(ranges.begin(), ranges.end());
  for (std::size_t i = 1; i < ranges.size(); ++i) {
    if (ranges[i].first < ranges[i - 1].second) return false;
  }
  return true;
}

// Expands pages whose target ranges are apart straight into their places in `result`, all of them
// in one run on the pool: the order in which they land cannot matter.
void expand_pages_in_place(const std::vector<Ac18Page>& pages, Bytes& result) {
  parallel_for_index(pages.size(), [&](std::size_t i) {
    const Ac18Page& p = pages[i];
    decompress_ac18_into(p.stored, std::span<std::uint8_t>(result.data() + p.offset, p.expected));
  });
}

Result<Bytes> ac18_section_body(DwgReader& reader, const DwgFileHeader& header,
                                const DwgSectionInfo& s) {
  if (auto ok = check_section_size(s); !ok) return std::unexpected(ok.error());
  if (!s.pages.empty() && s.max_page_size < 0) {
    return std::unexpected(DxfError::parse(
        fmt::format("Section '{}' has a negative maximum page size {}", s.name, s.max_page_size)));
  }
  const std::uint64_t data_size = s.data_size;
  Bytes result(static_cast<std::size_t>(data_size), 0);
  const bool compressed = s.encoding == 2;
  const std::size_t batch = page_batch_size();
  const std::uint64_t max_page =
      static_cast<std::uint64_t>(std::max<std::int64_t>(s.max_page_size, 0));

  // Every page is located and checked first, on this thread and in page order; that holds no
  // decoded bytes, only where each page's stored bytes lie in the file.
  std::vector<Ac18Page> located;
  located.reserve(s.pages.size());
  for (const DwgPageCrcInfo& info : s.pages) {
    const auto number = static_cast<std::int32_t>(static_cast<std::uint32_t>(info.page_id));
    auto rec = header.page_map.find(number);
    if (rec == header.page_map.end()) {
      return std::unexpected(DxfError::parse(fmt::format(
          "AC18 page {} not found in page records for section '{}'", number, s.name)));
    }
    const std::uint64_t address = rec->second.address;
    reader.seek(address);
    auto head = reader.read_bytes(kAc18PageHeader);
    if (!head) return std::unexpected(head.error());
    const std::uint32_t mask = kAc18PageMask ^ static_cast<std::uint32_t>(address);
    ByteCursor fields(*head, 0x08);
    const auto page_data = static_cast<std::int32_t>(fields.u32() ^ mask);
    if (page_data < 1 || page_data > kMaxAc18PageData) {
      reader.notify(NotificationType::Warning,
                    fmt::format("AC18: Invalid compressed size {} for page {} in section '{}'",
                                page_data, number, s.name));
      continue;
    }
    auto body = reader.read_bytes(static_cast<std::uint64_t>(page_data));
    if (!body) return std::unexpected(body.error());
    const std::uint64_t mask64 = (static_cast<std::uint64_t>(mask) << 32) | mask;
    fields.seek(0x10);
    const std::uint64_t offset = fields.u64() ^ mask64;
    if (offset >= data_size) continue;  // contributes nothing
    Ac18Page page;
    page.number = number;
    page.offset = offset;
    page.stored = *body;
    // Only the bytes up to the section's end are used; the decompressor's output is a prefix
    // of the full page whatever its limit, so nothing beyond them is produced.
    page.expected = static_cast<std::size_t>(std::min(max_page, data_size - offset));
    located.push_back(std::move(page));
  }

  if (compressed && pages_apart(located)) {
    // No two pages write the same bytes: all of them at once.
    expand_pages_in_place(located, result);
    return result;
  }

  // Pages written over each other (or stored plainly) are laid down one after another in page
  // order, decoded a batch at a time so that the decoded copies held stay bounded.
  std::size_t next = 0;
  std::vector<Ac18Page> pages;
  while (next < located.size()) {
    pages.clear();
    std::uint64_t held = 0;
    while (next < located.size() && pages.size() < batch &&
           (pages.empty() || held < kMaxBatchBytes)) {
      held += compressed ? located[next].expected : 0;
      pages.push_back(std::move(located[next++]));
    }

    if (compressed && pages_apart(pages)) {
      // No two pages of the batch write the same bytes.
      expand_pages_in_place(pages, result);
      continue;
    }
    if (compressed) {
      parallel_for_index(pages.size(), [&](std::size_t i) {
        Ac18Page& p = pages[i];
        try {
          p.decoded = decompress_ac18(p.stored, p.expected);
        } catch (...) {
          p.failure = exception_text(std::current_exception());
        }
      });
    }

    for (const Ac18Page& p : pages) {
      if (!p.failure.empty()) {
        return std::unexpected(DxfError::decompression(fmt::format(
            "AC18 page {} of section '{}' could not be decoded: {}", p.number, s.name, p.failure)));
      }
      const std::span<const std::uint8_t> bytes =
          compressed ? std::span<const std::uint8_t>(p.decoded) : p.stored;
      const std::size_t n =
          static_cast<std::size_t>(std::min<std::uint64_t>(data_size - p.offset, bytes.size()));
      if (n > 0) std::memcpy(result.data() + p.offset, bytes.data(), n);
    }
  }
  return result;
}

Result<Bytes> ac18_section(DwgReader& reader, std::string_view name, const DwgFileHeader& header,
                           const PerfLine& perf) {
  const DwgSectionInfo* s = find_section(header, name);
  Result<Bytes> out = s == nullptr ? std::unexpected(DxfError::parse(
                                         fmt::format("Section '{}' not found in AC18 file", name)))
                                   : ac18_section_body(reader, header, *s);
  perf.write(name, "ac18", out ? out->size() : 0);
  return out;
}

// ---------------------------------------------------------------------------------------------
// AC1021: Reed-Solomon coded pages appended one after another.

struct Encoded {
  Bytes coded;
  std::uint64_t n = 0;
  std::uint64_t blocks = 0;
  std::uint64_t compressed = 0;
  std::uint64_t decompressed = 0;
};
struct Failed {
  std::string message;
};

struct PreparedPage {
  std::int64_t page_id = 0;
  std::uint64_t decompressed_size = 0;
  std::uint64_t limit = 0;  // bytes the section still misses when this page is appended
  std::variant<Bytes, Encoded, Failed> state;
};

Result<Bytes> ac21_section(DwgReader& reader, std::string_view name, const DwgFileHeader& header,
                           const PerfLine& perf) {
  const DwgSectionInfo* found = find_section(header, name);
  if (found == nullptr) {
    return std::unexpected(DxfError::parse(fmt::format("Section '{}' not found in file", name)));
  }
  const DwgSectionInfo& s = *found;
  // AC1021 pages may decompress to more than the section's max size, so only the ceiling applies;
  // every page appends at most the bytes still missing, so the result never exceeds data_size.
  if (s.data_size > kMaxSectionSize) return std::unexpected(section_too_large(s));
  const std::uint64_t data_size = s.data_size;
  // The pages append at most their declared sizes, so that sum bounds the result as well.
  std::uint64_t declared = 0;
  for (const auto& p : s.pages) {
    if (__builtin_add_overflow(declared, p.decompressed_size, &declared)) declared = UINT64_MAX;
  }
  Bytes result;
  result.reserve(static_cast<std::size_t>(std::min(data_size, declared)));
  std::size_t skipped = 0;
  std::uint64_t planned = 0;  // bytes the pages prepared so far will append
  const std::size_t batch = page_batch_size();
  const bool failsafe = reader.failsafe;

  std::size_t next = 0;
  std::vector<PreparedPage> pages;
  while (next < s.pages.size()) {
    pages.clear();
    std::uint64_t held = 0;
    while (next < s.pages.size() && pages.size() < batch &&
           (pages.empty() || held < kMaxBatchBytes)) {
      const DwgPageCrcInfo& info = s.pages[next++];
      PreparedPage page;
      page.page_id = info.page_id;
      page.decompressed_size = info.decompressed_size;
      page.limit = data_size - planned;
      // A failed page leaves at most the bytes still missing from the section.
      std::uint64_t appends = std::min(info.decompressed_size, page.limit);

      auto fail = [&](DxfError error) -> std::optional<DxfError> {
        if (!failsafe) return error;
        page.state = Failed{error.message()};
        return std::nullopt;
      };

      const auto number = static_cast<std::int32_t>(static_cast<std::uint32_t>(info.page_id));
      auto rec = header.page_map.find(number);
      if (rec == header.page_map.end()) {
        if (!failsafe) {
          return std::unexpected(
              DxfError::parse(fmt::format("Page {} not found in page map", info.page_id)));
        }
        page.state = Failed{fmt::format("page {} not found in page map", info.page_id)};
      } else {
        std::uint64_t at = 0;
        if (__builtin_add_overflow(rec->second.address, kAc21PageBase, &at)) at = UINT64_MAX;
        if (s.encoding == 1) {
          reader.seek(at);
          auto bytes = reader.read_bytes(info.decompressed_size);
          if (!bytes) {
            if (auto e = fail(bytes.error())) return std::unexpected(*e);
          } else {
            page.state =
                Bytes(bytes->begin(), bytes->begin() + static_cast<std::ptrdiff_t>(appends));
          }
        } else {
          auto layout = ac21_page_layout(info.compressed_size, 1, kDataBlockData);
          if (!layout) {
            if (auto e = fail(layout.error())) return std::unexpected(*e);
          } else if (info.compressed_size > reader.size()) {
            // Compressed bytes that the file cannot hold would only size a zero-filled buffer.
            if (auto e = fail(DxfError::parse(
                    fmt::format("page {} compressed size {} exceeds the file size {}", info.page_id,
                                info.compressed_size, reader.size())))) {
              return std::unexpected(*e);
            }
          } else {
            Encoded enc;
            enc.coded = reader.read_zero_padded(at, layout->coded_size);
            enc.n = layout->buffer_size;
            enc.blocks = layout->block_count;
            enc.compressed = info.compressed_size;
            enc.decompressed = info.decompressed_size;
            if (enc.compressed == enc.decompressed) {
              appends = std::min({enc.compressed, enc.n, page.limit});
            }
            held += enc.coded.size() + enc.n + appends;
            page.state = std::move(enc);
          }
        }
      }
      planned += appends;
      pages.push_back(std::move(page));
    }

    parallel_for_index(pages.size(), [&](std::size_t i) {
      PreparedPage& p = pages[i];
      auto* enc = std::get_if<Encoded>(&p.state);
      if (enc == nullptr) return;
      try {
        Bytes out = decode_ac21_page(enc->coded, enc->n, enc->blocks, kDataBlockData,
                                     enc->compressed, enc->decompressed, p.limit);
        p.state = std::move(out);
      } catch (...) {
        p.state = Failed{exception_text(std::current_exception())};
      }
    });

    for (PreparedPage& p : pages) {
      if (auto* bytes = std::get_if<Bytes>(&p.state)) {
        result.insert(result.end(), bytes->begin(), bytes->end());
        continue;
      }
      const auto& failed = std::get<Failed>(p.state);
      if (!failsafe) return std::unexpected(DxfError::decompression(failed.message));
      ++skipped;
      reader.notify(NotificationType::Error,
                    fmt::format("Failsafe: skipped corrupt page {} in section '{}': {}", p.page_id,
                                s.name, failed.message));
      const std::uint64_t missing = data_size - std::min<std::uint64_t>(data_size, result.size());
      result.insert(result.end(), static_cast<std::size_t>(std::min(p.decompressed_size, missing)),
                    std::uint8_t{0});
    }
  }
  if (result.size() > data_size) result.resize(static_cast<std::size_t>(data_size));
  if (skipped > 0) {
    reader.notify(NotificationType::Warning,
                  fmt::format("Failsafe: {} of {} pages skipped in section '{}'", skipped,
                              s.pages.size(), s.name));
  }
  perf.write(name, "ac21", result.size(), s.pages.size());
  return result;
}

}  // namespace

std::size_t page_batch_size() {
  return 2 * std::max<std::size_t>(1, pool_thread_count());
}

Result<std::vector<std::uint8_t>> DwgReader::get_section_buffer(std::string_view name,
                                                                const DwgFileHeader& header) {
  const PerfLine perf;
  if (!header.section_locators.empty()) return ac15_section(*this, name, header, perf);
  if (header.ac18_paged) return ac18_section(*this, name, header, perf);
  return ac21_section(*this, name, header, perf);
}

}  // namespace draftkit::dwg
