#pragma once
// The recurring entries window of the main page (templates/index/recorrencias.html).
#include "server/pages/templates.h"
#include "server/views/index_page.h"

// Sets Recorrencias (the table's rows), RecorrenciasVazia, HorizonteRecorrencias
// and RecorrenciasData (the records for the window's script, as JSON).
void addRecorrenciasView(View& view, const IndexPage& page);
