// The dashboard page of one period, shown in a window of the main page.
#include "i18n/dictionary.h"
#include "server/views/dashboard_view.h"
#include "server/handlers/handlers.h"
#include "http/helpers.h"
#include "server/pages/page.h"
#include "server/server.h"

void handleDashboard(RequestContext& ctx) {
  // requireAuth has already applied a set_lang switch to the session and cookie.
  const QueryPairs query = http::parseQuery(ctx.req.query);
  const DashboardRequest request = parseDashboardRequest(query);
  DashboardData data = ctx.server.DashboardRepo.GetDashboardData(request.DataIni, request.DataFim, request.Caixas, request.Planos, ctx.user);
  const std::string lang = i18n::NormalizeLang(ctx.user.Lang);
  renderPage(ctx, "dashboard.html", buildDashboardView(makeDashboardPage(std::move(data), query, lang)), lang);
}
