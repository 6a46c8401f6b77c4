/*
 * Reads and writes the entries of a box for statement imports. The import finds the date span of
 * the lines, loads the stored entries within it, marks duplicates and inserts the rest, all on one
 * connection inside one transaction. Amounts are signed in memory but split into an income and an
 * expense column in the table, so reading subtracts one from the other.
 */
#include "import/statement_store.h"

#include "core/clock.h"

namespace {

// Takes an open connection so that ImportLines can call it within its own transaction. The bounds
// are compared as text, which follows the calendar because year, month and day come in that order
// at fixed width.
Result<std::vector<StoredEntry>> entriesOfBox(db::Connection& conn, std::int64_t box, const std::string& from,
                                              const std::string& to) {
  std::vector<StoredEntry> out;
  auto r = conn.query(
      "SELECT substr(datamovimento, 1, 10), COALESCE(valorentrada, 0) - COALESCE(valorsaida, 0), "
      "COALESCE(fitid, ''), COALESCE(historico, '') FROM fluxo WHERE codigocontas = ? AND datamovimento >= ? AND "
      "datamovimento <= ? AND COALESCE(excluido, 'N') NOT IN ('1', 'S')",
      {box, from + " 00:00:00", to + " 23:59:59"}, [&](db::Statement& row) {
        out.push_back({row.getText(0), toCents(db::asDouble(row.get(1))), row.getText(2), row.getText(3)});
        return true;
      });
  if (!r) return std::unexpected(r.error());
  return out;
}

}  // namespace

// Plain string comparison suffices for YYYY-MM-DD. A line counts by its date alone, even if its
// amount did not read; without any date both ends are empty.
std::pair<std::string, std::string> dateSpan(const std::vector<StatementLine>& lines) {
  std::string from, to;
  for (const auto& l : lines) {
    if (l.Date.empty()) continue;
    if (from.empty() || l.Date < from) from = l.Date;
    if (to.empty() || l.Date > to) to = l.Date;
  }
  return {from, to};
}

Result<bool> ExtratoRepository::BoxUsable(std::int64_t box, bool admin) {
  return db_.withConnection([&](db::Connection& conn) -> Result<bool> {
    auto v = conn.scalar("SELECT COALESCE(administrador, 0) FROM contas WHERE codigocontas = ?", {box});
    if (!v) return std::unexpected(v.error());
    // No such box, which is false for administrators as well; a failed query was returned as an
    // error above.
    if (!*v) return false;
    return admin || db::asInt(**v) != 1;
  });
}

Result<std::vector<StoredEntry>> ExtratoRepository::EntriesOfBox(std::int64_t box, const std::string& from,
                                                                 const std::string& to) {
  // An empty start is what dateSpan gives when no line has a date, so there is nothing to compare
  // with.
  if (from.empty()) return std::vector<StoredEntry>{};
  return db_.withConnection([&](db::Connection& conn) { return entriesOfBox(conn, box, from, to); });
}

Result<std::optional<nlohmann::json>> ExtratoRepository::LoadChoices(std::int64_t box) {
  return db_.withConnection([&](db::Connection& conn) -> Result<std::optional<nlohmann::json>> {
    auto v = conn.scalar("SELECT mapeamento FROM extrato_mapeamento WHERE codigocontas = ?", {box});
    if (!v) return std::unexpected(v.error());
    if (!*v) return std::nullopt;
    // With exceptions off, text that is no JSON comes back as discarded and is treated like a box
    // without saved choices.
    auto parsed = nlohmann::json::parse(db::asText(**v), nullptr, false);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
  });
}

Result<StatementOutcome> ExtratoRepository::ImportLines(std::int64_t box, const std::vector<StatementLine>& lines,
                                                        const std::vector<StatementChoice>& choices, bool byFitid,
                                                        const std::string& login,
                                                        const std::optional<nlohmann::json>& rememberChoices) {
  StatementOutcome outcome;
  const std::string now = clock_text::now();
  auto written = db_.withConnection([&](db::Connection& conn) {
    return db::inTransaction(conn, [&]() -> Result<> {
      // Resets the counts, so that they describe this run of the body alone.
      outcome = {};
      const auto [from, to] = dateSpan(lines);
      std::vector<StoredEntry> stored;
      if (!from.empty()) {
        auto entries = entriesOfBox(conn, box, from, to);
        if (!entries) return std::unexpected(entries.error());
        stored = std::move(*entries);
      }
      const auto duplicate = markDuplicates(lines, stored, byFitid);

      // Numbers on from the highest key in the whole table, deleted entries included; an empty
      // table starts at 1.
      std::int64_t next = 1;
      if (auto v = conn.scalar("SELECT COALESCE(MAX(codigofluxo), 0) + 1 FROM fluxo"); v && *v)
        next = std::max<std::int64_t>(1, db::asInt(**v));
      auto insert = conn.prepare(
          "INSERT INTO fluxo (codigofluxo, codigocontas, datamovimento, numerodocumento, historico, "
          "codigoplanodecontas, valorentrada, valorsaida, dataocorrencia, datacadastro, confirmacao, observacao, "
          "usuario, dataatualizacao, datainclusao, excluido, conta, fitid) "
          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, '', ?, ?, ?, 'N', '', ?)");
      if (!insert) return std::unexpected(insert.error());
      for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto& l = lines[i];
        // Choices pair with lines by index. A line beyond their end gets the defaults: category 0,
        // and left out if it is a duplicate.
        const StatementChoice choice = i < choices.size() ? choices[i] : StatementChoice{};
        if (!l.readable()) {
          ++outcome.Refused;
          continue;
        }
        if (duplicate[i] && !choice.IncludeDuplicate) {
          ++outcome.Skipped;
          continue;
        }
        const std::string day = l.Date + " 00:00:00";
        // At most one side is non-zero: -12.50 is stored as income 0 and expense 12.50, and
        // entriesOfBox later reads it back as -1250 cents.
        const double in = l.Amount > 0 ? l.Amount : 0, out = l.Amount < 0 ? -l.Amount : 0;
        // A missing id is stored as null, which entriesOfBox turns back into the empty text that
        // markDuplicates skips when matching by id.
        db::Value fitid = l.Fitid.empty() ? db::Value(nullptr) : db::Value(l.Fitid);
        // The values follow the question marks, not the column list: confirmacao, observacao,
        // excluido and conta are literals in the SQL and have no value here.
        auto bound = insert->bind({next, box, day, l.Document, l.Description, choice.Category, in, out, day, now,
                                   login, now, now, fitid});
        if (!bound) return std::unexpected(bound.error());
        if (auto stepped = insert->step(); !stepped) return std::unexpected(stepped.error());
        (void)insert->reset();
        // Advances only after a written row, so refused and skipped lines use up no number.
        ++next;
        ++outcome.Added;
      }
      if (rememberChoices) {
        // Keeps one row per box: a later import replaces the saved choices instead of adding to
        // them.
        auto saved = conn.execute(
            "INSERT INTO extrato_mapeamento (codigocontas, mapeamento, atualizado_em) VALUES (?, ?, ?) "
            "ON CONFLICT(codigocontas) DO UPDATE SET mapeamento = excluded.mapeamento, "
            "atualizado_em = excluded.atualizado_em",
            {box, rememberChoices->dump(), now});
        if (!saved) return std::unexpected(saved.error());
      }
      return {};
    });
  });
  // On failure the caller gets the error alone, and the counts gathered so far are dropped.
  if (!written) return std::unexpected(written.error());
  return outcome;
}
