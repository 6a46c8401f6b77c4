#include "db/entry_totals.h"

#include <fmt/core.h>

#include <array>

namespace db {
namespace {

// An amount the totals hold exactly: none, or a non-negative number of whole
// cents (the stored double is the one nearest its cents over 100).
std::string centsAmount(std::string_view v) {
  return fmt::format(
      "({0} IS NULL OR ((typeof({0}) = 'real' OR typeof({0}) = 'integer') AND {0} >= 0 AND {0} < 1e13 AND "
      "round({0} * 100) / 100.0 = {0}))",
      v);
}

// Whether the entry r (new, old, or the table's alias) is one the totals hold.
std::string regular(std::string_view r) {
  return fmt::format(
      "(({0}.excluido IS NULL OR (typeof({0}.excluido) = 'text' AND ({0}.excluido = 'N' OR {0}.excluido = 'S' OR "
      "{0}.excluido = '0' OR {0}.excluido = '1'))) AND "
      "({0}.confirmacao IS NULL OR (typeof({0}.confirmacao) = 'integer' AND ({0}.confirmacao = 0 OR "
      "{0}.confirmacao = 1))) AND "
      "({0}.codigocontas IS NULL OR typeof({0}.codigocontas) = 'integer') AND "
      "({0}.codigoplanodecontas IS NULL OR typeof({0}.codigoplanodecontas) = 'integer') AND {1} AND {2})",
      r, centsAmount(std::string(r) + ".valorentrada"), centsAmount(std::string(r) + ".valorsaida"));
}

// The keys of a regular entry; -1 marks the row of the irregular ones.
std::string cleared(std::string_view r) {
  return fmt::format("(CASE WHEN NOT {1} THEN -1 WHEN {0}.confirmacao = 1 THEN 1 ELSE 0 END)", r, regular(r));
}
// The deletion marker as the ledger's conditions read it: 'N' live, 'S'
// deleted, 'X' for the row of the irregular entries (neither).
std::string deletion(std::string_view r) {
  return fmt::format("(CASE WHEN NOT {1} THEN 'X' WHEN {0}.excluido IS NULL OR {0}.excluido = 'N' OR "
                     "{0}.excluido = '0' THEN 'N' "
                     "ELSE 'S' END)",
                     r, regular(r));
}
std::string transfer(std::string_view r) {
  return fmt::format("(CASE WHEN NOT {1} THEN -1 WHEN {0}.codigotransferencia IS NOT NULL THEN 1 ELSE 0 END)", r,
                     regular(r));
}
std::string cents(std::string_view r, std::string_view column) {
  return fmt::format("(CASE WHEN {1} THEN CAST(round(COALESCE({0}.{2}, 0) * 100) AS INTEGER) ELSE 0 END)", r,
                     regular(r), column);
}
std::string counted(std::string_view r) { return fmt::format("(CASE WHEN {} THEN 1 ELSE 0 END)", regular(r)); }
std::string irregular(std::string_view r) { return fmt::format("(CASE WHEN {} THEN 0 ELSE 1 END)", regular(r)); }

struct Table {
  const char* name;
  const char* create;
  // Key columns of the table, and how each is read from an entry r.
  std::vector<std::pair<std::string, std::string>> (*keys)(std::string_view r);
  // Which entries the table counts (all, or the live ones and the irregular).
  std::string (*holds)(std::string_view r);
};

std::vector<std::pair<std::string, std::string>> caixaKeys(std::string_view r) {
  return {{"datamovimento", std::string(r) + ".datamovimento"},
          {"codigocontas", std::string(r) + ".codigocontas"},
          {"confirmacao", cleared(r)},
          {"excluido", deletion(r)},
          // The due date counts only while the entry is open (overdue ones).
          {"dataocorrencia", fmt::format("(CASE WHEN {} = 0 THEN {}.dataocorrencia END)", cleared(r), r)}};
}
std::string holdsAll(std::string_view) { return "1"; }

std::vector<std::pair<std::string, std::string>> planoKeys(std::string_view r) {
  return {{"datamovimento", std::string(r) + ".datamovimento"},
          {"codigocontas", std::string(r) + ".codigocontas"},
          {"codigoplanodecontas", std::string(r) + ".codigoplanodecontas"},
          {"confirmacao", cleared(r)},
          {"excluido", deletion(r)},
          {"transferencia", transfer(r)}};
}
std::string holdsLive(std::string_view r) { return fmt::format("({} <> 'S')", deletion(r)); }

// The key columns carry the entries' own declared types, so that a bound
// compares with them exactly as with the entries' columns.
const std::array<Table, 2> kTables{{
    {"fluxo_totais_caixa",
     "CREATE TABLE IF NOT EXISTS fluxo_totais_caixa (datamovimento DATETIME, codigocontas INTEGER, "
     "confirmacao INTEGER NOT NULL, excluido CHAR(1) NOT NULL, dataocorrencia DATETIME, quantidade INTEGER NOT NULL, "
     "entradas INTEGER NOT NULL, saidas INTEGER NOT NULL, irregulares INTEGER NOT NULL)",
     caixaKeys, holdsAll},
    {"fluxo_totais_plano",
     "CREATE TABLE IF NOT EXISTS fluxo_totais_plano (datamovimento DATETIME, codigocontas INTEGER, "
     "codigoplanodecontas INTEGER, confirmacao INTEGER NOT NULL, excluido CHAR(1) NOT NULL, "
     "transferencia INTEGER NOT NULL, "
     "quantidade INTEGER NOT NULL, entradas INTEGER NOT NULL, saidas INTEGER NOT NULL, irregulares INTEGER NOT NULL)",
     planoKeys, holdsLive},
}};

// The keys, then the sums: a period's rows are read from the index alone.
const char* const kIndexes[] = {
    "DROP INDEX IF EXISTS fluxo_totais_caixa_chave",
    "DROP INDEX IF EXISTS fluxo_totais_plano_chave",
    "CREATE INDEX IF NOT EXISTS fluxo_totais_caixa_valores ON fluxo_totais_caixa "
    "(datamovimento, codigocontas, confirmacao, excluido, dataocorrencia, quantidade, entradas, saidas)",
    "CREATE INDEX IF NOT EXISTS fluxo_totais_plano_valores ON fluxo_totais_plano "
    "(datamovimento, codigocontas, codigoplanodecontas, confirmacao, excluido, transferencia, quantidade, entradas, "
    "saidas)",
    // Readers ask first whether any irregular entry exists.
    "CREATE INDEX IF NOT EXISTS fluxo_totais_caixa_irregulares ON fluxo_totais_caixa (irregulares) "
    "WHERE irregulares <> 0",
};

// The row of `t` whose keys are those of entry r.
std::string keyMatch(const Table& t, std::string_view r) {
  std::string out;
  for (const auto& [column, value] : t.keys(r)) {
    if (!out.empty()) out += " AND ";
    out += fmt::format("{} IS {}", column, value);
  }
  return out;
}

// Statements adding (sign +1) or taking away (-1) entry r to the totals of t.
std::string moveTotals(const Table& t, std::string_view r, int sign) {
  std::string columns, values;
  for (const auto& [column, value] : t.keys(r)) {
    columns += column + ", ";
    values += value + ", ";
  }
  const std::string where = keyMatch(t, r);
  std::string out = fmt::format(
      "UPDATE {0} SET quantidade = quantidade + ({1}) * {2}, entradas = entradas + ({1}) * {3}, "
      "saidas = saidas + ({1}) * {4}, irregulares = irregulares + ({1}) * {5} WHERE {6} AND {7};\n",
      t.name, sign, counted(r), cents(r, "valorentrada"), cents(r, "valorsaida"), irregular(r), where, t.holds(r));
  if (sign > 0) {
    out += fmt::format(
        "INSERT INTO {0} ({1}quantidade, entradas, saidas, irregulares) SELECT {2}{3}, {4}, {5}, {6} "
        "WHERE changes() = 0 AND {7};\n",
        t.name, columns, values, counted(r), cents(r, "valorentrada"), cents(r, "valorsaida"), irregular(r),
        t.holds(r));
  } else {
    out += fmt::format("DELETE FROM {} WHERE {} AND quantidade = 0 AND irregulares = 0;\n", t.name, where);
  }
  return out;
}

// The columns an entry's totals depend on: an update of any other column
// leaves them alone.
constexpr const char* kTotalColumns =
    "datamovimento, codigocontas, codigoplanodecontas, confirmacao, excluido, valorentrada, valorsaida, "
    "codigotransferencia, dataocorrencia";

struct Trigger {
  const char* name;
  std::string body;
};

std::vector<Trigger> triggers() {
  std::string onInsert, onDelete, onUpdate;
  for (const auto& t : kTables) {
    onInsert += moveTotals(t, "new", +1);
    onDelete += moveTotals(t, "old", -1);
    onUpdate += moveTotals(t, "old", -1) + moveTotals(t, "new", +1);
  }
  return {
      {"fluxo_totais_inclusao", "AFTER INSERT ON fluxo BEGIN\n" + onInsert + "END"},
      {"fluxo_totais_exclusao", "AFTER DELETE ON fluxo BEGIN\n" + onDelete + "END"},
      {"fluxo_totais_alteracao",
       fmt::format("AFTER UPDATE OF {} ON fluxo BEGIN\n{}END", kTotalColumns, onUpdate)},
  };
}

// The totals of t computed from the entries, in the table's column order.
std::string grouped(const Table& t) {
  std::string columns, groups;
  int n = 0;
  for (const auto& [column, value] : t.keys("f")) {
    columns += value + " AS " + column + ", ";
    groups += (groups.empty() ? "" : ", ") + std::to_string(++n);
  }
  return fmt::format(
      "SELECT {}SUM({}), SUM({}), SUM({}), SUM({}) FROM fluxo f WHERE {} GROUP BY {}", columns, counted("f"),
      cents("f", "valorentrada"), cents("f", "valorsaida"), irregular("f"), t.holds("f"), groups);
}

Result<bool> exists(Connection& conn, const std::string& type, const std::string& name) {
  auto v = conn.scalar("SELECT COUNT(*) FROM sqlite_master WHERE type = ? AND name = ?", {type, name});
  if (!v) return std::unexpected(v.error());
  return *v && db::asInt(**v) > 0;
}

Result<> createTriggers(Connection& conn) {
  for (const auto& tr : triggers()) {
    if (auto r = conn.exec(fmt::format("CREATE TRIGGER IF NOT EXISTS {} {}", tr.name, tr.body)); !r) return r;
  }
  return {};
}

Result<> dropTriggers(Connection& conn) {
  for (const auto& tr : triggers()) {
    if (auto r = conn.exec(fmt::format("DROP TRIGGER IF EXISTS {}", tr.name)); !r) return r;
  }
  return {};
}

Result<> refill(Connection& conn) {
  for (const auto& t : kTables) {
    if (auto r = conn.exec(fmt::format("DELETE FROM {}", t.name)); !r) return r;
    if (auto r = conn.exec(fmt::format("INSERT INTO {} {}", t.name, grouped(t))); !r) return r;
  }
  return {};
}

}  // namespace

Result<> createEntryTotals(Connection& conn) {
  bool complete = true;
  for (const auto& t : kTables) {
    auto there = exists(conn, "table", t.name);
    if (!there) return std::unexpected(there.error());
    complete = complete && *there;
  }
  for (const auto& tr : triggers()) {
    auto there = exists(conn, "trigger", tr.name);
    if (!there) return std::unexpected(there.error());
    complete = complete && *there;
  }
  auto createIndexes = [&]() -> Result<> {
    for (const char* ddl : kIndexes)
      if (auto r = conn.exec(ddl); !r) return wrap("erro criando totais", r.error());
    return {};
  };
  // Tables of an earlier version keep their rows and gain today's indexes.
  if (complete) return inTransaction(conn, createIndexes);
  return inTransaction(conn, [&]() -> Result<> {
    for (const auto& t : kTables)
      if (auto r = conn.exec(t.create); !r) return wrap("erro criando totais", r.error());
    if (auto r = createIndexes(); !r) return r;
    if (auto r = createTriggers(conn); !r) return wrap("erro criando totais", r.error());
    return refill(conn);
  });
}

bool isEntryTotalsTable(std::string_view table) {
  for (const auto& t : kTables)
    if (table == t.name) return true;
  return false;
}

Result<> rebuildEntryTotals(Connection& conn) { return refill(conn); }

Result<bool> entryTotalsInStep(Connection& conn) {
  for (const auto& t : kTables) {
    const std::string stored = fmt::format("SELECT * FROM {}", t.name);
    // The entries are grouped once; each side is then compared with the other.
    auto differs = conn.scalar(fmt::format(
        "WITH g AS MATERIALIZED ({0}) SELECT EXISTS (SELECT * FROM g EXCEPT {1}) OR EXISTS ({1} EXCEPT SELECT * FROM g)",
        grouped(t), stored));
    if (!differs) return std::unexpected(differs.error());
    if (*differs && db::asInt(**differs) != 0) return false;
  }
  return true;
}

Result<bool> repairEntryTotals(Connection& conn) {
  auto inStep = entryTotalsInStep(conn);
  if (!inStep) return std::unexpected(inStep.error());
  if (*inStep) return false;
  if (auto r = inTransaction(conn, [&] { return refill(conn); }); !r) return std::unexpected(r.error());
  return true;
}

Result<bool> entryTotalsIrregular(Connection& conn) {
  auto v = conn.scalar("SELECT EXISTS (SELECT 1 FROM fluxo_totais_caixa WHERE irregulares <> 0)");
  if (!v) return std::unexpected(v.error());
  return *v && db::asInt(**v) != 0;
}

Result<> suspendEntryTotals(Connection& conn) { return dropTriggers(conn); }

Result<> resumeEntryTotals(Connection& conn) {
  if (auto r = refill(conn); !r) return r;
  return createTriggers(conn);
}

}  // namespace db
