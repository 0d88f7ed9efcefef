// The writer of DWG object-record parts, as far as this package writes them: the solid-model data
// of a region, which embedded regions are checked against.
#pragma once

#include <cstdint>
#include <vector>

#include "draftkit/entities/acis/types.h"
#include "draftkit/entities/solid3d.h"
#include "draftkit/error/dxf_error.h"
#include "draftkit/io/dwg/dwg_stream_writers/merged_writer.h"

namespace draftkit {
class CadDocument;
}

namespace draftkit::dwg {

class DwgObjectWriter {
 public:
  // The family and text encoding of the document's release and code page; the unknown release
  // fails with the unsupported-version error "Unknown", and a document holding a data table
  // that fails DataTable::validate with that table's error.
  static Result<DwgObjectWriter> create(const CadDocument& document);
  // The writer a new default document would give for `release`: Windows-1252 text and no
  // creation date.
  static Result<DwgObjectWriter> create(DxfVersion release);

  DwgVersion family() const noexcept { return writer_.main().family(); }
  DxfVersion release() const noexcept { return writer_.main().release(); }
  // The Julian date that dates SAT data written as SAB without a date of its own.
  double julian_date() const noexcept { return julian_date_; }
  DwgMergedWriter& writer() noexcept { return writer_; }
  const DwgMergedWriter& writer() const noexcept { return writer_; }

 private:
  DwgObjectWriter(DwgVersion family, DxfVersion release, dxf::LegacyEncoding encoding,
                  double julian_date)
      : writer_(family, release, encoding), julian_date_(julian_date) {}

  DwgMergedWriter writer_;
  double julian_date_ = 0.0;
};

// The solid-model part of a REGION, 3DSOLID or BODY record, with `point` as its point of
// reference and the wires and silhouettes of `data`. `embedded`: material handles go to the main
// stream and the second modeler-data block is always written.
void write_acis_data(DwgObjectWriter& writer, Vector3 point, const AcisData& data, bool embedded);
void write_acis_wire(DwgBitWriter& w, const Wire& wire);

// The SAB bytes of a parsed SAT document. A header without a date gets the moment of the Julian
// date `julian_date` when it is above 0 ("Thu Jan  1 00:00:00 1970").
std::vector<std::uint8_t> sat_to_sab(acis::SatDocument document, double julian_date);

}  // namespace draftkit::dwg
