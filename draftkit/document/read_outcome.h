// The statistics of one read and the outcome that bundles them with the finished document.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "draftkit/document/cad_document.h"
#include "draftkit/io/read/read_diagnostic.h"

namespace draftkit {

struct ReadStats {
  std::string version;  // display name of the document's release ("AC1032", "Unknown")
  ReadDiagnostics diagnostics;
  std::array<std::uint64_t, 4> reader_counts{};
  std::uint64_t entity_count = 0;  // BLOCK and ENDBLK entities are not counted
  std::uint64_t object_count = 0;
  std::uint64_t table_record_count = 0;
  std::uint64_t error_count = 0;  // kept Error notifications plus dropped errors, saturating
  // As the driver gives them; the fourth is true for the DXF reader only.
  std::array<bool, 4> reader_flags{};
  bool read_flag = false;

  // Counts taken from the document as it stands; counters, flags and diagnostics as given.
  static ReadStats from_document(const CadDocument& document, bool dxf_reader,
                                 const std::array<std::uint64_t, 4>& counters,
                                 const std::array<bool, 3>& flags, ReadDiagnostics diagnostics);
};

struct ReadOutcome {
  CadDocument document;
  ReadStats stats;

  // An outcome around a new document (CadDocument::create), for a reader that fills it where it
  // stands and so never moves the document.
  struct NewDocument {};
  explicit ReadOutcome(NewDocument) : document(CadDocument::create()) {}
  ReadOutcome(CadDocument&& read, ReadStats&& read_stats)
      : document(std::move(read)), stats(std::move(read_stats)) {}

  // Runs the round-trip restores (loft references, loft curves, surface history, loft options)
  // and bundles the result. Embedded curves are decoded with `decoder`; without one they count
  // as not decoded. The outcome is built in the result the readers return: a document holds
  // about fifty containers whose move allocates again for the one moved from, so each move of a
  // document costs as many allocations, and a small read's share of them was large.
  static Result<ReadOutcome> create(CadDocument&& document, ReadStats&& stats,
                                    const EmbeddedEntityDecoder& decoder = {});
  // The restores `create` runs, for an outcome filled in place.
  void restore_roundtrips(const EmbeddedEntityDecoder& decoder = {});
};

}  // namespace draftkit
