#include "import/table_import.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <set>

#include "core/strings.h"
#include "db/entry_text_index.h"
#include "db/entry_totals.h"
#include "i18n/dictionary.h"
#include "import/import_refusal.h"
#include "import/ledger_export_layout.h"
#include "import/value_rules.h"

namespace {

const char* const kImportableTables[] = {"fluxo", "contas", "planodecontas", "planosubcontas"};

// Names below are either one of the accepted tables or a column name the
// database itself reported, so quoting them is all SQL text ever gets.
std::string quoted(const std::string& name) { return "\"" + str::replaceAll(name, "\"", "\"\"") + "\""; }

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

struct ColumnInfo {
  std::string name;  // as the database spells it
  std::string type;  // in capitals
  bool isPK = false;
};

// Header entries are compared trimmed, lowered and without surrounding quotes
// or brackets: "[Descricao]" and "'Administrador'" name their columns.
std::string headerKey(const std::string& entry) {
  std::string s = str::lower(str::trim(entry));
  auto isWrapper = [](char c) { return c == '"' || c == '\'' || c == '[' || c == ']'; };
  std::size_t b = 0, e = s.size();
  while (b < e && isWrapper(s[b])) ++b;
  while (e > b && isWrapper(s[e - 1])) --e;
  return s.substr(b, e - b);
}

Result<std::map<std::string, ColumnInfo>> describe(db::Connection& conn, const std::string& table) {
  std::map<std::string, ColumnInfo> columns;
  auto r = conn.query("PRAGMA table_info(" + quoted(table) + ")", {}, [&](db::Statement& row) {
    if (row.columnCount() < 6 || row.isNull(1)) return true;
    ColumnInfo info{row.getText(1), upper(row.getText(2)), row.getInt(5) > 0};
    columns[str::lower(str::trim(info.name))] = std::move(info);
    return true;
  });
  if (!r) return std::unexpected(r.error());
  return columns;
}

// Keys already stored in the table, so that a row of the file bringing one of
// them is recognised.
std::set<std::int64_t> storedKeys(db::Connection& conn, const std::string& table, const std::string& keyColumn) {
  std::set<std::int64_t> keys;
  (void)conn.query("SELECT " + quoted(keyColumn) + " FROM " + quoted(table) + " WHERE " + quoted(keyColumn) +
                       " IS NOT NULL",
                   {}, [&](db::Statement& row) {
                     if (auto n = str::parseInt(str::trim(row.getText(0)))) keys.insert(*n);
                     return true;
                   });
  return keys;
}

bool blankRow(const CsvRecord& row) {
  return std::all_of(row.begin(), row.end(), [](const std::string& cell) { return str::trim(cell).empty(); });
}

class RowBinder {
 public:
  // faithful: the cells come from a file this program wrote, whose CSV quoting
  // already says where a text begins and ends; texts keep their quotes and
  // spaces instead of losing them to the legacy clean-up.
  RowBinder(std::string table, std::set<std::int64_t> knownKeys, const std::vector<ColMapping>& mappings,
            bool faithful = false)
      : table_(std::move(table)), knownKeys_(std::move(knownKeys)), faithful_(faithful) {
    // Worked out once per column rather than once per cell.
    for (const auto& m : mappings) {
      const std::string name = str::lower(m.DbColName);
      columns_.push_back({emptyValue(m, name), import_values::valueRuleFor(m.ColType, name)});
    }
  }

  // The value to bind, or nullopt when the cell does not read as what its
  // column holds: a date that is no calendar date, an amount that is no number.
  std::optional<db::Value> value(std::size_t c, const ColMapping& col, const CsvRecord& row) {
    if (faithful_ && !col.IsPK && columns_[c].rule == import_values::ValueRule::Text && col.SourceIndex < row.size())
      return row[col.SourceIndex];
    const std::string cell = col.SourceIndex < row.size() ? import_values::clean(row[col.SourceIndex]) : "";
    if (import_values::isEmpty(cell)) return columns_[c].empty;
    if (col.IsPK) return keyValue(cell);
    db::Value v = import_values::applyValueRule(columns_[c].rule, cell);
    if (columns_[c].rule == import_values::ValueRule::Date && !import_values::isCalendarDate(db::asText(v)))
      return std::nullopt;
    if (columns_[c].rule == import_values::ValueRule::Number && !import_values::readsAsNumber(db::asText(v)))
      return std::nullopt;
    return v;
  }

  bool isDate(std::size_t c) const { return columns_[c].rule == import_values::ValueRule::Date; }

 private:
  struct Column {
    db::Value empty;
    import_values::ValueRule rule;
  };

  static db::Value emptyValue(const ColMapping& col, const std::string& name) {
    if (name.starts_with("valor")) return 0.0;
    if (name == "confirmacao" || name == "codigocontas" || name == "codigoplanodecontas") {
      return col.IsPK ? db::Value(nullptr) : db::Value(std::int64_t{0});
    }
    return nullptr;
  }

  // A key the database does not know yet is kept; no key, or one that is not a
  // positive number, lets the database number the row. A known key adds a new
  // entry in fluxo (entries are never overwritten by an import) and replaces
  // the stored row in the other tables.
  db::Value keyValue(const std::string& cell) {
    auto n = str::parseInt(cell);
    if (!n || *n <= 0) return nullptr;
    if (knownKeys_.contains(*n)) {
      if (table_ == "fluxo") return nullptr;
      return *n;
    }
    knownKeys_.insert(*n);
    return *n;
  }

  std::string table_;
  std::set<std::int64_t> knownKeys_;
  bool faithful_ = false;
  std::vector<Column> columns_;
};

// Ends the transaction on every way out: rolled back unless committed.
class Transaction {
 public:
  explicit Transaction(db::Connection& conn) : conn_(conn) {}
  ~Transaction() {
    if (open_) (void)conn_.exec("ROLLBACK");
  }
  Result<> begin() {
    auto r = conn_.exec("BEGIN IMMEDIATE");
    if (r) open_ = true;
    return r;
  }
  Result<> commit() {
    auto r = conn_.exec("COMMIT");
    if (r) open_ = false;
    return r;
  }

 private:
  db::Connection& conn_;
  bool open_ = false;
};

}  // namespace

bool isImportableTable(const std::string& table) {
  const std::string name = str::lower(str::trim(table));
  return std::find(std::begin(kImportableTables), std::end(kImportableTables), name) != std::end(kImportableTables);
}

Result<std::int64_t> ImportTableRows(db::Connection& conn, const std::string& table,
                                     const std::vector<std::string>& fileHeader, const std::vector<CsvRecord>& fileRows,
                                     bool replace, const std::string& lang) {
  auto say = [&](const char* key, std::map<std::string, std::string> params = {}) {
    return i18n::T(lang, key, params);
  };
  if (fileHeader.empty() || fileRows.empty()) return fail(ErrorKind::InvalidInput, say("imp_no_data"));
  if (!isImportableTable(table))
    return fail(ErrorKind::InvalidInput, say("imp_table_not_allowed", {{"table", table}}));
  const std::string name = str::lower(str::trim(table));

  Transaction tx(conn);
  if (auto r = tx.begin(); !r) return wrap(say("imp_tx_begin_failed"), r.error());

  auto columns = describe(conn, name);
  if (!columns) return wrap(say("imp_describe_failed", {{"table", name}}), columns.error());

  // The ledger's own CSV export names its columns by their headings and its
  // box and category by name; it is brought into the table's terms first.
  std::vector<std::string> header = fileHeader;
  std::vector<CsvRecord> translated;
  const std::vector<CsvRecord>* rowsIn = &fileRows;
  bool ownExport = false;
  if (name == "fluxo") {
    if (auto layout = ledger_export::recognise(fileHeader)) {
      auto converted = ledger_export::toColumns(conn, *layout, fileHeader, fileRows, lang);
      if (!converted) return std::unexpected(converted.error());
      translated = std::move(*converted);
      header = std::move(*layout);
      rowsIn = &translated;
      ownExport = true;
    }
  }
  const std::vector<CsvRecord>& rows = *rowsIn;

  std::vector<ColMapping> mappings;
  std::vector<std::string> columnList;
  for (std::size_t i = 0; i < header.size(); ++i) {
    auto it = columns->find(headerKey(header[i]));
    if (it == columns->end()) continue;
    // SQLite would accept a column listed twice and keep one of the values
    // silently; a file that names a column twice is refused instead.
    if (std::any_of(mappings.begin(), mappings.end(),
                    [&](const ColMapping& m) { return m.DbColName == it->second.name; })) {
      return fail(ErrorKind::InvalidInput, say("imp_duplicate_column", {{"column", it->second.name}}));
    }
    mappings.push_back({i, it->second.name, it->second.type, it->second.isPK});
    columnList.push_back(quoted(it->second.name));
  }
  if (mappings.empty()) return fail(ErrorKind::InvalidInput, say("imp_no_matching_column", {{"table", name}}));

  // The entries' kept totals are refilled once after the rows, not moved per
  // row (a replaced row would not even move them: REPLACE fires no delete
  // trigger without recursive triggers).
  const bool entries = name == "fluxo";
  if (entries) {
    if (auto r = db::suspendEntryTotals(conn); !r) return wrap(say("imp_insert_failed"), r.error());
  }
  if (replace) {
    // The entries go with their text index in one step rather than one by one.
    if (auto r = name == "fluxo" ? db::deleteAllEntries(conn) : conn.exec("DELETE FROM " + quoted(name)); !r) {
      return wrap(say("imp_clear_failed", {{"table", name}}), r.error());
    }
  }

  std::set<std::int64_t> knownKeys;
  if (!replace) {
    for (const auto& [key, info] : *columns) {
      if (info.isPK) {
        knownKeys = storedKeys(conn, name, info.name);
        break;
      }
    }
  }
  RowBinder binder(name, std::move(knownKeys), mappings, ownExport);

  std::vector<std::string> placeholders(mappings.size(), "?");
  auto insert = conn.prepare("INSERT OR REPLACE INTO " + quoted(name) + " (" + str::join(columnList, ", ") +
                             ") VALUES (" + str::join(placeholders, ", ") + ")");
  if (!insert) return wrap(say("imp_prepare_failed"), insert.error());

  std::int64_t written = 0;
  db::Params params(mappings.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const auto& row = rows[r];
    if (blankRow(row)) continue;
    for (std::size_t c = 0; c < mappings.size(); ++c) {
      auto v = binder.value(c, mappings[c], row);
      if (!v) {
        const std::size_t at = mappings[c].SourceIndex;
        return refuse(lang, binder.isDate(c) ? "imp_bad_date" : "imp_bad_amount", r, fileHeader[at],
                      str::trim(rows[r][at]));
      }
      params[c] = std::move(*v);
    }
    auto bound = insert->bind(params);
    auto stepped = bound ? insert->step() : Result<bool>(std::unexpected(bound.error()));
    if (!stepped) return wrap(say("imp_insert_failed"), stepped.error());
    (void)insert->reset();
    ++written;
  }
  if (entries) {
    if (auto r = db::resumeEntryTotals(conn); !r) return wrap(say("imp_insert_failed"), r.error());
  }

  if (auto r = tx.commit(); !r) return wrap(say("imp_commit_failed"), r.error());
  return written;
}

Result<std::int64_t> countImportableRows(db::Database& database, const std::string& table) {
  if (!isImportableTable(table)) return fail(ErrorKind::InvalidInput, "tabela '" + table + "' não permitida para importação");
  return database.withConnection([&](db::Connection& conn) -> Result<std::int64_t> {
    auto n = conn.scalar("SELECT COUNT(*) FROM " + quoted(str::lower(str::trim(table))));
    if (!n) return std::unexpected(n.error());
    return *n ? db::asInt(**n) : 0;
  });
}

Result<std::int64_t> ImportTableRows(db::Database& database, const std::string& table,
                                     const std::vector<std::string>& header, const std::vector<CsvRecord>& rows,
                                     bool replace, const std::string& lang) {
  auto lease = database.acquire();
  if (!lease) return std::unexpected(lease.error());
  return ImportTableRows(**lease, table, header, rows, replace, lang);
}
