// The drawing's summary information and thumbnail image, as a DWG file stores them in its
// "AcDb:SummaryInfo" section and at its preview address. The document keeps them; the DWG
// reader decodes them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace draftkit {

struct DwgSummaryInfo {
  std::string title;
  std::string subject;
  std::string author;
  std::string keywords;
  std::string comments;
  std::string last_saved_by;
  std::string revision_number;
  std::string hyperlink_base;
  // Custom properties (name, value) in stored order.
  std::vector<std::pair<std::string, std::string>> custom_properties;

  friend bool operator==(const DwgSummaryInfo&, const DwgSummaryInfo&) = default;
};

enum class PreviewKind : std::uint8_t {
  Bmp,  // stored code 2
  Wmf,  // stored code 3
  Png,  // stored code 6
};

struct DwgPreviewImage {
  std::vector<std::uint8_t> bytes;
  PreviewKind kind = PreviewKind::Bmp;

  friend bool operator==(const DwgPreviewImage&, const DwgPreviewImage&) = default;
};

}  // namespace draftkit
