#pragma once
#include <cstddef>

namespace assets::detail {

struct Entry {
  const char* name;
  const char* begin;
  const char* end;
};

// Filled by the generated table; the last row is all null.
extern const Entry kEntries[];
extern const std::size_t kEntryCount;

}  // namespace assets::detail
