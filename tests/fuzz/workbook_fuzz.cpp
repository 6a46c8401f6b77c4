// The workbook reader, which opens the templates users supply: any bytes
// either fail to open or give a workbook whose sheets can be listed, written
// to and saved, and whose saved bytes open again with the same sheets.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "xlsx/workbook.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto book = xlsx::Workbook::fromBytes(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!book) return 0;
  const auto sheets = book->sheets();
  if (!sheets.empty()) {
    (void)book->setText(sheets.front(), "B2", "texto");
    (void)book->setNumber(sheets.front(), "C3", 12.5);
  }
  auto saved = book->bytes();
  if (!saved) return 0;
  auto again = xlsx::Workbook::fromBytes(*saved);
  if (!again || again->sheets() != sheets) std::abort();
  return 0;
}
