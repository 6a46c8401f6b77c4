#pragma once
// The financial report windows (templates/index/relatorio.html): the request
// form, the viewer and the help.
#include "server/pages/templates.h"
#include "server/views/index_page.h"

// Sets Relatorio: Lang; Caixas (Code, Descricao); Planos (Code, Label: the
// name with its kind in parentheses); Reports, one per report in the order of
// the form's buttons and the help's tabs (Type, Label, Icon, HelpLabel, and the
// help panel's Title and Cards with Icon, Title and Text).
void addRelatorioView(View& view, const IndexPage& page);
