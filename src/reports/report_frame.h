#pragma once
// What the six report pages share: the one-line description of the filters,
// the query string that repeats a request, and the opening and closing of the
// page around each report's table.
#include <string>
#include <string_view>

#include "models/fluxo.h"

namespace reports {

// "Período ... [01/03/2024 até 31/03/2024] | Documento: 'NF' | ...", or T("all")
// when nothing filters. Plain text: the caller escapes it.
std::string formatFiltersDesc(std::string_view lang, const FiltrosFluxo& filtros);

// The request parameters of the report as a URL-encoded form text, keys in
// ascending byte order; read back through filtrosFromParams it gives the same
// filter.
std::string buildReportQueryString(std::string_view reportType, const FiltrosFluxo& filtros);

// The page up to the opening of the report's table: head, styles, action bar,
// title bar and filter bar. Title and description are escaped here.
std::string reportHeaderHTML(std::string_view title, std::string_view lang, std::string_view filtersDesc);

// Closes the page: the card, the data the page script reads, and the scripts.
// desktopOpen: the page also offers to open the workbook on this machine.
std::string reportFooterHTML(std::string_view lang, std::string_view reportType, const FiltrosFluxo& filtros,
                             bool desktopOpen = false);

}  // namespace reports
