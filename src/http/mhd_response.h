#pragma once
// Turns our Response into the library's: a body in memory is copied, a
// streamed body is read from its source piece by piece (a single slice of a
// file goes out with sendfile).
#include <microhttpd.h>

#include "http/response.h"

namespace http {

// nullptr when the library refuses the answer (out of memory).
MHD_Response* toMhdResponse(Response& res);

}  // namespace http
