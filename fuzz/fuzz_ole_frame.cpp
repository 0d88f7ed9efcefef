// OLE frame data: any bytes decode (frame header, compound file, streams, VBA projects, property
// sets), and what the result keeps must put the input back together byte for byte.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "draftkit/compound_file/structured_storage.h"

namespace {

using draftkit::BinaryRecord;

void require(bool ok) {
  if (!ok) std::abort();
}

// The eight bytes of a coordinate as it was stored.
bool same_bits(std::span<const std::uint8_t> input, std::size_t at, double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  for (int i = 0; i < 8; ++i) {
    if (input[at + i] != static_cast<std::uint8_t>(bits >> (8 * i))) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  const draftkit::Ole2FrameData decoded = draftkit::decode_ole2frame_data(input);

  // The bytes before the compound file: the frame header and what follows it, or raw records.
  std::size_t prefix = 0;
  if (const auto& header = decoded.header) {
    require(size >= 98 && decoded.payload.leading.empty());
    require(header->header_word == (input[0] | (input[1] << 8)));
    for (int axis = 0; axis < 3; ++axis) {
      const double upper[] = {header->upper_left.x, header->upper_left.y, header->upper_left.z};
      const double lower[] = {header->lower_right.x, header->lower_right.y, header->lower_right.z};
      require(same_bits(input, 2 + 8 * axis, upper[axis]) &&
              same_bits(input, 50 + 8 * axis, lower[axis]));
    }
    const std::vector<std::uint8_t> rest = BinaryRecord::join(header->trailing);
    require(98 + rest.size() <= size && std::equal(rest.begin(), rest.end(), input.begin() + 98));
    prefix = 98 + rest.size();
  } else {
    const std::vector<std::uint8_t> leading = BinaryRecord::join(decoded.payload.leading);
    require(leading.size() <= size && std::equal(leading.begin(), leading.end(), input.begin()));
    prefix = leading.size();
  }

  // The bytes after it, and the compound file itself in between.
  const std::vector<std::uint8_t> trailing = BinaryRecord::join(decoded.payload.trailing);
  require(prefix + trailing.size() <= size &&
          std::equal(trailing.rbegin(), trailing.rend(), input.rbegin()));
  if (decoded.payload.root) {
    static constexpr std::uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    require(size - prefix - trailing.size() >= 512 &&
            std::equal(std::begin(kSignature), std::end(kSignature), input.begin() + prefix));
  } else {
    require(prefix == size && trailing.empty() && decoded.payload.directory.empty());
  }
  return 0;
}
