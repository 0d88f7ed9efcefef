// The SAT text writer: three header lines, one line per record and the end marker, in the
// layout of the release the header names (records of releases before 7.0 lose the fields the
// reader added) and with numbers in the modeler's own style ("1e-010").
#pragma once

#include <cstdint>
#include <string>

#include "draftkit/entities/acis/types.h"

namespace draftkit::acis {

struct SatWriter {
  // Writes a completed, position-numbered copy when the document needs one; never fails.
  static std::string write(const SatDocument& document);
};

// Appends one token as the writer writes it for release `major_version`.
void write_sat_token(std::string& out, const SatToken& token, std::uint32_t major_version);

// 10 → "10", 0.00015 → "1.5e-004", 1e15 → "1e+015", 123456.789 → "123456.789", -0.0 → "-0".
std::string format_sat_number(double value);

}  // namespace draftkit::acis
