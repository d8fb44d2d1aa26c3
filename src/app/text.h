// Bounded copies into the program's fixed text fields.
#pragma once

#include <cstring>
#include <string_view>

// Copies as much of text as fits, always ending the field with a zero.
inline void CopyText(char* field, size_t capacity, std::string_view text) {
  if (capacity == 0) return;
  size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
  std::memcpy(field, text.data(), n);
  field[n] = 0;
}
template <size_t N>
inline void CopyText(char (&field)[N], std::string_view text) {
  CopyText(field, N, text);
}
