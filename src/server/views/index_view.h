#pragma once
// The main ledger page as one view model: the page-wide values, then each
// part's own builder (views/<part>_view.h) beside its partial template
// (templates/index/<part>.html). The templates are logic-less, so every
// comparison, selection and formatted value is decided in those builders.
#include "server/views/ledger_filter.h"
#include "server/pages/templates.h"
#include "server/views/index_page.h"

// The windows the query string asks to find open (modal_* parameters).
IndexModals readIndexModals(const Fields& fields);

View buildIndexView(const IndexPage& page);
