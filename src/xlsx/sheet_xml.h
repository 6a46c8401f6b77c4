#pragma once
// One worksheet part: finds or creates cells in row and column order and keeps
// every other element as it was.
#include <functional>
#include <optional>
#include <utility>
#include <string>
#include <string_view>

#include "core/result.h"
#include "xlsx/cell_ref.h"
#include "xlsx/xml_part.h"

namespace xlsx {

class SheetXml {
 public:
  static Result<SheetXml> parse(std::string_view xml, std::string_view partName);
  // The part of a new, empty sheet.
  static std::string blank();

  // The dimension is brought up to date here rather than at every cell.
  std::string write();

  // An inline string, spaces kept; the cell keeps its style.
  void setText(CellRef ref, std::string_view text);
  // A style of 0 or more (an index into the workbook's cell formats) replaces
  // the cell's own; -1 keeps it.
  Result<> setNumber(CellRef ref, double value, int style = -1);

  // Formulas keep their text and lose the value computed when the file was last
  // saved, so a reader that does not recalculate shows no stale figure.
  void dropFormulaValues();
  // Rewrites the text of every formula.
  void editFormulas(const std::function<std::string(const std::string&)>& edit);

 private:
  explicit SheetXml(XmlDoc doc);
  // The cell, and whether it was just created (and so holds nothing yet).
  std::pair<pugi::xml_node, bool> cell(CellRef ref);
  pugi::xml_node row(std::uint32_t number);
  pugi::xml_node newCell(pugi::xml_node row, pugi::xml_node before, CellRef ref);
  // Cells written past the end of the sheet go straight to text (see tail_);
  // false when the cell lies elsewhere and must go through the tree.
  bool appendToTail(CellRef ref);
  void flushTail();
  std::optional<std::uint32_t> lastTreeRow() const;
  void widenDimension(CellRef ref);
  void writeDimension();
  std::string el(std::string_view local) const { return prefix_ + std::string(local); }

  XmlDoc doc_;
  std::string prefix_;
  std::string rowName_, cellName_, isName_, tName_, vName_;
  pugi::xml_node sheetData_;
  // The range the dimension element covers; absent when the sheet has no
  // dimension or one that is not a plain range, which is then left alone.
  std::optional<CellRef> dimFirst_, dimLast_;
  bool dimChanged_ = false;
  // The cell last written and its column, so that the next one along its row
  // is placed without reading references back.
  pugi::xml_node lastCell_;
  std::uint32_t lastColumn_ = 0;
  // Rows appended in order after the last row of the tree, kept as their XML
  // text (a report writes tens of thousands of rows this way, which as tree
  // nodes would cost several times the memory and time). Any write that does
  // not extend them moves them into the tree first. They never hold formulas.
  std::string tail_;
  std::uint32_t tailRow_ = 0;     // the row being written, 0 when tail_ is empty
  std::uint32_t tailColumn_ = 0;  // its last cell
};

}  // namespace xlsx
