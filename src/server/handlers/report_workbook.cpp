// A financial report as a workbook download, with its copy kept in "saida"
// and, on request, opened on the desktop.
#include "core/desktop_opener.h"
#include "core/clock.h"
#include "core/log.h"
#include "i18n/dictionary.h"
#include "reports/report_request.h"
#include "server/handlers/handlers.h"
#include "http/helpers.h"
#include "server/server.h"
#include "server/actions/workbook_download.h"
#include "server/auth/request_guard.h"
#include "server/actions/output_access.h"

void handleReportWorkbook(RequestContext& ctx, const reports::ReportParams& params) {
  // The export keeps a file in "saida" and may start the desktop's opener: a
  // link on another site must not do either, whatever the method.
  if (!security::admitAction(ctx)) return;
  const std::string lang = reports::reportLanguage(params, http::cookie(ctx.req, "varlo_lang"), ctx.user.Lang);
  const FiltrosFluxo filtros = reports::filtrosFromParams(params);
  const std::string tipo = params.value("tipo_relatorio");

  auto exported =
      ctx.server.ReportRepo.ExportWorkbook(reports::ReportInput{lang, ctx.user, filtros}, tipo, std::chrono::system_clock::now());
  if (!exported) {
    logging::line("exportação para Excel falhou: " + exported.error().message);
    http::sendRaw(ctx.res, 500, i18n::T(lang, "report_export_failed") + ": " + exported.error().message,
                  "text/plain; charset=utf-8");
    return;
  }
  output_access::recordWriter(ctx, exported->savedPath);
  // Only a browser on this machine may have the workbook opened here; every
  // browser gets the download either way.
  if (params.value("abrir_excel") == "1" && http::isLoopback(ctx.req) && !exported->savedPath.empty())
    (void)OpenFileInOS(exported->savedPath);
  http::sendWorkbook(ctx.res, exported->file, exported->downloadName);
}
