#pragma once
#include <httplib.h>

#include "server/router.h"

struct Server;

// Sends every request of every method through the router. A handler that
// throws ends its own request (logged, answered 500, connection closed); the
// server keeps serving.
void attachRouter(httplib::Server& http, const Router& router, Server& server);
