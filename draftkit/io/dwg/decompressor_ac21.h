// Decompressor of the LZ77 variant used by AC1021 drawings, whose literal runs are stored shuffled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace draftkit::dwg {

// Decodes `length` compressed bytes of `source` from `start` into `dest`, which the caller has
// filled with zeros; bytes no instruction writes stay zero. Never reads outside `source` nor writes
// outside `dest`: an instruction whose operands or literals lie past the end of `source` ends
// decoding, a literal run is cut at the end of `dest` (and ends decoding), and back-references
// write only the bytes that fall inside `dest`. Decoding into a shorter destination therefore
// yields a prefix of the longer result.
void decompress_ac21(std::span<const std::uint8_t> source, std::uint32_t start,
                     std::uint32_t length, std::span<std::uint8_t> dest);

// Writes `n` (1 to 31) literal bytes from `src` to `dst` in the fixed shuffled order for `n`.
void copy_literal_bytes(const std::uint8_t* src, std::uint8_t* dst, std::size_t n);

}  // namespace draftkit::dwg
