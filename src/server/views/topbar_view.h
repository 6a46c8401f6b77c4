#pragma once
// The top bar of the main page (templates/index/topbar.html): menus, language links, user.
#include "server/pages/templates.h"
#include "server/views/index_page.h"

// Sets Languages and ShowImportMDB.
void addTopbarView(View& view, const IndexPage& page);
