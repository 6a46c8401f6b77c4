#pragma once
#include <httplib.h>

#include <functional>

#include "models/session_user.h"

struct Server;

// What a handler works with: the request, the response being built, the
// server's repositories, and the user that the access check attached.
struct RequestContext {
  const httplib::Request& req;
  httplib::Response& res;
  Server& server;
  SessionUser user;
};

using Handler = std::function<void(RequestContext&)>;
