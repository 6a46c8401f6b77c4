#pragma once
// The context every route of the web application runs with.
#include <functional>

#include "http/request.h"
#include "http/response.h"
#include "http/router.h"
#include "models/session_user.h"

struct Server;

// What a handler works with: the request, the response being built, the
// server's repositories, and the user that the access check attached.
struct RequestContext {
  const http::Request& req;
  http::Response& res;
  Server& server;
  SessionUser user;
};

using Handler = std::function<void(RequestContext&)>;
using Router = http::BasicRouter<RequestContext>;
