#include "xlsx/sheet_stream.h"

#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <iterator>

#include "xlsx/blank_workbook.h"
#include "xlsx/cell_ref.h"
#include "xlsx/deflated_part.h"
#include "xlsx/xml_part.h"

namespace xlsx {
namespace {

constexpr std::size_t kChunk = 256 * 1024;
// The fastest level: deflating is most of an export's time, and level 6
// makes files only a fifth smaller at twice the cost.
constexpr zip_uint32_t kDeflateLevel = 1;

// Room for the widest dimension a sheet can have; a narrower one is padded
// with spaces after the element, which readers take as whitespace between
// elements.
constexpr std::string_view kDimensionOpen = "<dimension ref=\"";
constexpr std::string_view kDimensionClose = "\"/>";
constexpr std::size_t kDimensionRoom = kDimensionOpen.size() + std::string_view("A1:XFD1048576").size() +
                                       kDimensionClose.size();

std::string dimensionElement(std::uint32_t lastColumn, std::uint32_t lastRow) {
  std::string out(kDimensionOpen);
  char ref[16];
  out += "A1";
  if (lastColumn > 1 || lastRow > 1) out.append(":").append(CellRef{lastColumn, lastRow}.write(ref));
  out += kDimensionClose;
  if (out.size() < kDimensionRoom) out.resize(kDimensionRoom, ' ');
  return out;
}

// The worksheet up to its first row; dimensionAt receives where the dimension
// element starts.
std::string sheetHead(const SheetLayout& layout, std::size_t& dimensionAt) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">";
  dimensionAt = out.size();
  out += dimensionElement(1, 1);
  out += "<sheetViews><sheetView workbookViewId=\"0\">";
  if (layout.freezeFirstRow)
    out += "<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/>"
           "<selection pane=\"bottomLeft\" activeCell=\"A2\" sqref=\"A2\"/>";
  out += "</sheetView></sheetViews><sheetFormatPr defaultRowHeight=\"15\"/>";
  if (!layout.columnWidths.empty()) {
    out += "<cols>";
    for (std::size_t i = 0; i < layout.columnWidths.size(); ++i)
      out += fmt::format("<col min=\"{0}\" max=\"{0}\" width=\"{1}\" customWidth=\"1\"/>", i + 1,
                         layout.columnWidths[i]);
    out += "</cols>";
  }
  out += "<sheetData>";
  return out;
}

std::string workbookPart(const std::string& sheetName) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
      "<bookViews><workbookView/></bookViews><sheets><sheet name=\"";
  std::string name;
  appendEscaped(name, xmlSafeText(sheetName));
  for (char c : name) out += c == '"' ? std::string("&quot;") : std::string(1, c);
  out += "\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
  return out;
}

// Adds one part from memory or from a file; false with the library's error text.
bool addPart(zip_t* za, const char* name, zip_source_t* src, std::string& error) {
  zip_int64_t index = src ? zip_file_add(za, name, src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
  if (index < 0 || zip_set_file_compression(za, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, kDeflateLevel) < 0) {
    error = std::string(name) + ": " + zip_strerror(za);
    if (src && index < 0) zip_source_free(src);
    return false;
  }
  return true;
}

}  // namespace

Result<SheetStream> SheetStream::start(SheetLayout layout) {
  SheetStream s;
  s.layout_ = std::move(layout);
  auto part = DeflatedPart::start(sheetHead(s.layout_, s.dimensionAt_), kDeflateLevel);
  if (!part) return std::unexpected(part.error());
  s.sheet_.emplace(std::move(*part));
  s.buffer_.reserve(kChunk + 4096);
  return s;
}

void SheetStream::beginCell(CellStyle style, const char* type) {
  if (!rowOpen_) {
    fmt::format_to(std::back_inserter(buffer_), "<row r=\"{}\">", row_);
    rowOpen_ = true;
  }
  ++column_;
  lastRow_ = row_;
  lastColumn_ = std::max(lastColumn_, column_);
  char ref[16];
  buffer_.append("<c r=\"").append(CellRef{column_, row_}.write(ref)).append("\"");
  if (style != CellStyle::Default) buffer_.append(" s=\"").append(std::to_string(styleIndex(style))).append("\"");
  if (*type) buffer_.append(" t=\"").append(type).append("\"");
  buffer_.append(">");
}

void SheetStream::text(std::string_view value, CellStyle style) {
  if (value.empty()) return empty();
  beginCell(style, "inlineStr");
  // Spreadsheet programs drop the spaces around a text unless told to keep
  // them; the mark costs a fifth of a typical cell, so it goes only where
  // there are such spaces.
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  buffer_.append(space(value.front()) || space(value.back()) ? "<is><t xml:space=\"preserve\">" : "<is><t>");
  appendSafeEscaped(buffer_, value);
  buffer_.append("</t></is></c>");
}

void SheetStream::number(double value, CellStyle style) {
  if (!std::isfinite(value)) return empty();
  beginCell(style, "");
  buffer_.append("<v>");
  fmt::format_to(std::back_inserter(buffer_), "{}", value);
  buffer_.append("</v></c>");
}

void SheetStream::empty() { ++column_; }

void SheetStream::endRow() {
  if (rowOpen_) buffer_ += "</row>";
  rowOpen_ = false;
  ++row_;
  column_ = 0;
  flushIfFull();
}

void SheetStream::flushIfFull() {
  if (buffer_.size() < kChunk) return;
  buffer_ = sheet_->write(std::move(buffer_));
}

Result<> SheetStream::closeSheet() {
  if (!closed_) {
    closed_ = true;
    if (rowOpen_) buffer_ += "</row>";
    rowOpen_ = false;
    buffer_ += "</sheetData><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
               "footer=\"0.3\"/>";
    if (layout_.landscape) buffer_ += "<pageSetup orientation=\"landscape\"/>";
    buffer_ += "</worksheet>";
    sheet_->write(std::move(buffer_));
    buffer_ = std::string();
    closeResult_ = sheet_->finish();
    // A sheet past the rows a spreadsheet holds keeps the first cell as its
    // dimension, a hint that readers may ignore.
    const std::string dimension = dimensionElement(lastColumn_, lastRow_);
    if (closeResult_ && dimension.size() == kDimensionRoom) closeResult_ = sheet_->rewriteHead(dimensionAt_, dimension);
  }
  return closeResult_;
}

Result<> SheetStream::writePackage(const std::string& path) {
  if (auto closed = closeSheet(); !closed) return closed;
  int zerr = 0;
  zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &zerr);
  if (!za) return fail(ErrorKind::Storage, "falha ao criar a planilha");
  const ZipPackage blank = blankWorkbookPackage();
  const std::string workbook = workbookPart(layout_.name);
  std::string error;
  bool ok = true;
  for (const char* name : {"[Content_Types].xml", "_rels/.rels", "xl/_rels/workbook.xml.rels"}) {
    const std::string* data = blank.find(name);
    ok = ok && data && addPart(za, name, zip_source_buffer(za, data->data(), data->size(), 0), error);
  }
  const std::string_view styles = stylesPart();
  ok = ok && addPart(za, "xl/workbook.xml", zip_source_buffer(za, workbook.data(), workbook.size(), 0), error);
  ok = ok && addPart(za, "xl/styles.xml", zip_source_buffer(za, styles.data(), styles.size(), 0), error);
  ok = ok && sheet_->addTo(za, "xl/worksheets/sheet1.xml", error);
  if (ok && zip_close(za) < 0) {
    error = zip_strerror(za);
    ok = false;
  }
  if (!ok) {
    zip_discard(za);
    return fail(ErrorKind::Storage, "falha ao criar a planilha: " + error);
  }
  return {};
}

Result<> SheetStream::finishAt(const std::string& path) { return writePackage(path); }

Result<ScratchFile> SheetStream::finish() {
  if (auto closed = closeSheet(); !closed) return std::unexpected(closed.error());
  // The library writes archives only to a path: a fresh one in the temporary
  // folder, opened and unlinked as soon as it is written.
  const std::string path = scratchPath("varlo-xlsx");
  if (path.empty()) return fail(ErrorKind::Storage, "falha ao criar arquivo temporário da planilha");
  if (auto written = writePackage(path); !written) {
    ::unlink(path.c_str());
    return std::unexpected(written.error());
  }
  auto file = ScratchFile::openFinished(path);
  ::unlink(path.c_str());
  if (!file) return std::unexpected(file.error());
  return file;
}

}  // namespace xlsx
