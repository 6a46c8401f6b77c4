#pragma once
// The dashboard page: its parameters, read from the query string, and the view
// model its template renders. The template is logic-less, so every formatted
// value, colour choice and address is decided here.
#include <string>
#include <utility>
#include <vector>

#include "models/dashboard.h"
#include "core/fields.h"
#include "server/pages/templates.h"

// The query string as (name, value) pairs in their order, a name repeated
// once per value, values already decoded.
using QueryPairs = FieldPairs;

struct DashboardRequest {
  std::string DataIni;  // first value, empty when absent
  std::string DataFim;
  // All values of the first of caixas[], caixas, caixa[], caixa that is
  // present (blank values included), and likewise planos[], planos,
  // plano_contas[], plano_contas.
  std::vector<std::string> Caixas;
  std::vector<std::string> Planos;
};

DashboardRequest parseDashboardRequest(const QueryPairs& query);

// The address of this page in another language: "?" and the current query
// with set_lang replaced (or added) by lang, every name and value
// percent-encoded again.
std::string dashboardLangUrl(const QueryPairs& query, const std::string& lang);

struct DashboardPage {
  DashboardData Data;  // CaixaText and PlanoText filled
  std::string Lang;
  std::string LangUrlPt, LangUrlEn, LangUrlEs;
};

// Completes the figures with what the page adds: the texts describing the
// box and category selections in lang (the count includes blank values) and
// the three language links.
DashboardPage makeDashboardPage(DashboardData data, const QueryPairs& query, const std::string& lang);

// The page's view model. The dictionary ("t"), "Lang" and "User" are added by
// the renderer like on every page.
View buildDashboardView(const DashboardPage& page);
