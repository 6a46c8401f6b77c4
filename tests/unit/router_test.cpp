/*
 * Checks how paths are matched to registered patterns, which routes take oversized uploads
 * themselves, and what an exception in a handler does to the server. The first two tests query a
 * bare Router, while the last sends real requests to an in-process server.
 */
#include <gtest/gtest.h>

#include "http/router.h"
#include "support/in_process_server.h"

// A pattern ending in a slash covers everything below it, and the same path without the slash
// matches it with a redirect. Whatever else is unmatched falls to "/".
TEST(Router, MatchesExactSubtreeAndCatchAll) {
  Router r;
  Handler h = [](RequestContext&) {};
  for (auto p : {"/", "/static/", "/backups/", "/contas", "/contas/salvar", "/api/ping"}) r.handle(p, h);
  struct Case {
    std::string path, pattern, redirect;
  };
  const std::vector<Case> cases = {
      {"/contas", "/contas", ""},
      {"/contas/salvar", "/contas/salvar", ""},
      {"/contas/other", "/", ""},  // "/contas" is exact, so its children fall to the catch-all
      {"/static/app.js", "/static/", ""},
      {"/static/vendor/x/y.css", "/static/", ""},
      {"/static", "/static/", "/static/"},
      {"/backups", "/backups/", "/backups/"},
      {"/index.php", "/", ""},
      {"/", "/", ""},
      {"/api/ping/x", "/", ""},
  };
  for (const auto& c : cases) {
    auto m = r.match(c.path);
    EXPECT_EQ(m.pattern, c.pattern) << c.path;
    EXPECT_EQ(m.redirectTo.value_or(""), c.redirect) << c.path;
  }
}

TEST(Router, OnlyUploadRoutesAnswerOversizedBodiesThemselves) {
  Router r;
  Handler h = [](RequestContext&) {};
  r.handle("/", h);
  r.handle("/fluxo/salvar", h);
  r.handleUploads("/importar_fluxo", h);
  EXPECT_TRUE(r.answersOversizeUploads("/importar_fluxo"));
  EXPECT_FALSE(r.answersOversizeUploads("/fluxo/salvar"));
  EXPECT_FALSE(r.answersOversizeUploads("/importar_fluxo/x"));  // falls to the catch-all
  // Registering a route for uploads must also leave it reachable through the ordinary match.
  EXPECT_TRUE(r.match("/importar_fluxo").handler);
}

// The exception must become a 500 response instead of ending the server.
TEST(Router, AFaultingHandlerEndsOnlyItsOwnRequest) {
  testing_support::InProcessServer server;
  server.router.handle("/boom", [](RequestContext&) { throw std::runtime_error("falha de teste"); });
  server.router.handle("/ok", [](RequestContext& ctx) { ctx.res.setContent("ok", "text/plain"); });
  server.start();
  auto client = server.client();
  auto boom = client.Get("/boom");
  ASSERT_TRUE(boom);
  EXPECT_EQ(boom->status, 500);
  // Repeated requests show that the server keeps answering after the failure.
  for (int i = 0; i < 3; ++i) {
    auto ok = client.Get("/ok");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->body, "ok");
  }
}
