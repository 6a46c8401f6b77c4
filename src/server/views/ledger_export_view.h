#pragma once
#include "server/pages/templates.h"
#include "server/views/index_page.h"

// The addresses of "export what is on screen": the page's own filter and
// order, every row, as CSV or as a workbook.
void addLedgerExportView(View& v, const IndexPage& p);
