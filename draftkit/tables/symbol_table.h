#pragma once

#include <cstddef>
#include <expected>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>
#include <tsl/ordered_map.h>

#include "draftkit/tables/unicode_case.h"
#include "draftkit/types/handle.h"

namespace draftkit {

// One symbol table: records kept in insertion order under the Unicode upper-casing of their
// names, as the drawing formats compare table names without regard to letter case.
// T is a table record with a `name` text and a `handle`.
template <class T>
class SymbolTable {
 public:
  using Map = tsl::ordered_map<std::string, T>;

  // The table's own handle (its table-control object); 0 until a reader sets it.
  Handle handle;

  // Appends the record under its upper-cased name. A taken name leaves the table unchanged and
  // drops the record; the failure is a message for the caller to use or ignore.
  std::expected<void, std::string> add(T record) {
    std::string key = unicode_upper(record.name);
    if (entries_.contains(key)) {
      return std::unexpected(fmt::format("Entry '{}' already exists in table", record.name));
    }
    entries_.emplace(std::move(key), std::move(record));
    return {};
  }

  // Like add, but a taken name gets a derived key so both records are kept (files hold several
  // "*Active" viewports). Such a record is reached by iteration, not by get. Returns the key used.
  std::string add_unique(T record) {
    std::string key = unicode_upper(record.name);
    if (entries_.contains(key)) key = derived_key(key, record.handle);
    entries_.emplace(key, std::move(record));
    return key;
  }

  // Stores the record under its upper-cased name; a record of that key is replaced in place.
  void insert_or_replace(T record) {
    std::string key = unicode_upper(record.name);
    entries_.insert_or_assign(std::move(key), std::move(record));
  }

  [[nodiscard]] const T* get(std::string_view name) const {
    return get_by_key(unicode_upper(name));
  }
  [[nodiscard]] T* get_mut(std::string_view name) { return get_by_key_mut(unicode_upper(name)); }
  [[nodiscard]] bool contains(std::string_view name) const {
    return entries_.contains(unicode_upper(name));
  }

  // Takes the record out, keeping the order of the others.
  std::optional<T> remove(std::string_view name) { return remove_by_key(unicode_upper(name)); }

  // Access by the stored key itself (derived keys included).
  [[nodiscard]] const T* get_by_key(const std::string& key) const {
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : &it->second;
  }
  [[nodiscard]] T* get_by_key_mut(const std::string& key) {
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : &it.value();
  }
  std::optional<T> remove_by_key(const std::string& key) {
    auto it = entries_.find(key);
    if (it == entries_.end()) return std::nullopt;
    std::optional<T> removed(std::move(it.value()));
    entries_.erase(it);  // ordered erase: the others keep their places
    return removed;
  }

  // Drops every record; the table keeps its handle.
  void clear() noexcept { entries_.clear(); }

  [[nodiscard]] std::size_t len() const noexcept { return entries_.size(); }
  [[nodiscard]] bool empty() const noexcept { return entries_.empty(); }

  // Iteration in insertion order over (key, record) pairs.
  [[nodiscard]] const Map& entries() const noexcept { return entries_; }
  [[nodiscard]] auto begin() const noexcept { return entries_.begin(); }
  [[nodiscard]] auto end() const noexcept { return entries_.end(); }

  // Visits every record, in order, for change.
  template <class F>
  void for_each_mut(F&& visit) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) visit(it.value());
  }

  friend bool operator==(const SymbolTable& a, const SymbolTable& b) {
    return a.handle == b.handle && a.entries_.values_container() == b.entries_.values_container();
  }

 private:
  std::string derived_key(const std::string& key, Handle record_handle) const {
    std::string candidate = key;
    candidate.push_back('\0');
    if (record_handle.value != 0) {
      fmt::format_to(std::back_inserter(candidate), "{:X}", record_handle.value);
    } else {
      fmt::format_to(std::back_inserter(candidate), "{}", entries_.size());
    }
    // At most len() keys can be taken, so this ends within len() + 1 steps.
    for (std::size_t n = 1; entries_.contains(candidate); ++n) {
      candidate = key;
      candidate.push_back('\0');
      fmt::format_to(std::back_inserter(candidate), "{}-{}", record_handle.value, n);
    }
    return candidate;
  }

  Map entries_;
};

}  // namespace draftkit
