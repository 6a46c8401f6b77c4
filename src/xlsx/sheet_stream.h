#pragma once
// A one-sheet workbook written row by row, for exports of any length: the
// rows are deflated as they come into a temporary file and never stay in
// memory, and the archive takes them from there at the end. Cells take the
// formats of cell_styles.h.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "core/scratch_file.h"
#include "xlsx/cell_styles.h"
#include "xlsx/deflated_part.h"

namespace xlsx {

struct SheetLayout {
  std::string name;                 // the sheet tab (made valid by the caller)
  std::vector<double> columnWidths;  // in characters, one per column from A
  bool freezeFirstRow = false;
  bool landscape = true;            // printed across the page
};

class SheetStream {
 public:
  static Result<SheetStream> start(SheetLayout layout);

  void text(std::string_view value, CellStyle style = CellStyle::Default);
  // A value that is not a finite number leaves the cell empty.
  void number(double value, CellStyle style = CellStyle::Default);
  void empty();
  // A row without cells is left out of the file.
  void endRow();

  // Where the next cell goes: its row (from 1) and the cells already placed
  // in that row, empty ones included.
  std::uint32_t row() const { return row_; }
  std::uint32_t column() const { return column_; }

  // The finished workbook, in a temporary file of its own.
  Result<ScratchFile> finish();
  // The finished workbook written at path (created or replaced). After a
  // failure the sheet is still whole, and either call may be tried again.
  Result<> finishAt(const std::string& path);

 private:
  SheetStream() = default;
  void beginCell(CellStyle style, const char* type);
  void flushIfFull();
  Result<> closeSheet();
  Result<> writePackage(const std::string& path);

  SheetLayout layout_;
  std::optional<DeflatedPart> sheet_;
  std::string buffer_;
  std::uint32_t row_ = 1;
  std::uint32_t column_ = 0;
  bool rowOpen_ = false;
  bool closed_ = false;
  Result<> closeResult_;
  // The furthest cell written, for the dimension element, whose room is kept
  // at dimensionAt_ in the head and filled in when the sheet closes.
  std::uint32_t lastRow_ = 1, lastColumn_ = 1;
  std::size_t dimensionAt_ = 0;
};

}  // namespace xlsx
