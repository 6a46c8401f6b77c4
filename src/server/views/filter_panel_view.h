#pragma once
// The filter panel of the main page (templates/index/filters.html).
#include "server/pages/templates.h"
#include "server/views/index_page.h"

// Sets Filtros (the ledger filter's fields), the checklists Caixas and Planos (also the choices of the entry and dashboard windows) and the tooltips of the deleted-entry boxes.
void addFilterPanelView(View& view, const IndexPage& page);
