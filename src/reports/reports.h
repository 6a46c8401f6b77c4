#pragma once
// The six financial reports as HTML pages. Each runs its query over the
// entries the filter and the user may see and writes one whole page into the
// sink; the listing, synthetic, analytic and future cash-flow reports write each
// row as it is read.
//
// When the query fails nothing is written and the error reads the report's
// prefix followed by the database error; the handler answers it as status 500
// in plain text.
#include <string_view>

#include "core/result.h"
#include "db/sqlite.h"
#include "models/fluxo.h"
#include "models/session_user.h"
#include "reports/report_request.h"
#include "reports/report_writer.h"

namespace reports {

// What every renderer receives besides the connection and the sink.
struct ReportInput {
  std::string_view lang;
  const SessionUser& user;
  const FiltrosFluxo& filtros;
  // The browser runs on this machine, so the page may also offer to open the
  // workbook with a program here.
  bool desktopOpen = false;
};

Result<> renderRelatorioListagem(db::Connection& conn, const ReportInput& in, const ReportSink& sink);
Result<> renderRelatorioSintetico(db::Connection& conn, const ReportInput& in, const ReportSink& sink);
Result<> renderRelatorioAnalitico(db::Connection& conn, const ReportInput& in, const ReportSink& sink);
Result<> renderRelatorioFluxoFuturo(db::Connection& conn, const ReportInput& in, const ReportSink& sink);
Result<> renderRelatorioDRE(db::Connection& conn, const ReportInput& in, const ReportSink& sink);
Result<> renderRelatorioCurvaABC(db::Connection& conn, const ReportInput& in, const ReportSink& sink);

// The renderer of type.
Result<> renderRelatorio(ReportType type, db::Connection& conn, const ReportInput& in, const ReportSink& sink);

}  // namespace reports
