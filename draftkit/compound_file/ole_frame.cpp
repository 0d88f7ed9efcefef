#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "draftkit/compound_file/little_endian.h"
#include "draftkit/compound_file/structured_storage.h"

namespace draftkit {
namespace {

constexpr std::size_t kFrameHeaderSize = 98;

Vector3 corner_at(std::span<const std::uint8_t> bytes, std::size_t at) {
  return {std::bit_cast<double>(compound::u64_at(bytes, at)),
          std::bit_cast<double>(compound::u64_at(bytes, at + 8)),
          std::bit_cast<double>(compound::u64_at(bytes, at + 16))};
}

bool usable(const Vector3& v) {
  for (const double c : {v.x, v.y, v.z}) {
    if (!std::isfinite(c) || std::abs(c) >= 1e15) return false;
  }
  return true;
}

// Equal up to a millionth of their size, or of 1 near zero.
bool same(double a, double b) {
  return std::abs(a - b) <= (std::max(std::abs(a), std::abs(b)) + 1.0) * 1e-6;
}

}  // namespace

Ole2FrameData decode_ole2frame_data(std::span<const std::uint8_t> bytes) {
  Ole2FrameData data;
  data.payload = StructuredStoragePayload::decode(bytes);
  const std::vector<std::uint8_t> prefix = BinaryRecord::join(data.payload.leading);
  if (prefix.size() < kFrameHeaderSize) return data;

  // The four corners of the frame, clockwise from the upper left: an axis-aligned rectangle.
  const Vector3 c1 = corner_at(prefix, 2);
  const Vector3 c2 = corner_at(prefix, 26);
  const Vector3 c3 = corner_at(prefix, 50);
  const Vector3 c4 = corner_at(prefix, 74);
  if (!usable(c1) || !usable(c2) || !usable(c3) || !usable(c4)) return data;
  if (!same(c1.y, c2.y) || !same(c3.y, c4.y) || !same(c1.x, c4.x) || !same(c2.x, c3.x)) {
    return data;
  }
  Ole2FrameHeader header;
  header.header_word = compound::u16_at(prefix, 0);
  header.upper_left = c1;
  header.lower_right = c3;
  header.trailing = BinaryRecord::split(
      std::span<const std::uint8_t>(prefix).subspan(kFrameHeaderSize), kBinaryRecordSize);
  data.payload.leading.clear();
  data.header = std::move(header);
  return data;
}

}  // namespace draftkit
