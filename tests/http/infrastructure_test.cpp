// The small endpoints every instance serves, byte for byte, and the access levels.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>

#include "support/http_server.h"

using testing_support::TestServer;

namespace {

// Fetches the ping document, checks its content type and closing newline, and hands back the
// parsed JSON so tests can look at single keys. It returns a value, so it uses EXPECT: the ASSERT
// macros compile only in functions returning void.
nlohmann::json ping(const TestServer& s) {
  auto r = s.client().Get("/api/ping");
  EXPECT_TRUE(r);
  EXPECT_EQ(r->get_header_value("Content-Type"), "application/json");
  EXPECT_EQ(r->body.back(), '\n');
  return nlohmann::json::parse(r->body);
}

}  // namespace

TEST(InfrastructureHttp, PingHeartbeatAndWindowClosed) {
  TestServer s;
  // The first ping is matched as raw text, because parsing would hide key order, spacing and the
  // final newline. The optional exponent covers a very short uptime printed as, say, 5.1e-05.
  auto r = s.client().Get("/api/ping");
  ASSERT_TRUE(r);
  // Keys in alphabetical order, zero time before the first heartbeat.
  std::regex shape(
      R"(^\{"app":"varlo-app","has_had_client":false,"last_heartbeat":"0001-01-01T00:00:00Z","pid":\d+,"uptime_seconds":\d+\.\d+(e-?\d+)?\}\n$)");
  EXPECT_TRUE(std::regex_match(r->body, shape)) << r->body;

  // Sent before the heartbeat on purpose: closing a window must not count as having had a client,
  // and once a heartbeat has arrived the flag could no longer show that.
  auto closed = s.client().Post("/api/window-closed", "", "application/json");
  ASSERT_TRUE(closed);
  EXPECT_EQ(closed->body, R"({"status":"ok"})");
  EXPECT_FALSE(ping(s)["has_had_client"].get<bool>());

  auto hb = s.client().Post("/api/heartbeat", "", "application/json");
  ASSERT_TRUE(hb);
  // Fifteen bytes is exactly {"status":"ok"}, so unlike ping this reply has no newline at the end.
  EXPECT_EQ(hb->body.size(), 15u);
  EXPECT_EQ(hb->body, R"({"status":"ok"})");
  auto after = ping(s);
  EXPECT_TRUE(after["has_had_client"].get<bool>());
  std::string last = after["last_heartbeat"];
  EXPECT_TRUE(std::regex_match(last, std::regex(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(Z|[+-]\d\d:\d\d)$)"))) << last;
  // The zero time also fits the pattern above, so only this line proves that the heartbeat was
  // recorded.
  EXPECT_NE(last, "0001-01-01T00:00:00Z");
  EXPECT_GT(after["uptime_seconds"].get<double>(), 0.0);
}

TEST(InfrastructureHttp, StaticFilesLogoAndManifest) {
  TestServer s;
  auto a = s.client().Get("/static/app.js");
  auto b = s.client().Get("/style/app.js");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->status, 200);
  EXPECT_EQ(a->body, b->body);
  EXPECT_NE(a->body.find("/api/heartbeat"), std::string::npos);

  auto missing = s.client().Get("/static/missing.js");
  EXPECT_EQ(missing->status, 404);
  // The prefix is 18 characters long, which leaves the end of the body, such as a newline,
  // unchecked.
  EXPECT_EQ(missing->body.substr(0, 18), "404 page not found");

  // Range and conditional requests on a served file.
  auto part = s.client().Get("/static/app.js", {{"Range", "bytes=0-9"}});
  EXPECT_EQ(part->status, 206);
  EXPECT_EQ(part->body, a->body.substr(0, 10));
  auto again = s.client().Get("/static/app.js", {{"If-None-Match", a->get_header_value("ETag")}});
  EXPECT_EQ(again->status, 304);

  auto manifest = s.client().Get("/manifest.json");
  EXPECT_EQ(manifest->get_header_value("Content-Type"), "application/json");
  auto m = nlohmann::json::parse(manifest->body);
  EXPECT_EQ(m["name"], "Varlo - Financeiro Inteligente");
  EXPECT_EQ(m["start_url"], "index.php");
  EXPECT_EQ(m["icons"][0]["sizes"], "192x192 512x512");

  auto logo = s.client().Get("/logo.png");
  EXPECT_EQ(logo->get_header_value("Content-Type"), "image/png");
  // Byte 0 of a PNG signature is 0x89, so the letters start at index 1.
  EXPECT_EQ(logo->body.substr(1, 3), "PNG");
  // A logo in the working directory wins over the compiled-in one.
  std::ofstream(s.dataDir / "logo.png") << "\x89PNG-local";
  // The server is already running and has served the other logo once, so the local file must be
  // noticed without a restart.
  auto local = s.client().Get("/logo.png");
  EXPECT_EQ(local->body, "\x89PNG-local");
}

TEST(InfrastructureHttp, AccessLevels) {
  TestServer s;
  struct Case {
    std::string path;
    httplib::Headers headers;
    int status;
    std::string location;
  };
  // No session leads to /login, a plain user on an administrator's page goes to /, and an
  // administrator gets past the check to the ordinary trailing-slash redirect. The client does not
  // follow redirects by default, so the 303 or 301 itself is what is compared.
  const std::vector<Case> cases = {
      {"/", {}, 303, "/login"},
      {"/index.php", {}, 303, "/login"},
      {"/contas", {}, 303, "/login"},
      {"/saida/", {}, 303, "/login"},
      {"/usuarios", TestServer::userHeaders(), 303, "/"},
      {"/backup", TestServer::userHeaders(), 303, "/"},
      {"/backups/x.sqlite", TestServer::userHeaders(), 303, "/"},
      {"/backups", TestServer::adminHeaders(), 301, "/backups/"},
      // A forged profile breaks the signature.
      {"/usuarios", {{"Cookie", "varlo_session=" + std::string("eyJpZCI6MSwibm9tZSI6IngiLCJ1c3VhcmlvIjoieCIsInBlcmZpbCI6ImFkbWluIiwibGFuZyI6InB0In0=.AAAA")}}, 303, "/login"},
  };
  for (const auto& c : cases) {
    auto r = s.client().Get(c.path, c.headers);
    ASSERT_TRUE(r) << c.path;
    EXPECT_EQ(r->status, c.status) << c.path;
    EXPECT_EQ(r->get_header_value("Location"), c.location) << c.path;
  }
}

TEST(InfrastructureHttp, SaidaFolderIsCreatedOnRequest) {
  TestServer s;
  // Removed after start-up, so the folder found below can only come from the request.
  std::filesystem::remove_all(s.dataDir / "saida");
  // The listing is for administrators, and so is a file nobody recorded as his.
  auto r = s.client().Get("/saida/", TestServer::adminHeaders());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, "<pre>\n</pre>\n");
  EXPECT_TRUE(std::filesystem::is_directory(s.dataDir / "saida"));
  std::ofstream(s.dataDir / "saida" / "relatorio.xlsx") << "xlsx";
  auto file = s.client().Get("/saida/relatorio.xlsx", TestServer::adminHeaders());
  EXPECT_EQ(file->body, "xlsx");
  // The file exists, yet a user gets 404 and not the redirect that /backups gives.
  EXPECT_EQ(s.client().Get("/saida/relatorio.xlsx", TestServer::userHeaders())->status, 404);
  std::filesystem::create_directories(s.dataDir / "saida" / "março 2024");
  auto listed = s.client().Get("/saida/", TestServer::adminHeaders());
  ASSERT_TRUE(listed);
  // Link targets are percent-encoded UTF-8 (ç is %C3%A7, a space %20) while the visible names stay
  // readable. A folder gets a trailing slash in both places.
  EXPECT_EQ(listed->body,
            "<pre>\n<a href=\"mar%C3%A7o%202024/\">março 2024/</a>\n<a href=\"relatorio.xlsx\">relatorio.xlsx</a>\n</pre>\n");
  auto escape = s.client().Get("/saida/../varlo.sqlite", TestServer::userHeaders());
  // Only success is ruled out; the exact refusal is left open.
  EXPECT_NE(escape->status, 200);
}

// Folders the program makes are 0755 (0775 for a missing saida made on
// request); folders that exist keep whatever mode their owner gave them.
TEST(InfrastructureHttp, FolderModesAreSetOnlyOnCreation) {
  namespace fs = std::filesystem;
  // The mask keeps the setuid, setgid and sticky bits too, so a stray one would also fail the
  // comparison.
  auto modeOf = [](const fs::path& p) { return static_cast<unsigned>(fs::status(p).permissions() & fs::perms::mask); };
  {
    TestServer fresh;
    EXPECT_EQ(modeOf(fresh.dataDir / "backups"), 0755u);
    EXPECT_EQ(modeOf(fresh.dataDir / "saida"), 0755u);
    fs::remove_all(fresh.dataDir / "saida");
    // A user's request is enough to create the folder, so the status is not checked here. A umask
    // of 022 would cut 0775 down to 0755, which the next line would catch.
    ASSERT_TRUE(fresh.client().Get("/saida/", TestServer::userHeaders()));
    EXPECT_EQ(modeOf(fresh.dataDir / "saida"), 0775u);
  }
  auto dir = testing_support::makeTempFolder("modes");
  for (const char* name : {"backups", "saida"}) {
    fs::create_directories(dir / name);
    // 0700 differs from both modes the program uses, so a change made by the server at start-up or
    // on request would show.
    fs::permissions(dir / name, fs::perms::owner_all);
  }
  {
    TestServer s({.dataDir = dir});
    auto r = s.client().Get("/saida/", TestServer::adminHeaders());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(modeOf(dir / "backups"), 0700u);
    EXPECT_EQ(modeOf(dir / "saida"), 0700u);
  }
  fs::remove_all(dir);
}

TEST(InfrastructureHttp, ApiExitEndsTheProcessWithStatusZero) {
  TestServer s;
  auto r = s.client().Post("/api/exit", "", "application/json");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, R"({"status":"shutting_down"})");
  EXPECT_EQ(r->body.size(), 26u);
  // The reply has arrived in full before the wait begins, so the process must answer first and
  // exit afterwards. The log text is read once it has ended.
  EXPECT_EQ(s.waitExit(), 0);
  EXPECT_NE(s.stderrText().find("Encerrando aplicativo..."), std::string::npos);
}
