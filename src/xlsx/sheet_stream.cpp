#include "xlsx/sheet_stream.h"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <cmath>
#include <fmt/format.h>

#include "xlsx/blank_workbook.h"
#include "xlsx/cell_ref.h"
#include "xlsx/xml_part.h"

namespace xlsx {
namespace {

constexpr std::size_t kChunk = 256 * 1024;
constexpr zip_uint32_t kDeflateLevel = 6;

std::string sheetHead(const SheetLayout& layout) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">";
  out += "<sheetViews><sheetView workbookViewId=\"0\">";
  if (layout.freezeFirstRow)
    out += "<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/>"
           "<selection pane=\"bottomLeft\" activeCell=\"A2\" sqref=\"A2\"/>";
  out += "</sheetView></sheetViews>";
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
  auto file = ScratchFile::create();
  if (!file) return std::unexpected(file.error());
  SheetStream s;
  s.layout_ = std::move(layout);
  s.sheet_ = std::move(*file);
  s.buffer_ = sheetHead(s.layout_);
  s.buffer_.reserve(kChunk + 4096);
  return s;
}

void SheetStream::beginCell(CellStyle style, const char* type) {
  if (column_ == 0) buffer_ += fmt::format("<row r=\"{}\">", row_);
  ++column_;
  char ref[16];
  buffer_.append("<c r=\"").append(CellRef{column_, row_}.write(ref)).append("\"");
  if (style != CellStyle::Default) buffer_.append(" s=\"").append(std::to_string(styleIndex(style))).append("\"");
  if (*type) buffer_.append(" t=\"").append(type).append("\"");
  buffer_.append(">");
}

void SheetStream::text(std::string_view value, CellStyle style) {
  if (value.empty()) return empty();
  beginCell(style, "inlineStr");
  buffer_.append("<is><t xml:space=\"preserve\">");
  appendEscaped(buffer_, xmlSafeText(value));
  buffer_.append("</t></is></c>");
}

void SheetStream::number(double value, CellStyle style) {
  if (!std::isfinite(value)) return empty();
  beginCell(style, "");
  buffer_.append("<v>").append(fmt::format("{}", value)).append("</v></c>");
}

void SheetStream::empty() {
  if (column_ == 0) buffer_ += fmt::format("<row r=\"{}\">", row_);
  ++column_;
}

void SheetStream::endRow() {
  if (column_ == 0) buffer_ += fmt::format("<row r=\"{}\">", row_);
  buffer_ += "</row>";
  ++row_;
  column_ = 0;
  flushIfFull();
}

void SheetStream::flushIfFull() {
  if (buffer_.size() < kChunk) return;
  sheet_.write(buffer_);
  buffer_.clear();
}

Result<ScratchFile> SheetStream::finish() {
  buffer_ += "</sheetData><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
             "footer=\"0.3\"/><pageSetup orientation=\"landscape\"/></worksheet>";
  sheet_.write(buffer_);
  buffer_.clear();
  buffer_.shrink_to_fit();
  if (!sheet_.lastError().empty()) return fail(ErrorKind::Storage, "falha ao gravar a planilha: " + sheet_.lastError());

  // The library writes archives only to a path: a fresh one in the temporary
  // folder, opened and unlinked as soon as it is written.
  const std::string path = scratchPath("varlo-xlsx");
  if (path.empty()) return fail(ErrorKind::Storage, "falha ao criar arquivo temporário da planilha");
  int zerr = 0;
  zip_t* za = zip_open(path.c_str(), ZIP_TRUNCATE, &zerr);
  if (!za) {
    ::unlink(path.c_str());
    return fail(ErrorKind::Storage, "falha ao criar a planilha");
  }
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
  const std::string sheetPath = sheet_.procPath();
  ok = ok && addPart(za, "xl/worksheets/sheet1.xml", zip_source_file(za, sheetPath.c_str(), 0, -1), error);
  if (ok && zip_close(za) < 0) {
    error = zip_strerror(za);
    ok = false;
  }
  if (!ok) {
    zip_discard(za);
    ::unlink(path.c_str());
    return fail(ErrorKind::Storage, "falha ao criar a planilha: " + error);
  }
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ::unlink(path.c_str());
  if (fd < 0) return fail(ErrorKind::Storage, "falha ao ler a planilha criada");
  off_t size = ::lseek(fd, 0, SEEK_END);
  ::lseek(fd, 0, SEEK_SET);
  sheet_ = ScratchFile{};
  return ScratchFile::adopt(fd, static_cast<std::uint64_t>(size));
}

}  // namespace xlsx
