#pragma once
// A migrated SQLite file in a temporary folder with a FluxoRepository over it,
// for the ledger's repository tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "db/database.h"
#include "db/schema.h"
#include "repository/fluxo_repository.h"
#include "support/files.h"

namespace fluxo_test {

inline const SessionUser kAdmin{1, "Administrador", "admin", "admin", "pt"};
inline const SessionUser kMaria{2, "Maria Silva", "maria", "usuario", "pt"};
inline const SessionUser kJose{3, "Jose Souza", "jose", "usuario", "pt"};

class LedgerDb : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing_support::makeTempFolder("fluxo");
    auto handle = db::Database::open((dir_ / "varlo.sqlite").string());
    ASSERT_TRUE(handle) << handle.error().message;
    db_ = *handle;
    auto lease = db_->acquire();
    ASSERT_TRUE(lease);
    ASSERT_TRUE(db::migrateSchema(**lease));
    repo_ = std::make_unique<FluxoRepository>(*db_);
  }
  void TearDown() override {
    repo_.reset();
    db_->close();
    std::filesystem::remove_all(dir_);
  }

  void exec(const std::string& sql, const db::Params& params = {}) {
    auto lease = db_->acquire();
    ASSERT_TRUE(lease);
    auto r = (*lease)->execute(sql, params);
    ASSERT_TRUE(r) << sql << ": " << r.error().message;
  }
  db::Value scalar(const std::string& sql, const db::Params& params = {}) {
    auto lease = db_->acquire();
    auto v = (*lease)->scalar(sql, params);
    return v && *v ? **v : db::Value(nullptr);
  }

  std::filesystem::path dir_;
  std::shared_ptr<db::Database> db_;
  std::unique_ptr<FluxoRepository> repo_;
};

}  // namespace fluxo_test
