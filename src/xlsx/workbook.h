#pragma once
// A workbook opened for filling in: lists, adds and renames sheets and writes
// text or numbers into cells, keeping every part it does not touch (styles,
// formulas, defined names, print areas, other sheets) as it was. A saved
// workbook asks the spreadsheet program to recalculate every formula on load,
// and formulas carry no stale cached results.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "xlsx/cell_styles.h"
#include "xlsx/sheet_xml.h"
#include "xlsx/xml_part.h"
#include "xlsx/zip_package.h"

namespace xlsx {

class Workbook {
 public:
  // A new workbook with one empty sheet, "Sheet1".
  static Workbook create();
  static Result<Workbook> open(const std::string& path);
  static Result<Workbook> fromBytes(std::string_view bytes);

  Workbook(Workbook&&) noexcept;
  Workbook& operator=(Workbook&&) noexcept;
  ~Workbook();

  // Sheet names in workbook order.
  std::vector<std::string> sheets() const;
  // Compared without regard to case, as spreadsheet programs do.
  bool hasSheet(std::string_view name) const;
  // Appends an empty sheet.
  Result<> addSheet(const std::string& name);
  // Also points defined names (print areas among them) and formulas at the new name.
  Result<> renameSheet(std::string_view from, const std::string& to);

  // ref is an A1 reference such as "E7".
  Result<> setText(std::string_view sheet, std::string_view ref, std::string_view text);
  Result<> setNumber(std::string_view sheet, std::string_view ref, double value);
  // The same by column and row, for callers that walk the sheet by position.
  Result<> setText(std::string_view sheet, CellRef ref, std::string_view text);
  Result<> setNumber(std::string_view sheet, CellRef ref, double value);
  // A number in one of the formats of cell_styles.h; only for workbooks made
  // by create(), whose style table those formats index.
  Result<> setNumber(std::string_view sheet, CellRef ref, double value, CellStyle style);

  Result<std::string> bytes();
  // Writes beside the target and renames over it, so a failed save leaves an
  // earlier file of that name intact.
  Result<> save(const std::string& path);

 private:
  struct Sheet {
    pugi::xml_node node;  // <sheet> in the workbook part
    std::string part;     // "xl/worksheets/sheet1.xml"
    bool worksheet = false;
  };

  Workbook();
  static Result<Workbook> load(ZipPackage pkg);
  Result<> readStructure();
  Sheet* findSheet(std::string_view name);
  const Sheet* findSheet(std::string_view name) const;
  Result<SheetXml*> sheetXml(const std::string& part);
  Result<SheetXml*> cellSheet(std::string_view sheet);
  std::string relationshipTarget(const std::string& part) const;
  void markForRecalculation();

  ZipPackage pkg_;
  std::string workbookPart_;
  std::string relsPart_;
  XmlDoc workbook_;
  XmlDoc rels_;
  XmlDoc types_;
  std::vector<Sheet> sheets_;
  std::map<std::string, std::unique_ptr<SheetXml>> loaded_;
};

}  // namespace xlsx
