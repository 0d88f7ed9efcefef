#include "draftkit/document/cad_document.h"

#include "draftkit/document/handle_fallback.h"
#include "draftkit/document/object_access.h"

namespace draftkit {

using document_detail::record_of;

CadDocument::~CadDocument() = default;
CadDocument::CadDocument(CadDocument&&) noexcept = default;
CadDocument& CadDocument::operator=(CadDocument&&) noexcept = default;
CadDocument::CadDocument(const CadDocument&) = default;

CadDocument::FallbackSlot::FallbackSlot(const FallbackSlot& other)
    : source(other.source ? std::make_unique<HandleFallback>(*other.source) : nullptr) {}
CadDocument::FallbackSlot::~FallbackSlot() = default;

CadDocument CadDocument::create() {
  // The default content is the same for every document, and making it (above all the default
  // class list, with its upper-cased name index) costs more than a whole small drawing's read:
  // it is made once, on first use, and each new document is a copy. The copy is taken from a
  // const object, so reads on several threads may create documents at once.
  static const CadDocument prototype = [] {
    CadDocument document;
    document.header = HeaderVariables::defaults();
    document.next_handle = 16;
    document.version = DxfVersion::AC1032;
    document.source_version = 255;
    document.read_flag = false;
    document.add_default_content();
    return document;
  }();
  return CadDocument(prototype);
}

namespace {

// The extension dictionary an object kind keeps itself, for the kinds step 4 of the look-up asks.
std::optional<Handle> own_extension_dictionary(const ObjectType& object) {
  if (const auto* r = record_of<Dictionary>(object)) return r->xdictionary;
  if (const auto* r = record_of<Layout>(object)) return r->xdictionary;
  if (const auto* r = record_of<XRecord>(object)) return r->xdictionary;
  if (const auto* r = record_of<PlotSettings>(object)) return r->xdictionary;
  if (const auto* r = record_of<VisualStyle>(object)) return r->xdictionary;
  if (const auto* r = record_of<ProxyObject>(object)) return r->xdictionary;
  if (const auto* r = record_of<Material>(object)) return r->xdictionary;
  return std::nullopt;
}

std::optional<Handle> non_zero(Handle h) {
  if (h.is_null()) return std::nullopt;
  return h;
}

}  // namespace

std::optional<Handle> CadDocument::extension_dictionary_handle(Handle handle) const {
  if (const EntityType* found = entity(handle)) {
    const std::optional<Handle>& stored = found->common().extras().xdictionary_handle;
    // A stored 0 means "none" and ends the look-up.
    if (stored) return non_zero(*stored);
  }
  if (auto it = extension_dictionaries.find(handle); it != extension_dictionaries.end()) {
    return non_zero(it->second);
  }
  if (objects.empty()) return std::nullopt;
  auto it = objects.find(handle);
  if (it != objects.end()) {
    if (std::optional<Handle> own = own_extension_dictionary(it->second); own && !own->is_null()) {
      return own;
    }
    if (record_of<Dictionary>(it->second)) return std::nullopt;
  }
  for (const auto& [key, object] : objects) {
    const auto* dictionary = record_of<Dictionary>(object);
    if (dictionary && dictionary->owner == handle && !key.is_null()) return key;
  }
  return std::nullopt;
}

const XRecord* CadDocument::xrecord(Handle owner, std::string_view name) const {
  if (objects.empty()) return nullptr;
  const std::optional<Handle> dictionary_handle = extension_dictionary_handle(owner);
  if (!dictionary_handle) return nullptr;
  auto dictionary_it = objects.find(*dictionary_handle);
  if (dictionary_it == objects.end()) return nullptr;
  const auto* dictionary = record_of<Dictionary>(dictionary_it->second);
  if (!dictionary) return nullptr;
  const std::optional<Handle> entry = dictionary->get(name);
  if (!entry) return nullptr;
  auto record_it = objects.find(*entry);
  if (record_it == objects.end()) return nullptr;
  return record_of<XRecord>(record_it->second);
}

void ModelSpaceEntities::iterator::settle() {
  current_ = nullptr;
  if (!handles_) return;
  while (position_ < handles_->size()) {
    current_ = document_->entity((*handles_)[position_]);
    if (current_) return;
    ++position_;
  }
}

}  // namespace draftkit
