#pragma once
#include "server/pages/templates.h"
#include "server/views/index_page.h"

// The balance panel: each box the user may see with its balances and open
// amounts, each linking to the ledger filtered by it, and the total row; the
// page title with the count of overdue entries; the overdue marking switch.
void addSaldosCaixasView(View& v, const IndexPage& p);
