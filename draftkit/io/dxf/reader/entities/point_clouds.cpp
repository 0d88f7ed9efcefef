// Point clouds: POINTCLOUD and the extended POINTCLOUDEX with its crop elements.
#include <array>
#include <utility>

#include "draftkit/io/dxf/reader/entities/extended.h"

namespace draftkit::dxf {
namespace {

// Frame vectors by rows into a 3 x 3 array.
void finish_cloud_axis_row(const CodedPoint& row, std::array<double, 9>& rows, std::size_t index) {
  // The row starts from the three values already in the array, and whatever `row.finish` produces
  // is written back to them. Row 1, for example, uses entries 3, 4 and 5.
  Vector3 value{rows[index * 3], rows[index * 3 + 1], rows[index * 3 + 2]};
  row.finish(value);
  rows[index * 3] = value.x;
  rows[index * 3 + 1] = value.y;
  rows[index * 3 + 2] = value.z;
}

// The state of the crop elements of a POINTCLOUDEX while its pairs are read.
class CloudCropReader {
 public:
  explicit CloudCropReader(PointCloudExPayload& payload) : payload_(payload) {}

  // True from a 280 until the element is closed by its count, by its last vertex, by the next 280
  // or at the end of the record.
  bool is_open() const noexcept { return open_; }

  void open(std::int16_t type) {
    // Closing first means a second 280 appends the earlier element before the new one starts. All
    // per-element state is then reset.
    close();
    crop_ = PointCloudExCrop{};
    crop_.type = type;
    open_ = true;
    announced_ = 0;
    first_x_ = first_y_ = second_started_ = false;
    vertex_ = VertexRun{};
  }

  void close() {
    // Closing an element that is not open does nothing, so an element is never appended twice.
    if (!open_) return;
    payload_.crops.push_back(std::move(crop_));
    open_ = false;
  }

  // A 93 while the element is open; false when it goes to the common codes.
  bool take_count(const DxfCodePair& pair) {
    // Only the first 93 of an element is its count. Later 93s return false and go to the common
    // codes. A count of 0 closes the element at once.
    if (announced_ != 0) return false;
    announced_ = static_cast<std::uint32_t>(extended_count(pair));
    if (announced_ == 0) close();
    return true;
  }

  // 13/23/33: the reference point until a point count is announced, then the points.
  void take_point(const DxfCodePair& pair) {
    const std::int32_t code = pair.raw_code();
    // Before the count arrives, each of 13/23/33 sets one axis of the reference point. A value
    // that does not read as a number is ignored.
    if (announced_ == 0) {
      double& axis = code == 13 ? crop_.reference_point.x : code == 23 ? crop_.reference_point.y
                                                                       : crop_.reference_point.z;
      if (const auto v = pair.as_f64()) axis = *v;
      return;
    }
    if (code == 13) {
      // A vertex is added when take_x reports one finished, and again at every Z.
      if (const auto closed = vertex_.take_x(pair)) add_vertex(*closed);
    } else if (code == 23) {
      vertex_.take_y(pair);
    } else {
      add_vertex(vertex_.take_z(pair));
    }
  }

  // 213/223/233: the first vector until its X and Y are set, the second after that; a Z still
  // belongs to the first vector while the second has none of its groups, so that the first
  // vector's own Z (written after its X and Y) is not taken for the second's.
  void take_vector(const DxfCodePair& pair) {
    const std::int32_t code = pair.raw_code();
    // Example: 213, 223 and then 233 all go to the first vector, because the second has not
    // started. The next 213 sets second_started_, so every later 233 goes to the second vector.
    const bool first = code == 233 ? !second_started_ : !(first_x_ && first_y_);
    Vector3& vector = first ? crop_.first_vector : crop_.second_vector;
    if (!first) second_started_ = true;
    const auto v = pair.as_f64();
    if (!v) return;
    if (code == 213) {
      vector.x = *v;
      if (first) first_x_ = true;
    } else if (code == 223) {
      vector.y = *v;
      if (first) first_y_ = true;
    } else {
      vector.z = *v;
    }
  }

 private:
  void add_vertex(const Vector3& vertex) {
    crop_.vertices.push_back(vertex);
    // With 3 announced, the third vertex closes the element, and later 13/23/33 pairs go to the
    // common codes.
    if (crop_.vertices.size() >= announced_) close();
  }

  PointCloudExPayload& payload_;
  PointCloudExCrop crop_;
  bool open_ = false;
  std::uint32_t announced_ = 0;
  bool first_x_ = false;
  bool first_y_ = false;
  bool second_started_ = false;
  VertexRun vertex_;
};

}  // namespace

// The intensity, extents and frame codes are taken under any subclass. The origin, file names, UCS
// name, class version and handles are taken only after an AcDbPointCloud marker; otherwise they go
// to the common codes.
Result<ExtendedEntity> read_point_cloud(SectionReader& reader) {
  ExtendedEntity entity;
  PointCloudPayload payload;
  std::string subclass;
  std::array<CodedPoint, 1> origin{{{10, {}}}};
  // Points 11, 12 and 13, then the frame 210, 211 and 212.
  std::array<CodedPoint, 6> points{{{11, {}}, {12, {}}, {13, {}}, {210, {}}, {211, {}}, {212, {}}}};
  auto done = read_entity_pairs(reader, entity.common, [&](const DxfCodePair& pair) {
    const std::int32_t code = pair.raw_code();
    if (code == 100) {
      subclass.assign(pair.text());
      return true;
    }
    if (take_coded_point(points, pair)) return true;
    switch (code) {
      case 40:
        payload.intensity_min = extended_real(pair);
        return true;
      case 41:
        payload.intensity_max = extended_real(pair);
        return true;
      case 42:
        payload.intensity_low_threshold = extended_real(pair);
        return true;
      case 43:
        payload.intensity_high_threshold = extended_real(pair);
        return true;
      case 71:
        payload.intensity_scheme = extended_i16(pair);
        return true;
      case 90:
        // A 90 is consumed and kept nowhere. A 92 that does not read as an integer gives a point
        // count of 0.
        return true;
      case 92:
        payload.point_count = pair.as_i64().value_or(0);
        return true;
      case 290:
        payload.show_intensity = extended_bool(pair);
        return true;
      default:
        break;
    }
    if (subclass != "AcDbPointCloud") return false;
    if (take_coded_point(origin, pair)) return true;
    switch (code) {
      case 1:
        payload.saved_file_name.assign(pair.text());
        return true;
      case 2:
        payload.source_file_names.emplace_back(pair.text());
        return true;
      case 3:
        payload.ucs_name.assign(pair.text());
        return true;
      case 70:
        payload.class_version = extended_i16(pair);
        return true;
      case 330:
        payload.reactor_handle = extended_handle(pair);
        return true;
      case 360:
        payload.definition_handle = extended_handle(pair);
        return true;
      default:
        return false;
    }
  });
  if (!done) return std::unexpected(std::move(done.error()));
  // Finished only after every pair has been read, since a point's groups may arrive in any order.
  origin[0].finish(payload.origin);
  points[0].finish(payload.extents_min);
  points[1].finish(payload.extents_max);
  points[2].finish(payload.ucs_origin);
  points[3].finish(payload.ucs_x_axis);
  points[4].finish(payload.ucs_y_axis);
  points[5].finish(payload.ucs_z_axis);
  entity.payload = std::move(payload);
  return entity;
}

// `previous` is the kind of the pair just before the current one, and `counter` is the number of
// items announced by the last 93 that are still expected. Together they decide what a 1 or a 93
// means, so the order of pairs matters.
Result<ExtendedEntity> read_point_cloud_ex(SectionReader& reader) {
  ExtendedEntity entity;
  PointCloudExPayload payload;
  CloudCropReader crops(payload);
  std::string subclass;
  enum class Previous : std::uint8_t { Text, Count, Other };
  Previous previous = Previous::Other;
  std::uint32_t counter = 0;
  std::size_t further_texts = 0;
  // Points 10, 11 and 12, then the frame 210, 211 and 212.
  std::array<CodedPoint, 6> points{{{10, {}}, {11, {}}, {12, {}}, {210, {}}, {211, {}}, {212, {}}}};

  const auto own = [&](const DxfCodePair& pair) {
    const std::int32_t code = pair.raw_code();
    switch (code) {
      case 100:
        subclass.assign(pair.text());
        return true;
      case 1:
        // A 1 becomes a crop name only when the pair before it was also a 1 and the count is not
        // used up. Otherwise it fills the name first, then the fixed text slots; once those are
        // full, it is dropped.
        if (previous == Previous::Text && counter != 0) {
          payload.crop_names.emplace_back(pair.text());
          --counter;
        } else if (payload.name.empty()) {
          payload.name.assign(pair.text());
        } else if (further_texts < payload.texts.size()) {
          payload.texts[further_texts++].assign(pair.text());
        }
        return true;
      case 93:
        if (crops.is_open()) return crops.take_count(pair);
        // A 93 right after another 93 is a value while the count lasts. Any other 93 sets the
        // count. For example, 93 "2", 93 "7", 93 "8" gives a count of 2 and the values 7 and 8.
        if (previous == Previous::Count) {
          if (counter != 0) {
            payload.values.push_back(extended_i32(pair));
            --counter;
          }
        } else {
          counter = static_cast<std::uint32_t>(extended_count(pair));
        }
        return true;
      case 280:
        crops.open(extended_i16(pair));
        return true;
      case 13:
      case 23:
      case 33:
        // Outside an open crop these codes go to the common codes, not to the point list.
        if (!crops.is_open()) return false;
        crops.take_point(pair);
        return true;
      case 213:
      case 223:
      case 233:
        if (!crops.is_open()) return false;
        crops.take_vector(pair);
        return true;
      case 40:
      case 41:
        // The code's offset from 40, 70 or 90 selects the slot: 41 gives slot 1, and 72 gives slot
        // 2.
        payload.reals[static_cast<std::size_t>(code - 40)] = extended_real(pair);
        return true;
      case 70:
      case 71:
      case 72:
        payload.shorts[static_cast<std::size_t>(code - 70)] = extended_i16(pair);
        return true;
      case 90:
      case 91:
        payload.integers[static_cast<std::size_t>(code - 90)] = extended_i32(pair);
        return true;
      case 92:
        return true;
      case 330:
      case 340:
        // Under any other subclass marker, 330 and 340 go to the common codes.
        if (subclass != "AcDbPointCloud" && subclass != "AcDbPointCloudEx") return false;
        payload.reactor_handle = extended_handle(pair);
        return true;
      case 360:
        payload.definition_handle = extended_handle(pair);
        return true;
      default:
        break;
    }
    if (code >= 290 && code <= 295) {
      // Codes 290 to 295 fill flags 0 to 5.
      payload.flags[static_cast<std::size_t>(code - 290)] = extended_bool(pair);
      return true;
    }
    return take_coded_point(points, pair);
  };
  auto done = read_entity_pairs(reader, entity.common, [&](const DxfCodePair& pair) {
    // Codes above 360 never reach `own`. `previous` is updated for every pair, including those
    // passed on to the common codes.
    const bool taken = pair.raw_code() <= 360 && own(pair);
    previous = pair.raw_code() == 1 ? Previous::Text : pair.raw_code() == 93 ? Previous::Count : Previous::Other;
    return taken;
  });
  if (!done) return std::unexpected(std::move(done.error()));
  // A crop still open at the end is appended only when ended_at_next_record reports true.
  if (ended_at_next_record(reader)) crops.close();
  points[0].finish(payload.extents_min);
  points[1].finish(payload.extents_max);
  points[2].finish(payload.origin);
  // Frame points 210, 211 and 212 become orientation rows 0, 1 and 2.
  for (std::size_t row = 0; row < 3; ++row) finish_cloud_axis_row(points[3 + row], payload.orientation, row);
  entity.payload = std::move(payload);
  return entity;
}

}  // namespace draftkit::dxf
