#pragma once
// The ledger grid of the main page with its totals and action bar (templates/index/ledger.html).
#include "server/pages/templates.h"
#include "server/views/index_page.h"

// Sets Columns, Items, HasItems, NoRowsText, NoRowsDeleted, Totais and QuerySQL.
void addLedgerGridView(View& view, const IndexPage& page);
