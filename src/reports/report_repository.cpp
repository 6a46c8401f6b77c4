#include "reports/report_repository.h"

namespace reports {

Result<ReportFile> ReportRepository::RenderToFile(ReportType type, const ReportInput& in) {
  return db_.withConnection([&](db::Connection& conn) { return renderRelatorioToFile(type, conn, in); });
}

Result<ReportExport> ReportRepository::ExportWorkbook(const ReportInput& in, std::string_view tipoRelatorio,
                                                      clock_text::TimePoint now) {
  return db_.withConnection([&](db::Connection& conn) { return exportRelatorioExcel(conn, in, tipoRelatorio, now); });
}

}  // namespace reports
