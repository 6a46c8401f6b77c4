// The entries table's indexes and the start-up clean-up: a file from before
// the indexes gets them when it is opened (at start and when a restore puts it
// in place) and keeps its rows; values other programs leave behind are still
// cleaned at the next start; a clean file keeps the clean-up's index empty.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "db/database.h"
#include "db/entry_totals.h"
#include "db/init.h"
#include "support/files.h"

namespace fs = std::filesystem;

namespace {

// A file as versions without indexes wrote it: the entries table alone, two
// entries, one of them with the NULLs imports used to leave.
void writeOldFile(const fs::path& file) {
  auto conn = db::Connection::open(file.string());
  ASSERT_TRUE(conn) << conn.error().message;
  ASSERT_TRUE((*conn)->exec(
      "CREATE TABLE fluxo (codigocontas INTEGER, codigofluxo INTEGER PRIMARY KEY AUTOINCREMENT, datamovimento "
      "DATETIME, numerodocumento VARCHAR(20), historico VARCHAR(200), codigoplanodecontas INTEGER, valorentrada "
      "FLOAT, valorsaida FLOAT, dataocorrencia DATETIME, datacadastro DATETIME, confirmacao INTEGER DEFAULT 0, "
      "observacao VARCHAR(510), usuario VARCHAR(80), dataatualizacao DATETIME, datainclusao DATETIME, excluido "
      "CHAR(1) NOT NULL DEFAULT 'N', conta VARCHAR(30))"));
  ASSERT_TRUE((*conn)->exec(
      "INSERT INTO fluxo (codigofluxo, codigocontas, datamovimento, historico, valorentrada, valorsaida, excluido) "
      "VALUES (1, 1, '2024-01-02 00:00:00', 'Venda', 10, 0, 'N'), (2, NULL, '2024-01-03 00:00:00', NULL, NULL, 5, '')"));
}

std::int64_t count(db::Database& database, const std::string& sql) {
  auto lease = database.acquire();
  EXPECT_TRUE(lease);
  auto v = (*lease)->scalar(sql);
  EXPECT_TRUE(v && *v) << sql;
  return v && *v ? db::asInt(**v) : -1;
}

constexpr const char* kIndexCount =
    "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name IN ('fluxo_movimento', "
    "'fluxo_movimento_valores', 'fluxo_a_normalizar', 'fluxo_movimento_textos')";
// The two entries of the old file (start-up adds its sample entries to a file
// without cash boxes).
constexpr const char* kOldRows =
    "SELECT COUNT(*) FROM fluxo WHERE (codigofluxo = 1 AND historico = 'Venda' AND valorentrada = 10) OR "
    "(codigofluxo = 2 AND valorsaida = 5)";
constexpr const char* kUncleanRows =
    "SELECT COUNT(*) FROM fluxo WHERE valorentrada IS NULL OR codigocontas IS NULL OR historico IS NULL OR "
    "excluido = ''";

// The old file's sale as the text index finds it.
constexpr const char* kIndexedSales = "SELECT COUNT(*) FROM fluxo_texto WHERE fluxo_texto MATCH 'historico : \"venda\"'";

class EntryIndexes : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = testing_support::makeTempFolder("indexes"); }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(EntryIndexes, AFileFromBeforeGetsThemAtStartAndKeepsItsRows) {
  const fs::path file = dir_ / "varlo.sqlite";
  writeOldFile(file);
  for (int start = 0; start < 2; ++start) {
    auto handle = db::InitDB(file.string(), "");
    ASSERT_TRUE(handle) << handle.error().message;
    EXPECT_EQ(count(**handle, kIndexCount), 4) << "start " << start;
    EXPECT_EQ(count(**handle, kIndexedSales), 1) << "start " << start;
    EXPECT_EQ(count(**handle, kOldRows), 2);
    EXPECT_EQ(count(**handle, kUncleanRows), 0);
    EXPECT_EQ(count(**handle, "SELECT COUNT(*) FROM fluxo INDEXED BY fluxo_a_normalizar WHERE valorentrada IS NULL OR "
                               "valorsaida IS NULL OR confirmacao IS NULL OR codigocontas IS NULL OR "
                               "codigoplanodecontas IS NULL OR numerodocumento IS NULL OR historico IS NULL OR "
                               "excluido IS NULL OR excluido = ''"),
              0);
    (*handle)->close();
  }
}

TEST_F(EntryIndexes, ValuesAnotherProgramLeavesAreCleanedAtTheNextStart) {
  const fs::path file = dir_ / "varlo.sqlite";
  {
    auto handle = db::InitDB(file.string(), "");
    ASSERT_TRUE(handle) << handle.error().message;
    (*handle)->close();
  }
  {
    // Another program writes straight into the file.
    auto conn = db::Connection::open(file.string());
    ASSERT_TRUE(conn);
    ASSERT_TRUE((*conn)->exec("INSERT INTO fluxo (codigofluxo, datamovimento, excluido) VALUES (7, "
                              "'2024-05-01 00:00:00', '')"));
  }
  auto handle = db::InitDB(file.string(), "");
  ASSERT_TRUE(handle) << handle.error().message;
  EXPECT_EQ(count(**handle, kUncleanRows), 0);
  EXPECT_EQ(count(**handle, "SELECT COUNT(*) FROM fluxo WHERE codigofluxo = 7 AND valorentrada = 0 AND "
                            "valorsaida = 0 AND codigocontas = 0 AND historico = '' AND excluido = 'N'"),
            1);
  (*handle)->close();
}

TEST_F(EntryIndexes, ARestoredFileFromBeforeGetsThem) {
  const fs::path file = dir_ / "varlo.sqlite";
  auto handle = db::InitDB(file.string(), "");
  ASSERT_TRUE(handle) << handle.error().message;
  const fs::path old = dir_ / "antigo.sqlite";
  writeOldFile(old);
  auto swapped = (*handle)->swap([&](db::Replacement& r) { return r.install(old.string()); });
  ASSERT_TRUE(swapped) << swapped.error().message;
  EXPECT_EQ(count(**handle, kIndexCount), 4);
  EXPECT_EQ(count(**handle, kOldRows), 2);
  EXPECT_EQ(count(**handle, kUncleanRows), 0);
  EXPECT_EQ(count(**handle, kIndexedSales), 1);
  // The entries' kept totals arrive with it, filled from its entries.
  EXPECT_EQ(count(**handle, "SELECT SUM(quantidade) FROM fluxo_totais_caixa"),
            count(**handle, "SELECT COUNT(*) FROM fluxo"));
  {
    auto lease = (*handle)->acquire();
    ASSERT_TRUE(lease);
    auto inStep = db::entryTotalsInStep(**lease);
    ASSERT_TRUE(inStep) << inStep.error().message;
    EXPECT_TRUE(*inStep);
  }
  (*handle)->close();
}

}  // namespace
