#pragma once
// Shared by the sign-in and user-management HTTP tests: a server with a known
// administrator password, direct reads of its database file, and the session
// that a response hands out.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "db/sqlite.h"
#include "server/auth/session.h"
#include "support/http_server.h"

namespace auth_support {

using testing_support::ServerOptions;
using testing_support::TestServer;

inline constexpr const char* kAdminPassword = "senha-do-admin";

// These tests arrange the users table themselves.
inline ServerOptions withAdmin() {
  return ServerOptions{.env = {{"VARLO_ADMIN_PASSWORD", kAdminPassword}}, .sessionUsers = false};
}
inline ServerOptions withoutAdmin() { return ServerOptions{.sessionUsers = false}; }

inline std::unique_ptr<db::Connection> openDb(const TestServer& s) {
  auto conn = db::Connection::open((s.dataDir / "varlo.sqlite").string());
  EXPECT_TRUE(conn) << conn.error().message;
  return std::move(*conn);
}

// First column of the first row as text, or nullopt without a row.
inline std::optional<std::string> text(const TestServer& s, const std::string& sql, const db::Params& params = {}) {
  auto c = openDb(s);
  auto v = c->scalar(sql, params);
  if (!v || !*v) return std::nullopt;
  return db::asText(**v);
}

inline void exec(const TestServer& s, const std::string& sql, const db::Params& params = {}) {
  auto r = openDb(s)->execute(sql, params);
  ASSERT_TRUE(r) << sql << ": " << r.error().message;
}

inline std::string usersTable(const TestServer& s) {
  return text(s, "SELECT group_concat(id || ':' || nome || ':' || usuario || ':' || perfil || ':' || ativo || ':' || "
                 "senha, ';') FROM (SELECT * FROM usuarios ORDER BY id)")
      .value_or("");
}

// The user of the varlo_session cookie the response sets.
inline std::optional<SessionUser> sessionOf(const httplib::Result& r) {
  std::string header = testing_support::setCookieValue(r, "varlo_session");
  if (header.empty()) return std::nullopt;
  std::string value = header.substr(std::string("varlo_session=").size());
  value = value.substr(0, value.find(';'));
  return session::Signer(testing_support::kTestSessionKey).decode(value);
}

inline void expectRedirect(const httplib::Result& r, const std::string& location) {
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 303);
  EXPECT_EQ(r->get_header_value("Location"), location);
}

}  // namespace auth_support
