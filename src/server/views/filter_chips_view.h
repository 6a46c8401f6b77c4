#pragma once
#include "server/pages/templates.h"
#include "server/views/index_page.h"

// The filters in force as chips above the grid, at every width: each says
// what it keeps and links to the same view without it.
void addFilterChipsView(View& v, const IndexPage& p);
