#pragma once
// The Access import window (templates/index/import.html).
#include "server/pages/templates.h"
#include "server/views/index_page.h"

// Sets ImportSuccess, ImportError and ImportHasStatus (the status box shows the
// outcome of a plain form post that came back here).
void addImportView(View& view, const IndexPage& page);
