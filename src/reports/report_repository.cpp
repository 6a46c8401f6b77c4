#include "reports/report_repository.h"

namespace reports {

Result<ReportFile> ReportRepository::RenderToFile(ReportType type, const ReportInput& in) {
  return db_.withConnection([&](db::Connection& conn) { return renderRelatorioToFile(type, conn, in); });
}

Result<ReportExport> ReportRepository::ExportWorkbook(const ReportInput& in, std::string_view tipoRelatorio,
                                                      clock_text::TimePoint now) {
  // The connection goes back before the workbook is packed, which takes a
  // while for a long report and needs no database.
  auto built = db_.withConnection(
      [&](db::Connection& conn) { return buildReportWorkbook(conn, in, tipoRelatorio, now); });
  if (!built) return std::unexpected(built.error());
  return saveReportWorkbook(std::move(*built), now);
}

}  // namespace reports
