/*
 * Loads the whole file, then sends it down one of two paths: OFX yields its lines directly, while
 * CSV is read, given a mapping and turned into lines. For CSV the mapping comes from the request,
 * else from the remembered choices if they hold up, else from the proposal.
 */
#include "import/statement_reader.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "i18n/dictionary.h"
#include "import/ofx_reader.h"

namespace {

bool chosenNothing(const CsvLayoutChoice& c) { return !c.Delimiter && !c.HasHeader && !c.Order && !c.Decimal; }

std::size_t unreadable(const std::vector<StatementLine>& lines) {
  return std::count_if(lines.begin(), lines.end(), [](const StatementLine& l) { return !l.readable(); });
}

}  // namespace

Result<ReadStatement> readStatement(const std::string& path, const StatementRequest& request, const std::string& lang) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  // A file that did not open has failed without reaching its end and is refused here; an empty one
  // is caught by the size check.
  if (!in && !in.eof()) return fail(ErrorKind::Storage, i18n::T(lang, "stmt_file_unreadable"));
  const std::string bytes = std::move(buffer).str();
  if (bytes.empty()) return fail(ErrorKind::InvalidInput, i18n::T(lang, "stmt_empty"));

  ReadStatement out;
  if (looksLikeOfx(bytes)) {
    auto lines = readOfxStatement(path, lang);
    if (!lines) return std::unexpected(lines.error());
    out.Ofx = true;
    out.Lines = std::move(*lines);
    return out;
  }

  auto csv = readCsvStatement(bytes, request.Layout, lang);
  if (!csv) return std::unexpected(csv.error());
  // The box's last choices apply to a file with the same header, unless the
  // user is choosing now, and as long as they read it at least as well as
  // what the file itself suggests.
  std::optional<StatementMapping> mapping = request.Mapping;
  if (!mapping && chosenNothing(request.Layout) && request.Remembered) {
    if (auto recalled = recallChoices(*request.Remembered, csv->Columns)) {
      auto again = readCsvStatement(bytes, recalled->Layout, lang);
      // The remembered layout may split the file differently, so the columns are compared again
      // before the positions are used. Equal counts of unreadable lines favour the remembered
      // choices.
      if (again && again->Columns == csv->Columns &&
          unreadable(applyMapping(*again, recalled->Mapping)) <= unreadable(applyMapping(*csv, proposeMapping(*csv)))) {
        csv = std::move(again);
        mapping = recalled->Mapping;
        out.UsedRemembered = true;
      }
    }
  }
  out.Csv = std::move(*csv);
  out.Mapping = mapping.value_or(proposeMapping(out.Csv));
  out.Lines = applyMapping(out.Csv, out.Mapping);
  return out;
}
