/*
 * Turns a parsed CSV into statement lines in two steps. A mapping is proposed, first from the
 * words of the header and then from the cells for whatever is still open, and is then applied
 * record by record, with values that do not read kept as problems instead of stopping the run. A
 * mapping can also be saved as JSON and recalled for a file with equal column texts. Positions
 * index both Columns and the cells of a row, and -1 stands for a column that is not there.
 */
#include "import/statement_mapping.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "core/strings.h"
#include "import/value_rules.h"

namespace {

using Words = std::set<std::string>;

const Words kDateWords{"data", "date", "fecha", "dt", "dia", "day", "posted"};
const Words kInWords{"credito", "creditos", "credit", "credits", "entrada", "entradas", "deposito", "depositos",
                     "deposit", "deposits", "ingreso", "ingresos", "abono", "abonos", "recebimento", "income"};
const Words kOutWords{"debito", "debitos", "debit", "debits", "saida", "saidas", "withdrawal", "withdrawals", "cargo",
                      "cargos", "salida", "salidas", "egreso", "egresos", "retiro", "retiros", "pagamento", "expense"};
const Words kAmountWords{"valor", "amount", "importe", "monto", "value", "quantia", "montante", "total"};
const Words kDescriptionWords{"descricao", "historico", "description", "memo", "payee", "concepto", "descripcion",
                              "detalhe", "detalhes", "detail", "details", "lancamento", "name", "nome",
                              "movimiento", "narrative", "transaction", "transacao", "operacion"};
const Words kDocumentWords{"documento", "doc", "numero", "check", "cheque", "referencia", "reference", "ref", "num",
                           "nr", "no"};
const Words kCategoryWords{"categoria", "category", "categorias", "categories"};
const Words kBalanceWords{"saldo", "balance"};

// Compares whole words, so "update" does not count as "date". The sets must hold words spelled
// exactly as headerWords returns them.
bool hasWord(const std::string& header, const Words& words) {
  for (const auto& w : str::split(import_values::headerWords(header), ' '))
    if (words.contains(w)) return true;
  return false;
}

// Gives empty text both for an unmapped column (-1) and for a record shorter than the header, so
// callers need no bounds check.
std::string cell(const CsvRecord& row, int column) {
  return column >= 0 && static_cast<std::size_t>(column) < row.size() ? str::trim(row[column]) : std::string();
}

// The share of the non-empty cells of a column that read with the rule.
template <class Reads>
double shareReading(const CsvStatement& s, int column, Reads reads) {
  // Empty cells do not count against a column: 3 readable cells out of 5 filled give 0.6 however
  // many are blank. A column with nothing filled gives 0 and so misses the 0.6 threshold.
  std::size_t filled = 0, read = 0;
  for (const auto& row : s.Rows) {
    const std::string c = cell(row, column);
    if (c.empty()) continue;
    ++filled;
    if (reads(c)) ++read;
  }
  return filled ? double(read) / double(filled) : 0;
}

}  // namespace

StatementMapping proposeMapping(const CsvStatement& s) {
  StatementMapping m;
  const int n = static_cast<int>(s.Columns.size());
  std::vector<bool> taken(n, false);
  // Gives the field the leftmost free column whose header has one of the words. A header that also
  // has a balance word is passed over, and a claimed column is closed to later fields.
  auto claim = [&](int& field, const Words& words, const Words* unless = nullptr) {
    for (int i = 0; i < n && field < 0; ++i) {
      if (taken[i] || !hasWord(s.Columns[i], words) || hasWord(s.Columns[i], kBalanceWords)) continue;
      if (unless && hasWord(s.Columns[i], *unless)) continue;
      field = i;
      taken[i] = true;
    }
  };
  // The order decides headers that fit two fields: "Transaction date" goes to the date although
  // "transaction" is also a description word, and "Transaction reference" goes to the document.
  if (s.Layout.HasHeader) {
    claim(m.Date, kDateWords);
    claim(m.In, kInWords);
    claim(m.Out, kOutWords);
    if (m.In < 0 || m.Out < 0) {
      // A lone credit or debit column is no pair: the amount is elsewhere.
      if (m.In >= 0) taken[m.In] = false, m.In = -1;
      if (m.Out >= 0) taken[m.Out] = false, m.Out = -1;
      // Runs only without a full pair, so a proposal never holds both an amount and a pair. A lone
      // "valor credito" column, just released, can be claimed here through "valor".
      claim(m.Amount, kAmountWords);
    }
    claim(m.Category, kCategoryWords);
    claim(m.Document, kDocumentWords);
    claim(m.Description, kDescriptionWords);
  }
  // What the header did not tell, the cells may.
  const DateOrder order = s.Layout.Order;
  const char decimal = s.Layout.Decimal;
  auto balance = [&](int i) { return s.Layout.HasHeader && hasWord(s.Columns[i], kBalanceWords); };
  // The date is sought before the amount, and its column marked as taken, so that the searches
  // below cannot choose it again.
  if (m.Date < 0) {
    for (int i = 0; i < n && m.Date < 0; ++i)
      if (!taken[i] && shareReading(s, i, [&](const std::string& c) { return readStatementDate(c, order).has_value(); }) >= 0.6)
        m.Date = i, taken[i] = true;
  }
  // Balance columns are excluded because their cells read as amounts just as well as the real
  // ones.
  if (m.Amount < 0 && m.In < 0 && m.Out < 0) {
    for (int i = 0; i < n && m.Amount < 0; ++i)
      if (!taken[i] && !balance(i) &&
          shareReading(s, i, [&](const std::string& c) { return readStatementAmount(c, decimal).has_value(); }) >= 0.6)
        m.Amount = i, taken[i] = true;
  }
  // Picks the free column with the longest average text in bytes, blanks included: over 10 rows,
  // two cells of 30 bytes average 6 and lose to ten cells of 12. A column that is blank throughout
  // never beats the starting 0.
  if (m.Description < 0) {
    double longest = 0;
    for (int i = 0; i < n; ++i) {
      if (taken[i] || balance(i)) continue;
      std::size_t total = 0;
      for (const auto& row : s.Rows) total += cell(row, i).size();
      const double average = s.Rows.empty() ? 0 : double(total) / double(s.Rows.size());
      // A column where half or more of the filled cells read as amounts is not taken for text,
      // however long its numbers are.
      if (average > longest &&
          shareReading(s, i, [&](const std::string& c) { return readStatementAmount(c, decimal).has_value(); }) < 0.5) {
        longest = average;
        m.Description = i;
      }
    }
  }
  return m;
}

std::vector<StatementLine> applyMapping(const CsvStatement& s, const StatementMapping& m) {
  std::vector<StatementLine> lines;
  lines.reserve(s.Rows.size());
  auto header = [&](int column) {
    return column >= 0 && static_cast<std::size_t>(column) < s.Columns.size() ? s.Columns[column] : std::string();
  };
  for (std::size_t r = 0; r < s.Rows.size(); ++r) {
    const auto& row = s.Rows[r];
    StatementLine line;
    // RowNumbers runs parallel to Rows; the line keeps the record number of the file, which
    // differs from r once a header or empty records were left out.
    line.Row = s.RowNumbers[r];
    const std::string date = cell(row, m.Date);
    if (auto d = readStatementDate(date, s.Layout.Order)) line.Date = *d;
    else line.Problems.push_back({header(m.Date), date});

    if (m.Amount >= 0) {
      const std::string amount = cell(row, m.Amount);
      if (auto a = readStatementAmount(amount, s.Layout.Decimal)) line.Amount = *a, line.AmountRead = true;
      else line.Problems.push_back({header(m.Amount), amount});
    } else {
      // Separate columns: an empty cell is nothing; either may carry a sign.
      double total = 0;
      bool any = false, bad = false;
      // The column decides the sign and the written one is dropped: "50,00" and "-50,00" under Out
      // both give -50. With 100 under In and 30 under Out the amount is 70.
      for (auto [column, sign] : {std::pair{m.In, 1.0}, std::pair{m.Out, -1.0}}) {
        const std::string value = cell(row, column);
        if (value.empty()) continue;
        if (auto a = readStatementAmount(value, s.Layout.Decimal)) {
          total += sign * std::fabs(*a);
          any = true;
        } else {
          line.Problems.push_back({header(column), value});
          bad = true;
        }
      }
      // Both cells empty is a problem too, reported under the income column if there is one. When
      // a cell failed to read, its problem is already listed, and the amount stays unread even if
      // the other cell was fine.
      if (!any && !bad) line.Problems.push_back({header(m.In >= 0 ? m.In : m.Out), ""});
      if (any && !bad) line.Amount = total, line.AmountRead = true;
    }
    line.Description = cell(row, m.Description);
    line.Document = cell(row, m.Document);
    line.Category = cell(row, m.Category);
    lines.push_back(std::move(line));
  }
  return lines;
}

// The column texts are the key recallChoices compares, and the names used here must stay the same
// as those it looks up.
nlohmann::json rememberedChoices(const CsvStatement& s, const StatementMapping& m) {
  return {{"columns", s.Columns},
          {"delimiter", std::string(1, s.Layout.Delimiter)},
          {"header", s.Layout.HasHeader},
          {"date_order", dateOrderName(s.Layout.Order)},
          {"decimal", std::string(1, s.Layout.Decimal)},
          {"mapping",
           {{"date", m.Date}, {"description", m.Description}, {"document", m.Document}, {"amount", m.Amount},
            {"in", m.In}, {"out", m.Out}, {"category", m.Category}}}};
}

std::optional<RememberedChoices> recallChoices(const nlohmann::json& stored, const std::vector<std::string>& columns) {
  try {
    // The texts must be equal in number, order and spelling, since the saved mapping holds bare
    // positions. A field of the wrong type makes value() throw, which ends in the catch below as
    // no choices.
    if (!stored.is_object() || stored.value("columns", std::vector<std::string>{}) != columns) return std::nullopt;
    RememberedChoices c;
    const std::string delimiter = stored.value("delimiter", std::string());
    const std::string decimal = stored.value("decimal", std::string());
    // A delimiter or decimal that does not fit stays unset and is detected again, whereas a
    // missing header flag counts as true.
    if (delimiter.size() == 1) c.Layout.Delimiter = delimiter[0];
    if (decimal == "," || decimal == ".") c.Layout.Decimal = decimal[0];
    c.Layout.HasHeader = stored.value("header", true);
    c.Layout.Order = dateOrderFromName(stored.value("date_order", std::string()));
    const auto& m = stored.at("mapping");
    const int n = static_cast<int>(columns.size());
    // A position outside the current columns becomes -1, as if the field had never been mapped.
    auto column = [&](const char* name) {
      const int v = m.value(name, -1);
      return v >= 0 && v < n ? v : -1;
    };
    // Filled by position, in the order StatementMapping declares its fields; as all are int, a
    // swapped pair would still compile.
    c.Mapping = {column("date"), column("description"), column("document"), column("amount"),
                 column("in"),   column("out"),         column("category")};
    return c;
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}
