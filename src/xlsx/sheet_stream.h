#pragma once
// A one-sheet workbook written row by row into a temporary file, for exports
// of any length: the rows never stay in memory, and the archive is deflated
// from the file at the end. Cells take the formats of cell_styles.h.
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "core/scratch_file.h"
#include "xlsx/cell_styles.h"

namespace xlsx {

struct SheetLayout {
  std::string name;                 // the sheet tab (made valid by the caller)
  std::vector<double> columnWidths;  // in characters, one per column from A
  bool freezeFirstRow = false;
};

class SheetStream {
 public:
  static Result<SheetStream> start(SheetLayout layout);

  void text(std::string_view value, CellStyle style = CellStyle::Default);
  // A value that is not a finite number leaves the cell empty.
  void number(double value, CellStyle style = CellStyle::Default);
  void empty();
  void endRow();

  // The finished workbook, in a temporary file of its own.
  Result<ScratchFile> finish();

 private:
  SheetStream() = default;
  void beginCell(CellStyle style, const char* type);
  void flushIfFull();

  SheetLayout layout_;
  ScratchFile sheet_;
  std::string buffer_;
  std::uint32_t row_ = 1;
  std::uint32_t column_ = 0;
};

}  // namespace xlsx
