#pragma once
// The chart of accounts window (templates/index/planos.html). Its refusal message comes from master_data_view.h.
#include "server/pages/templates.h"
#include "server/views/index_page.h"

// Sets TodosPlanos.
void addPlanosView(View& view, const IndexPage& page);
