// The ENTITIES section: one record after the other through the dispatch table into the document.
#include <fmt/format.h>

#include "draftkit/document/cad_document.h"
#include "draftkit/io/dxf/reader/section_reader.h"

namespace draftkit::dxf {
namespace {

Result<void> add(CadDocument& document, SharedEntity entity) {
  auto added = document.add_entity(std::move(entity));
  if (!added) return std::unexpected(std::move(added.error()));
  return {};
}

}  // namespace

Result<void> SectionReader::read_entities_section(CadDocument& document) {
  version_ = document.version;
  for (;;) {
    auto next = stream_->read_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) return {};
    if ((*next)->raw_code() != 0) continue;
    // The record's name pair stays alive while its reader runs, so the name may borrow from it.
    const DxfCodePair record = std::move(**next);
    const std::string_view name = record.text();
    if (name == "ENDSEC") return {};

    const std::size_t before = document.entities.size();
    auto dispatched = dispatch_entity(name, EntityScope::Entities);
    if (!dispatched) return std::unexpected(std::move(dispatched.error()));
    if (dispatched->known) {
      if (dispatched->entity) {
        if (auto done = add(document, std::move(dispatched->entity)); !done) return done;
      }
    } else if (is_custom_entity_name(name)) {
      auto custom = read_custom_entity(std::string(name));
      if (!custom) return std::unexpected(std::move(custom.error()));
      if (auto done = add(document, make_entity(std::move(*custom))); !done) return done;
    } else if (name == "SEQEND") {
      // A sequence end without its sequence.
      if (auto ended = read_sequence_end(); !ended) return ended;
    } else {
      document.notifications.notify(NotificationType::NotSupported,
                                    fmt::format("Entity not supported, read as UnknownEntity: {}", name));
      auto unknown = read_unknown_entity(std::string(name));
      if (!unknown) return std::unexpected(std::move(unknown.error()));
      if (auto done = add(document, make_entity(std::move(*unknown))); !done) return done;
    }
    const std::size_t after = document.entities.size();
    if (after > before) add_records(after - before);
  }
}

}  // namespace draftkit::dxf
