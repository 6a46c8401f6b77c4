// The financial reports as HTML pages: the request read into a filter, the
// language of the answer, and the page of the chosen report, rendered into a
// temporary file first and then sent from it (reports/report_file.h says why).
#include <string>
#include <utility>
#include <vector>

#include "i18n/dictionary.h"
#include "reports/report_request.h"
#include "server/handlers/handlers.h"
#include "http/helpers.h"
#include "server/server.h"

void handleRelatorioFinanceiro(RequestContext& ctx) {
  const reports::ReportParams params{ctx.req.form, http::parseQuery(ctx.req.query)};
  if (reports::wantsWorkbook(params)) {
    handleReportWorkbook(ctx, params);
    return;
  }
  const std::string lang = reports::reportLanguage(params, http::cookie(ctx.req, "varlo_lang"), ctx.user.Lang);
  const FiltrosFluxo filtros = reports::filtrosFromParams(params);
  const reports::ReportType type = reports::reportTypeOf(params.value("tipo_relatorio"));

  auto page = ctx.server.ReportRepo.RenderToFile(type, reports::ReportInput{lang, ctx.user, filtros, http::isLoopback(ctx.req)});
  // The report's own message: its prefix and the database error, nothing else.
  if (!page) {
    http::sendRaw(ctx.res, 500, page.error().message, "text/plain; charset=utf-8");
    return;
  }
  auto source = http::ByteSource::file(page->procPath());
  if (!source) {
    http::sendRaw(ctx.res, 500, i18n::T(lang, "report_read_failed"), "text/plain; charset=utf-8");
    return;
  }
  const std::uint64_t size = source->size();
  ctx.res.status = 200;
  ctx.res.body.clear();
  ctx.res.setHeader("Content-Type", "text/html; charset=utf-8");
  ctx.res.setHeader("Cache-Control", "no-store");
  ctx.res.stream = http::StreamedBody{std::move(source), {http::BodyPiece{"", 0, size}}};
}
