#pragma once
// A financial report as a workbook: one sheet holding the title, the creation
// time, the filters, the headings in row 5 and the rows of the report from
// row 6, with the report's totals after them; amounts and dates carry number
// formats. The workbook is built from the same query as the report's page and
// written row by row, so memory stays flat however many entries it lists.
#include <optional>
#include <string>
#include <string_view>

#include "core/clock.h"
#include "core/scratch_file.h"
#include "db/sqlite.h"
#include "reports/output_folder.h"
#include "reports/reports.h"
#include "xlsx/sheet_stream.h"

namespace reports {

// "Report" (en), "Informe" (es), else "Relatório".
std::string workbookSheetName(std::string_view lang);

// Title key of the requested type as written ("dre", "analitico", ...); any
// other value is the listing.
std::string_view workbookTitleKey(std::string_view tipoRelatorio);

// The report title with every space and "/" replaced by "_".
std::string workbookFileTitle(std::string_view title);
// "<file title>_<YYYY-MM-DD>.xlsx", the name the download offers.
std::string workbookDownloadName(std::string_view fileTitle, clock_text::TimePoint when);
// "<file title>_<YYYYMMDD_HHMMSS>.xlsx", the name of the copy kept in saida.
std::string workbookSavedName(std::string_view fileTitle, clock_text::TimePoint when);

// The sheet of the report of type tipoRelatorio (as requested, "excel" or
// unknown values giving the listing), its rows streamed into a temporary file
// as the query yields them, not yet packed into a workbook. A failing query
// ends the data where it failed: the sheet keeps what was written so far, and
// the error is returned beside it for the log. Fails only when the temporary
// file cannot be made.
struct ReportWorkbook {
  xlsx::SheetStream sheet;
  std::string title;  // the text of A1
  std::optional<Error> queryError;
};
Result<ReportWorkbook> buildReportWorkbook(db::Connection& conn, const ReportInput& in, std::string_view tipoRelatorio,
                                           clock_text::TimePoint now);

// What an export produced: the workbook to send, the name to offer, and where
// the copy was saved (empty when the save failed; a failed save does not stop
// the download).
struct ReportExport {
  // The saved copy itself, held open; a temporary file when it could not be saved.
  ScratchFile file;
  std::string downloadName;
  std::string savedPath;
};

// Packs the workbook into its copy in the output folder (by default "saida"
// of the working directory, created with permission 0775 when missing) and
// opens that copy for the download. Fails only when the workbook can be
// written neither there nor into a temporary file.
Result<ReportExport> saveReportWorkbook(ReportWorkbook built, clock_text::TimePoint now,
                                        const std::string& folder = output_folder::kFolder);

// Both steps on one connection.
Result<ReportExport> exportRelatorioExcel(db::Connection& conn, const ReportInput& in, std::string_view tipoRelatorio,
                                          clock_text::TimePoint now,
                                          const std::string& folder = output_folder::kFolder);

}  // namespace reports
