#pragma once
// A running server and a direct connection to its database file, for HTTP
// tests that arrange rows first and check what the handlers stored.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "db/sqlite.h"
#include "support/http_server.h"

namespace testing_support {

class ServerDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto conn = db::Connection::open((server_.dataDir / "varlo.sqlite").string());
    ASSERT_TRUE(conn) << conn.error().message;
    db_ = std::move(*conn);
  }

  void exec(const std::string& sql, const db::Params& params = {}) {
    auto r = db_->execute(sql, params);
    ASSERT_TRUE(r) << sql << ": " << r.error().message;
  }
  // First column of the first row as text, or nullopt without a row or with NULL.
  std::optional<std::string> text(const std::string& sql, const db::Params& params = {}) {
    auto v = db_->scalar(sql, params);
    if (!v || !*v || std::holds_alternative<std::nullptr_t>(**v)) return std::nullopt;
    return db::asText(**v);
  }
  TestServer server_;
  std::unique_ptr<db::Connection> db_;
};

}  // namespace testing_support
