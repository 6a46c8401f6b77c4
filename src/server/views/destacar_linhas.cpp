#include "server/views/destacar_linhas.h"

#include "http/helpers.h"

namespace destacar_linhas {

bool resolve(const http::Request& req, const Fields& query) {
  // The cookie wins over the address: links of the page carry the filter as it
  // was drawn, and a switch turned off since must not come back on with them.
  if (auto stored = http::cookie(req, kCookie); stored && (*stored == "1" || *stored == "0")) return *stored == "1";
  if (query.has("destacar_linhas")) return query.first("destacar_linhas") == "1";
  return true;
}

}  // namespace destacar_linhas
