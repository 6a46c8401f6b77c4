#pragma once
// The "Highlight rows" switch of the ledger, remembered across visits in a
// cookie that the page script writes whenever the switch changes.
#include <string>

#include "core/fields.h"
#include "http/request.h"

namespace destacar_linhas {

inline constexpr const char* kCookie = "varlo_destacar";

// The cookie ("1" or "0") when the browser holds one; otherwise the filter's
// own flag when the address names it; otherwise on, so that overdue entries
// show until the user turns the marking off.
bool resolve(const http::Request& req, const Fields& query);

}  // namespace destacar_linhas
