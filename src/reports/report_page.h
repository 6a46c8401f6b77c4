#pragma once
// The frame every report writes around its table.
#include <string>
#include <string_view>

#include "reports/report_frame.h"
#include "reports/report_writer.h"
#include "i18n/dictionary.h"

namespace reports {

// The page up to the report's table.
inline void openReportPage(ReportWriter& w, std::string_view lang, std::string_view titleKey,
                           const FiltrosFluxo& filtros) {
  w.raw(reportHeaderHTML(i18n::T(lang, titleKey), lang, formatFiltersDesc(lang, filtros)));
}

inline void closeReportPage(ReportWriter& w, std::string_view lang, std::string_view reportType,
                            const FiltrosFluxo& filtros, bool desktopOpen) {
  w.raw(reportFooterHTML(lang, reportType, filtros, desktopOpen));
  w.flush();
}

}  // namespace reports
