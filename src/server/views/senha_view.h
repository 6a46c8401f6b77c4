#pragma once
// The change-password window (templates/index/senha.html).
#include "server/pages/templates.h"
#include "server/views/index_page.h"

// Sets MessageSenha (Show, Text, Type).
void addSenhaView(View& view, const IndexPage& page);
