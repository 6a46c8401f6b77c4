#pragma once
// Where a posted form sends the browser back: the form's "redirect" field,
// else the query's, else the Referer's path; only a path of this site, "/"
// otherwise.
#include <string>

#include "http/request.h"

namespace return_address {

std::string of(const http::Request& req);

}  // namespace return_address
