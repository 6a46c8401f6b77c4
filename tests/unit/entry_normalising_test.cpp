// The start-up clean-up of the entries: it must find and clean the rows that
// need it without reading the rest of the table, whose size it must not pay for.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>

#include "db/entry_indexes.h"
#include "db/schema.h"
#include "db/sqlite.h"
#include "support/files.h"

namespace {

struct Steps {
  int updates = 0;
  int fullScanSteps = 0;
};

// Counts, for every statement the connection finishes, the rows it stepped
// through a scan from end to end (of the table or of an index).
int onProfile(unsigned, void* ctx, void* stmt, void*) {
  auto* steps = static_cast<Steps*>(ctx);
  auto* st = static_cast<sqlite3_stmt*>(stmt);
  const std::string sql = sqlite3_sql(st) ? sqlite3_sql(st) : "";
  if (sql.starts_with("UPDATE")) ++steps->updates;
  steps->fullScanSteps += sqlite3_stmt_status(st, SQLITE_STMTSTATUS_FULLSCAN_STEP, 0);
  return 0;
}

TEST(EntryNormalising, CleansEachDirtyColumnReadingOnlyTheDirtyRows) {
  auto dir = testing_support::makeTempFolder("normalising");
  auto conn = db::Connection::open((dir / "varlo.sqlite").string());
  ASSERT_TRUE(conn);
  db::Connection& c = **conn;
  ASSERT_TRUE(db::migrateSchema(c));
  ASSERT_TRUE(c.exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
      "INSERT INTO fluxo (codigofluxo, codigocontas, datamovimento, numerodocumento, historico, codigoplanodecontas, "
      "valorentrada, valorsaida, confirmacao, excluido) "
      "SELECT i, 7, '2024-05-06 00:00:00', 'D1', 'Limpo', 3, 1.5, 2.5, 1, 'N' FROM n"));
  const struct {
    const char* column;
    const char* dirty;
    const char* clean;
  } cases[] = {
      {"valorentrada", "NULL", "0.0"},      {"valorsaida", "NULL", "0.0"},     {"confirmacao", "NULL", "0"},
      {"codigocontas", "NULL", "0"},        {"codigoplanodecontas", "NULL", "0"}, {"numerodocumento", "NULL", ""},
      {"historico", "NULL", ""},            {"excluido", "''", "N"},
  };
  std::int64_t id = 100;
  for (const auto& k : cases)
    ASSERT_TRUE(c.exec(std::string("UPDATE fluxo SET ") + k.column + " = " + k.dirty +
                       " WHERE codigofluxo = " + std::to_string(id++)));

  Steps steps;
  sqlite3_trace_v2(c.raw(), SQLITE_TRACE_PROFILE, onProfile, &steps);
  db::normaliseEntries(c);
  sqlite3_trace_v2(c.raw(), 0, nullptr, nullptr);

  EXPECT_EQ(steps.updates, 8);
  // Scanning the partial index counts as a scan too: the look-up and the
  // eight updates may each read the eight dirty rows, never the 3,000 others.
  const int dirtyRows = static_cast<int>(std::size(cases));
  EXPECT_LE(steps.fullScanSteps, (1 + 8) * dirtyRows) << "the clean-up read rows that needed nothing";
  id = 100;
  for (const auto& k : cases) {
    auto v = c.scalar(std::string("SELECT ") + k.column + " || '' FROM fluxo WHERE codigofluxo = " + std::to_string(id++));
    ASSERT_TRUE(v && *v);
    EXPECT_EQ(db::asText(**v), k.clean) << k.column;
  }
  auto rest = c.scalar(
      "SELECT COUNT(*) FROM fluxo WHERE codigofluxo NOT BETWEEN 100 AND 107 AND codigocontas = 7 AND "
      "numerodocumento = 'D1' AND historico = 'Limpo' AND codigoplanodecontas = 3 AND valorentrada = 1.5 AND "
      "valorsaida = 2.5 AND confirmacao = 1 AND excluido = 'N'");
  ASSERT_TRUE(rest && *rest);
  EXPECT_EQ(db::asInt(**rest), 3000 - 8) << "the clean rows stay as they were";
  conn->reset();
  std::filesystem::remove_all(dir);
}

}  // namespace
