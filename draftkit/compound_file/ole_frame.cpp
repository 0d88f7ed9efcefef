/*
 * Reads the frame header that an OLE2FRAME's binary data may carry before its compound file.
 * StructuredStoragePayload::decode first splits the input, and only the leading bytes it reports
 * are examined here. When those bytes begin with a header word and four finite corners that form
 * an axis-aligned rectangle, the header takes the first 98 bytes and keeps the rest as its own
 * trailing records. The payload's leading records are then emptied, so no byte is kept twice.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "draftkit/compound_file/structured_storage.h"
#include "draftkit/types/byte_cursor.h"

namespace draftkit {
namespace {

// One 16-bit word, then four corners of three doubles each: 2 + 4 × 24 = 98.
constexpr std::size_t kFrameHeaderSize = 98;

Vector3 corner(ByteCursor& c) {
  const double x = c.f64();
  const double y = c.f64();
  const double z = c.f64();
  return {x, y, z};
}

bool usable(const Vector3& v) {
  for (const double c : {v.x, v.y, v.z}) {
    // NaN, infinities and magnitudes of 1e15 or more reject the whole header.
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
  // Too few leading bytes to hold a header: the payload is returned as decoded, with no header.
  if (prefix.size() < kFrameHeaderSize) return data;

  // A header word, then the four corners of the frame, clockwise from the upper left: an
  // axis-aligned rectangle.
  ByteCursor cursor(prefix);
  const std::uint16_t header_word = cursor.u16();
  const Vector3 c1 = corner(cursor);
  const Vector3 c2 = corner(cursor);
  const Vector3 c3 = corner(cursor);
  const Vector3 c4 = corner(cursor);
  if (!usable(c1) || !usable(c2) || !usable(c3) || !usable(c4)) return data;
  if (!same(c1.y, c2.y) || !same(c3.y, c4.y) || !same(c1.x, c4.x) || !same(c2.x, c3.x)) {
    return data;
  }
  Ole2FrameHeader header;
  header.header_word = header_word;
  header.upper_left = c1;
  // Only the two opposite corners are kept; the rectangle check above ties the other two to them.
  header.lower_right = c3;
  header.trailing = BinaryRecord::split(
      std::span<const std::uint8_t>(prefix).subspan(kFrameHeaderSize), kBinaryRecordSize);
  data.payload.leading.clear();
  data.header = std::move(header);
  return data;
}

}  // namespace draftkit
