// Body readers of the solid-model data that REGION, 3DSOLID, BODY and surface records carry, and
// that associative and solid-history objects and embedded regions carry as well: SAT text cut into
// blocks or SAB bytes, then display data (wires, silhouettes), a second modeler-data block,
// materials and, from AC1027, a small extension block.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "draftkit/entities/solid3d.h"
#include "draftkit/io/dwg/dwg_stream_readers/merged_reader.h"
#include "draftkit/io/dwg/dwg_version.h"
#include "draftkit/types/dxf_version.h"
#include "draftkit/types/vector.h"

namespace draftkit::dwg::object_reader::entities {

struct DwgAcisData {
  std::string sat_text;                 // empty unless the data is SAT
  std::vector<std::uint8_t> sab_bytes;  // empty unless the data is SAB
  // 1 after SAT data, the format value after SAB data, 2 for data kept in the data store, 0 when
  // no data was read.
  std::uint16_t modeler_version = 0;
  bool empty = false;
  bool binary = false;
  bool wireframe_present = false;
  bool point_present = false;
  bool wires_present = false;
  Vector3 point;
  std::int32_t isoline_count = 0;
  std::vector<Wire> wires;
  std::vector<Silhouette> silhouettes;
  bool trailing_empty_flag = false;
  std::optional<AcisData> modeler_data;  // the second block; embedded mode only
  std::vector<AcisMaterial> materials;
  // AC1027 and later.
  bool extension_flag = false;
  std::int32_t extension_long_1 = 0;
  std::uint16_t extension_short_1 = 0;
  std::uint16_t extension_short_2 = 0;
  std::array<std::uint8_t, 8> extension_bytes{};
  std::int32_t extension_long_2 = 0;
};

// How `read_acis_data` reads: database records (solids, surfaces), solid-history steps, or an
// entity embedded in another record's bits.
struct AcisReadMode {
  bool has_ds_data = false;
  bool read_modeler_data = false;
  bool always_read_empty_bit = false;
  bool embedded = false;
  std::int64_t end_bit = 0;  // embedded mode only
};

// SAT block bytes as text: bytes from 33 up become 159 - c, then UTF-8 (invalid sequences as
// U+FFFD) cut at the end marker.
std::string sat_text_from_dwg_bytes(std::vector<std::uint8_t> bytes);

// One stand-alone modeler-data block; none, with the position back where the block began, when
// it holds no usable SAT or SAB data. `end_bit` bounds the block only when `bounded`.
std::optional<AcisData> read_acis_modeler_data(DwgMergedReader& r, bool bounded,
                                               std::int64_t end_bit);
// None only in embedded mode, for data that does not fit the layout or its bounds.
std::optional<DwgAcisData> read_acis_data(DwgMergedReader& r, DwgVersion family,
                                          DxfVersion release, const AcisReadMode& mode);
Wire read_acis_wire(DwgMergedReader& r);

// REGION, 3DSOLID, BODY, surfaces and associative bodies.
DwgAcisData read_acis_entity(DwgMergedReader& r, DwgVersion family, DxfVersion release,
                             bool has_ds_data);
// The BREP step of a solid history.
DwgAcisData read_history_acis_data(DwgMergedReader& r, DwgVersion family, DxfVersion release);
// The ACIS data of an embedded region occupying the next `bit_count` bits: it must end there, up
// to seven zero pad bits.
std::optional<DwgAcisData> read_embedded_acis_data(DwgMergedReader& r, DwgVersion family,
                                                   DxfVersion release, std::int64_t bit_count);

// The record as the entities keep it: text or bytes with their format and every other field.
// `release` decides whether the AC1027 extension block is kept as the trailer.
AcisData acis_data_from(DwgAcisData&& in, DxfVersion release);

}  // namespace draftkit::dwg::object_reader::entities
