#pragma once
// A prepared database file (migration and seed run on every file the handle
// opens, as in the program) in a temporary folder that is also the working
// directory, with a BackupRepository over it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>

#include "db/database.h"
#include "db/init.h"
#include "maintenance/backup_repository.h"
#include "support/files.h"

namespace testing_support {

class BackupStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousDir_ = std::filesystem::current_path();
    dir_ = makeTempFolder("backup");
    std::filesystem::current_path(dir_);
    dbPath_ = (dir_ / "varlo.sqlite").string();
    auto handle = db::Database::open(dbPath_, [](db::Connection& c) { return db::prepareDatabase(c, ""); });
    ASSERT_TRUE(handle) << handle.error().message;
    db_ = *handle;
    repo_ = std::make_unique<BackupRepository>(*db_);
  }
  void TearDown() override {
    repo_.reset();
    db_->close();
    std::filesystem::current_path(previousDir_);
    ::chmod(dir_.c_str(), 0755);
    std::filesystem::remove_all(dir_);
  }

  void exec(const std::string& sql, const db::Params& params = {}) {
    auto r = db_->run(sql, params);
    ASSERT_TRUE(r) << sql << ": " << r.error().message;
  }
  // First column of the first row, as text ("" for none or NULL).
  std::string text(const std::string& sql, const db::Params& params = {}) {
    auto v = db_->withConnection([&](db::Connection& c) { return c.scalar(sql, params); });
    return v && *v ? db::asText(**v) : "";
  }
  std::int64_t count(const std::string& sql) { return std::stoll("0" + text(sql)); }

  // A value read straight from another database file.
  static std::string textIn(const std::filesystem::path& file, const std::string& sql) {
    auto conn = db::Connection::open(file.string());
    if (!conn) return "erro: " + conn.error().message;
    auto v = (*conn)->scalar(sql);
    return v && *v ? db::asText(**v) : "";
  }

  std::filesystem::path previousDir_;
  std::filesystem::path dir_;
  std::string dbPath_;
  std::shared_ptr<db::Database> db_;
  std::unique_ptr<BackupRepository> repo_;
};

}  // namespace testing_support
