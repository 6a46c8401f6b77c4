#pragma once
// The users window (templates/index/usuarios.html), shown to administrators only.
#include "server/pages/templates.h"
#include "server/views/index_page.h"

// Sets TodosUsuarios.
void addUsuariosView(View& view, const IndexPage& page);
