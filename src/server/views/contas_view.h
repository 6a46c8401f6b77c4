#pragma once
// The cash boxes window (templates/index/contas.html). Its refusal message comes from master_data_view.h.
#include "server/pages/templates.h"
#include "server/views/index_page.h"

// Sets TodasContas.
void addContasView(View& view, const IndexPage& page);
