#pragma once
// When an entry is overdue: live, not yet cleared, and due on a day before
// today. The SQL of the balance panel counts by the same rule.
#include <string_view>

#include "models/fluxo.h"

bool isVencido(const Fluxo& f, std::string_view hoje);
