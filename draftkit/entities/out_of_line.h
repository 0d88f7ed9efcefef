// Declares a record's special members in its header and defines them (as the defaults) in its
// family's source file. The large records are copied and moved from many places; compiling that
// code once per family instead of in every user keeps the build fast.
#pragma once

#define DRAFTKIT_OUT_OF_LINE_MEMBERS(T) \
  T();                                  \
  T(const T&);                          \
  T(T&&) noexcept;                      \
  T& operator=(const T&);               \
  T& operator=(T&&) noexcept;           \
  ~T()

#define DRAFTKIT_DEFINE_OUT_OF_LINE_MEMBERS(T) \
  T::T() = default;                            \
  T::T(const T&) = default;                    \
  T::T(T&&) noexcept = default;                \
  T& T::operator=(const T&) = default;         \
  T& T::operator=(T&&) noexcept = default;     \
  T::~T() = default
