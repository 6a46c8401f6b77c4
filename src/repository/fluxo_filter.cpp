#include "repository/fluxo_filter.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <fmt/core.h>

#include "core/strings.h"
#include "repository/fluxo_text_match.h"

namespace {

using namespace std::string_literals;

// The text form of the day before a YYYY-MM-DD date already known to be valid.
std::string dayBefore(std::string_view date) {
  using namespace std::chrono;
  int y = std::stoi(std::string(date.substr(0, 4)));
  unsigned m = static_cast<unsigned>(std::stoi(std::string(date.substr(5, 2))));
  unsigned d = static_cast<unsigned>(std::stoi(std::string(date.substr(8, 2))));
  year_month_day prev{sys_days{year{y} / month{m} / day{d}} - days{1}};
  return fmt::format("{:04d}-{:02d}-{:02d}", static_cast<int>(prev.year()), static_cast<unsigned>(prev.month()),
                     static_cast<unsigned>(prev.day()));
}

// Limits the entries to the text index's candidates for a query, when there
// is one. The condition beside it still decides which entries pass.
void addTextCandidates(WhereClause& w, const std::optional<std::string>& query) {
  if (!query) return;
  w.Conditions.emplace_back(fluxo_text_match::kCondition);
  w.Args.emplace_back(*query);
}

// "(f.col LIKE ?)" or its inverse, which also keeps entries without a value.
// The inverse passes most entries: the index has nothing to offer it.
// indexColumn names the same text in the index; byIndex asks for its candidates.
void addLike(WhereClause& w, const char* column, const char* indexColumn, const std::string& text, bool notLike,
             bool byIndex) {
  if (text.empty()) return;
  if (notLike) w.Conditions.push_back(fmt::format("({0} NOT LIKE ? OR {0} IS NULL)", column));
  else w.Conditions.push_back(fmt::format("{} LIKE ?", column));
  // Not escaped on purpose: % and _ typed by the user act as wildcards.
  w.Args.emplace_back("%" + text + "%");
  if (byIndex && !notLike) addTextCandidates(w, fluxo_text_match::forLike(indexColumn, text));
}

// The search text, found literally (its % and _ are plain characters) in any
// of the entry's text fields.
void addSearchText(WhereClause& w, const std::string& text, bool byIndex) {
  if (text.empty()) return;
  std::string pattern = "%";
  for (char c : text) {
    if (c == '%' || c == '_' || c == '\\') pattern += '\\';
    pattern += c;
  }
  pattern += '%';
  w.Conditions.emplace_back(
      "(f.historico LIKE ? ESCAPE '\\' OR f.numerodocumento LIKE ? ESCAPE '\\' OR f.observacao LIKE ? ESCAPE '\\')");
  for (int i = 0; i < 3; ++i) w.Args.emplace_back(pattern);
  if (byIndex) addTextCandidates(w, fluxo_text_match::forLiteral(text));
}

// An entry's amount is its money in, or its money out when it has none;
// stored amounts are doubles, so a bound matches within half a cent.
void addAmount(WhereClause& w, const std::optional<double>& min, const std::optional<double>& max) {
  if (!min || !max) return;
  w.Conditions.emplace_back(
      "(CASE WHEN COALESCE(f.valorentrada, 0) <> 0 THEN f.valorentrada ELSE COALESCE(f.valorsaida, 0) END "
      "BETWEEN ? AND ?)");
  w.Args.emplace_back(*min - 0.005);
  w.Args.emplace_back(*max + 0.005);
}

void addIn(WhereClause& w, const char* column, const std::vector<std::string>& values) {
  if (values.empty()) return;
  std::vector<std::string> marks(values.size(), "?");
  w.Conditions.push_back(fmt::format("{} IN ({})", column, str::join(marks, ",")));
  // Bound as given: the column's integer affinity makes the text "3" match 3.
  for (const auto& v : values) w.Args.emplace_back(v);
}

}  // namespace

std::string ownEntriesCondition(std::string_view usuarioColumn) {
  return fmt::format("({0} = ? OR {0} = ?)", usuarioColumn);
}

db::Params ownEntriesArgs(const SessionUser& user) {
  return {user.Usuario.empty() ? "sistema"s : user.Usuario, user.Nome};
}

namespace {

void addDeletion(WhereClause& w, bool balanceMode, const FiltrosFluxo& f, const SessionUser& user) {
  using fluxo_sql::kDeleted;
  using fluxo_sql::kLive;
  if (balanceMode) {
    w.Conditions.emplace_back(kLive);
    w.LiveOnly = true;
    return;
  }
  bool admin = user.isAdmin();
  auto addOwnArgs = [&] {
    for (auto& a : ownEntriesArgs(user)) w.Args.push_back(std::move(a));
  };
  if (f.SomenteExcluidos) {
    if (admin) {
      w.Conditions.emplace_back(kDeleted);
    } else {
      w.Conditions.push_back(fmt::format("({} AND {})", kDeleted, ownEntriesCondition("f.usuario")));
      addOwnArgs();
    }
  } else if (f.MostrarExcluidos) {
    if (!admin) {
      w.Conditions.push_back(fmt::format("({} OR ({} AND {}))", kLive, kDeleted, ownEntriesCondition("f.usuario")));
      addOwnArgs();
    }
  } else {
    w.Conditions.emplace_back(kLive);
    w.LiveOnly = true;
  }
}

void addDates(WhereClause& w, bool balanceMode, const FiltrosFluxo& f) {
  if (balanceMode) {
    if (!isCalendarDate(f.PeriodoMovIni)) {
      w.Conditions.emplace_back("1 = 0");
    } else {
      w.Conditions.emplace_back("f.datamovimento <= ?");
      w.Args.emplace_back(dayBefore(f.PeriodoMovIni) + " 23:59:59");
    }
    return;
  }
  struct Bound {
    const std::string& value;
    const char* condition;
    const char* time;
  };
  const std::array<Bound, 8> bounds{{
      {f.PeriodoMovIni, "f.datamovimento >= ?", " 00:00:00"},
      {f.PeriodoMovFim, "f.datamovimento <= ?", " 23:59:59"},
      {f.PeriodoCadIni, "f.datacadastro >= ?", " 00:00:00"},
      {f.PeriodoCadFim, "f.datacadastro <= ?", " 23:59:59"},
      {f.PeriodoOcoIni, "f.dataocorrencia >= ?", " 00:00:00"},
      {f.PeriodoOcoFim, "f.dataocorrencia <= ?", " 23:59:59"},
      {f.PeriodoAtuIni, "f.dataatualizacao >= ?", " 00:00:00"},
      {f.PeriodoAtuFim, "f.dataatualizacao <= ?", " 23:59:59"},
  }};
  // Bounds are compared as texts, unvalidated: a malformed bound filters oddly
  // but never reaches the SQL text.
  for (const auto& b : bounds) {
    if (b.value.empty()) continue;
    w.Conditions.emplace_back(b.condition);
    w.Args.emplace_back(b.value + b.time);
  }
}

void addShortcuts(WhereClause& w, const FiltrosFluxo& f) {
  if (f.AtalhoHoje) w.Conditions.emplace_back("DATE(f.datamovimento) = DATE('now')");
  if (f.AtalhoSemana) w.Conditions.emplace_back("DATE(f.datamovimento) >= DATE('now', '-7 days')");
  if (f.AtalhoMes) w.Conditions.emplace_back("strftime('%Y-%m', f.datamovimento) = strftime('%Y-%m', 'now')");
  if (f.CadastradoHoje) w.Conditions.emplace_back("DATE(f.datacadastro) = DATE('now')");
}

struct SortKey {
  std::string_view key;
  std::string_view column;
};

constexpr std::array<SortKey, 13> kSortKeys{{
    {"caixa_nome", "c.descricao"},
    {"cont", "p.Mnemonico"},
    {"f.datamovimento", "f.datamovimento"},
    {"f.numerodocumento", "f.numerodocumento"},
    {"f.historico", "f.historico"},
    {"f.valorentrada", "f.valorentrada"},
    {"f.valorsaida", "f.valorsaida"},
    {"f.dataocorrencia", "f.dataocorrencia"},
    {"f.confirmacao", "f.confirmacao"},
    {"f.codigofluxo", "f.codigofluxo"},
    {"f.usuario", "f.usuario"},
    {"f.datacadastro", "f.datacadastro"},
    {"f.dataatualizacao", "f.dataatualizacao"},
}};

std::string upperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

}  // namespace

std::string openBoxCondition(std::string_view column) {
  std::string c(column);
  return "(" + c + " IS NULL OR " + c +
         " IN (SELECT codigocontas FROM contas WHERE administrador IS NULL OR administrador = 0))";
}

bool isCalendarDate(std::string_view t) {
  if (t.size() != 10 || t[4] != '-' || t[7] != '-') return false;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (t[i] < '0' || t[i] > '9') return false;
  using namespace std::chrono;
  int y = std::stoi(std::string(t.substr(0, 4)));
  unsigned m = static_cast<unsigned>(std::stoi(std::string(t.substr(5, 2))));
  unsigned d = static_cast<unsigned>(std::stoi(std::string(t.substr(8, 2))));
  return year_month_day{year{y}, month{m}, day{d}}.ok();
}

bool isPlainMovementDate(std::string_view t) {
  if (t.size() != 10 && t.size() != 19) return false;
  auto digits = [&](std::size_t at, std::size_t n, int& out) {
    out = 0;
    for (std::size_t i = at; i < at + n; ++i) {
      if (t[i] < '0' || t[i] > '9') return false;
      out = out * 10 + (t[i] - '0');
    }
    return true;
  };
  int y, m, d, hh = 0, mm = 0, ss = 0;
  if (!digits(0, 4, y) || t[4] != '-' || !digits(5, 2, m) || t[7] != '-' || !digits(8, 2, d)) return false;
  if (t.size() == 19 && (t[10] != ' ' || !digits(11, 2, hh) || t[13] != ':' || !digits(14, 2, mm) || t[16] != ':' ||
                         !digits(17, 2, ss)))
    return false;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12 || d < 1 || hh > 23 || mm > 59 || ss > 59) return false;
  const bool leap = y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
  return d <= kDays[m - 1] + (m == 2 && leap ? 1 : 0);
}

WhereClause buildWhereClause(bool balanceMode, const FiltrosFluxo& f, const SessionUser& user) {
  WhereClause w;
  addDeletion(w, balanceMode, f, user);
  if (!user.isAdmin()) {
    w.Conditions.emplace_back(openBoxCondition("f.codigocontas"));
  }
  addLike(w, "f.numerodocumento", "numerodocumento", f.Documento, f.DocumentoNotLike, f.DocumentoPeloIndice);
  addLike(w, "f.historico", "historico", f.Historico, f.HistoricoNotLike, f.HistoricoPeloIndice);
  if (f.Situacao == "baixados") w.Conditions.emplace_back("f.confirmacao = 1");
  else if (f.Situacao == "abertos") w.Conditions.emplace_back("(f.confirmacao = 0 OR f.confirmacao IS NULL)");
  addDates(w, balanceMode, f);
  addSearchText(w, f.Texto, f.TextoPeloIndice);
  addAmount(w, f.ValorMin, f.ValorMax);
  addIn(w, "f.codigocontas", f.Caixas);
  addIn(w, "f.codigoplanodecontas", f.PlanosContas);
  if (!balanceMode) addShortcuts(w, f);
  w.Joined = str::join(w.Conditions, " AND ");
  return w;
}

std::string parseSortCols(std::string_view sortCols) {
  std::vector<std::string> items;
  for (const auto& item : str::split(sortCols, ',')) {
    auto pieces = str::split(item, '_');
    if (pieces.size() < 2) continue;
    std::string direction = upperAscii(pieces.back());
    if (direction != "ASC" && direction != "DESC") continue;
    pieces.pop_back();
    std::string key = str::join(pieces, "_");
    for (const auto& k : kSortKeys) {
      if (k.key == key) {
        items.push_back(std::string(k.column) + " " + direction);
        break;
      }
    }
  }
  if (items.empty()) return fluxo_sql::kDefaultOrder;
  // Rows equal in every key asked for come in the entry number's order: a
  // page and the sum of the rows before it then agree on which rows those
  // are, whatever index SQLite reads each of them through.
  if (std::none_of(items.begin(), items.end(), [](const std::string& i) { return i.starts_with("f.codigofluxo "); }))
    items.emplace_back("f.codigofluxo ASC");
  return str::join(items, ", ");
}
