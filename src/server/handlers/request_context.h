#pragma once
// The context every route of the web application runs with.
#include <functional>
#include <string>

#include "http/helpers.h"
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

// A route that only a form post acts on: any other method is sent to the page
// where the form lives.
inline Handler postOnly(std::string formPage, Handler next) {
  return [formPage = std::move(formPage), next = std::move(next)](RequestContext& ctx) {
    if (ctx.req.method != "POST") return http::redirect(ctx.res, formPage);
    next(ctx);
  };
}
