#pragma once
// The financial reports over the shared database: what the report handlers
// call, so that they never take a connection themselves.
#include <string>
#include <string_view>

#include "core/clock.h"
#include "core/result.h"
#include "db/database.h"
#include "reports/report_file.h"
#include "reports/report_request.h"
#include "reports/report_workbook.h"

namespace reports {

class ReportRepository {
 public:
  explicit ReportRepository(db::Database& db) : db_(db) {}

  // The page of one report, rendered into a temporary file.
  Result<ReportFile> RenderToFile(ReportType type, const ReportInput& in);

  // The workbook of one report (tipoRelatorio as the request names it), its
  // copy kept in the output folder.
  Result<ReportExport> ExportWorkbook(const ReportInput& in, std::string_view tipoRelatorio, clock_text::TimePoint now);

 private:
  db::Database& db_;
};

}  // namespace reports
