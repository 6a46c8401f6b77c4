// The CSV reader of imported files: any bytes, any of the separators a file
// may use, with and without leading-space trimming. The reader must never
// crash, and what it accepts must be a rectangle.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "import/csv_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static constexpr char kSeparators[] = {',', ';', '\t'};
  const CsvOptions options{kSeparators[data[0] % 3], (data[0] & 4) != 0};
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  auto records = parseCsv(text, options);
  if (records) {
    for (const auto& r : *records) {
      if (r.empty() || r.size() != records->front().size()) std::abort();
    }
  }
  const char chosen = chooseCsvSeparator(text);
  if (chosen != ',' && chosen != ';' && chosen != '\t') std::abort();
  return 0;
}
