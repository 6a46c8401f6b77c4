// GetFluxos and the running balance against an oracle: a seeded random ledger
// whose totals, opening balance, pages and per-row balances the test recomputes
// by plain iteration over every stored row, with no SQL of its own beyond
// reading the tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "fluxo_test_db.h"
#include "ledger/running_balance.h"
#include "support/kept_totals.h"
#include "support/sql_values.h"

namespace {

using namespace fluxo_test;
using db::Value;

using sql_values::compareValues;
using sql_values::isNull;
using sql_values::like;
using sql_values::num;

// Keeps NULL apart from an empty string. The deletion marker needs this: NULL means live, while ''
// is neither live nor deleted.
std::optional<std::string> text(const Value& v) {
  if (isNull(v)) return std::nullopt;
  return db::asText(v);
}

// One stored entry, with columns left as raw values so that NULL survives until a rule decides
// what it means. load fills the fields by position, so their order must match its SELECT.
struct Row {
  std::int64_t id = 0;
  Value box, plano, mov, doc, hist, entrada, saida, oco, cad, conf, obs, usuario, atu, excl;
};

// adminOnly is already resolved: load turns a NULL flag into false.
struct Box {
  std::string descricao;
  bool adminOnly;
};
// The fields stay raw because mnemonic and colour can be NULL, and checkRow expects a different
// default for each.
struct Plano {
  Value descricao, mnemonico, cor;
};

// seed writes the ledger and load reads it back into memory. expected and openingBalance then work
// from those rows alone, and checkListing sets their results against what GetFluxos returns page
// by page.
class FluxoOracle : public LedgerDb {
 protected:
  void SetUp() override {
    LedgerDb::SetUp();
    // A fatal assertion leaves only the function it is in, so the base set-up's failure has to be
    // checked here before the database is used.
    if (HasFatalFailure()) return;
    seed();
    load();
  }

  void seed() {
    // Boxes: 3 and 5 are administrator-only; 2 has a NULL flag (ordinary).
    exec("INSERT INTO contas (codigocontas, descricao, administrador) VALUES (1, 'Caixa Geral', 0), "
         "(2, 'Banco do Brasil', NULL), (3, 'Cofre', 1), (4, 'Itau', 0), (5, 'Reserva', 1)");
    // Mnemonics run against the codes (category 1 is M17, category 17 is M01), so sorting by
    // mnemonic can't be mistaken for sorting by code. Every fifth mnemonic and every third colour
    // is NULL.
    for (int i = 1; i <= 17; ++i)
      exec("INSERT INTO planodecontas (CodigoPlanoDeContas, Descricao, Mnemonico, CorFundo, Tipo) VALUES (?, ?, ?, ?, ?)",
           {std::int64_t{i}, fmt::format("Categoria {}", i),
            i % 5 == 0 ? Value(nullptr) : Value(fmt::format("M{:02d}", 18 - i)),
            i % 3 == 0 ? Value(nullptr) : Value(fmt::format("#{:06x}", i * 999)), std::string(i % 2 ? "E" : "S")});

    // The fixed seed makes a failure repeatable. Each pick moves the generator on, so adding or
    // moving a call changes all the data drawn after it.
    std::mt19937 rng(20240501);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    // Days stop at 28 so that every month is valid. About two thirds of the times are midnight,
    // which puts entries exactly on period bounds and gives many equal dates.
    auto date = [&](int y0, int years) {
      return fmt::format("{:04d}-{:02d}-{:02d} {}", y0 + pick(years), 1 + pick(12), 1 + pick(28),
                         pick(3) ? "00:00:00" : fmt::format("{:02d}:{:02d}:00", pick(24), pick(60)));
    };
    // One amount in ten is NULL and three in ten are zero; the rest go up to 4999.99.
    auto money = [&]() -> Value {
      int r = pick(10);
      if (r == 0) return nullptr;
      if (r < 4) return 0.0;
      return static_cast<double>(pick(500000)) / 100.0;
    };
    // Boxes 0 and 9 have no row in contas, and the last choice is no box at all. The box rule
    // treats these two situations differently.
    const std::vector<Value> boxes = {std::int64_t{1}, std::int64_t{2}, std::int64_t{3}, std::int64_t{4},
                                      std::int64_t{5}, std::int64_t{0},  std::int64_t{9}, nullptr};
    // Five of the ten choices are live and three are deleted, as text or as integers. '' and 'X'
    // are neither, so only an administrator who shows deleted entries gets to see them.
    const std::vector<Value> markers = {std::string("N"), std::string("N"), std::string("N"), std::string("0"),
                                        std::int64_t{0},  std::string(""),  std::string("1"), std::int64_t{1},
                                        std::string("S"), std::string("X")};
    // own accepts a login or a full name, and falls back to "sistema" for a user with an empty
    // login, so the authors include each form.
    const std::vector<Value> users = {std::string("maria"), std::string("Maria Silva"), std::string("jose"),
                                      std::string("sistema"), std::string("admin"), nullptr};
    // "venda" appears in three spellings because SQLite's LIKE ignores the case of ASCII letters.
    const std::vector<std::string> words = {"Venda balcão", "venda online", "Aluguel", "Compra material",
                                            "Salário", "Energia", "VENDA atacado", "Frete"};
    auto lease = db_->acquire();
    ASSERT_TRUE(lease);
    // One transaction for all the inserts; otherwise SQLite would commit each of them separately.
    ASSERT_TRUE((*lease)->exec("BEGIN"));
    const char* insert =
        "INSERT INTO fluxo (codigofluxo, codigocontas, datamovimento, numerodocumento, historico, "
        "codigoplanodecontas, valorentrada, valorsaida, dataocorrencia, datacadastro, confirmacao, observacao, "
        "usuario, dataatualizacao, datainclusao, excluido, conta) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
    for (std::int64_t id = 1; id <= 3000; ++id) {
      // Code 99 has no row in planodecontas, so such an entry has a category but no description,
      // mnemonic or colour.
      Value plano = pick(15) == 0 ? Value(nullptr) : pick(20) == 0 ? Value(std::int64_t{99}) : Value(std::int64_t{1 + pick(17)});
      Value doc = pick(8) == 0 ? Value(nullptr) : Value(fmt::format("NF{}", pick(3000)));
      Value hist = pick(12) == 0 ? Value(nullptr) : Value(words[pick(static_cast<int>(words.size()))]);
      Value conf = pick(6) == 0 ? Value(nullptr) : Value(std::int64_t{pick(2)});
      // The values follow the column list in insert. A braced list is evaluated from left to
      // right, so their order also fixes the order of the random draws.
      auto r = (*lease)->execute(
          insert, {id, boxes[pick(static_cast<int>(boxes.size()))], date(2022, 3), doc, hist, plano, money(), money(),
                   date(2022, 3), date(2022, 3), conf, std::string("obs"), users[pick(static_cast<int>(users.size()))],
                   date(2022, 3), date(2022, 3), markers[pick(static_cast<int>(markers.size()))], std::string("")});
      ASSERT_TRUE(r) << r.error().message;
    }
    // 250 live entries one description finds, for the three-page case.
    for (std::int64_t i = 0; i < 250; ++i) {
      // Numbers 3001 to 3250, all live and in the ordinary box 1, so both users see the full 250.
      auto r = (*lease)->execute(
          "INSERT INTO fluxo (codigofluxo, codigocontas, datamovimento, historico, valorentrada, valorsaida, excluido) "
          "VALUES (?, 1, ?, ?, ?, ?, 'N')",
          {3001 + i, fmt::format("2023-{:02d}-{:02d} 00:00:00", 1 + i % 12, 1 + i % 28), fmt::format("Parcela especial {}", i),
           static_cast<double>(pick(100000)) / 100.0, static_cast<double>(pick(100000)) / 100.0});
      ASSERT_TRUE(r) << r.error().message;
    }
    ASSERT_TRUE((*lease)->exec("COMMIT"));
  }

  void load() {
    auto lease = db_->acquire();
    ASSERT_TRUE(lease);
    ASSERT_TRUE((*lease)->query("SELECT codigocontas, descricao, administrador FROM contas", {}, [&](db::Statement& st) {
      boxes_[st.getInt(0)] = Box{st.getText(1), !st.isNull(2) && st.getInt(2) != 0};
      return true;
    }));
    ASSERT_TRUE((*lease)->query("SELECT CodigoPlanoDeContas, Descricao, Mnemonico, CorFundo FROM planodecontas", {},
                                [&](db::Statement& st) {
                                  planos_[st.getInt(0)] = Plano{st.get(1), st.get(2), st.get(3)};
                                  return true;
                                }));
    ASSERT_TRUE((*lease)->query(
        "SELECT codigofluxo, codigocontas, codigoplanodecontas, datamovimento, numerodocumento, historico, "
        "valorentrada, valorsaida, dataocorrencia, datacadastro, confirmacao, observacao, usuario, dataatualizacao, "
        "excluido FROM fluxo",
        {}, [&](db::Statement& st) {
          // The order here is that of Row's fields; a column added to one must be added at the
          // same place in the other.
          rows_.push_back(Row{st.getInt(0), st.get(1), st.get(2), st.get(3), st.get(4), st.get(5), st.get(6),
                              st.get(7), st.get(8), st.get(9), st.get(10), st.get(11), st.get(12), st.get(13),
                              st.get(14)});
          return true;
        }));
    // Also catches a seed that stopped halfway, since its failed assertion doesn't keep SetUp from
    // calling load.
    ASSERT_EQ(rows_.size(), storedRows_);
  }

  // ---- the oracle ----

  static bool deleted(const Row& r) {
    // Compared as text, so the integer 1 and the string '1' are the same marker.
    auto t = text(r.excl);
    return t && (*t == "1" || *t == "S");
  }
  static bool live(const Row& r) {
    // Not the opposite of deleted: '' and 'X' fail both tests, so neither function can be replaced
    // by negating the other.
    auto t = text(r.excl);
    return !t || *t == "0" || *t == "N";
  }
  // Null both for an entry without a box and for a box that contas doesn't have; a caller that
  // must tell them apart looks at r.box first, as common does.
  const Box* box(const Row& r) const {
    if (isNull(r.box)) return nullptr;
    auto it = boxes_.find(db::asInt(r.box));
    return it == boxes_.end() ? nullptr : &it->second;
  }
  // Null for no category and for an unknown one such as 99; both read as NULL columns, as in a
  // left join.
  const Plano* plano(const Row& r) const {
    if (isNull(r.plano)) return nullptr;
    auto it = planos_.find(db::asInt(r.plano));
    return it == planos_.end() ? nullptr : &it->second;
  }
  // An empty list means no filter. With a list, NULL never matches, and numbers are compared by
  // their decimal text, so "3" matches 3 but "03" would not.
  static bool inList(const Value& v, const std::vector<std::string>& list) {
    if (list.empty()) return true;
    if (isNull(v)) return false;
    for (const auto& s : list)
      if (std::to_string(db::asInt(v)) == s) return true;
    return false;
  }
  static bool textTest(const Value& v, const std::string& needle, bool notLike) {
    if (needle.empty()) return true;
    auto t = text(v);
    // An entry without text contains nothing, so it passes only the negated test.
    if (!t) return notLike;
    // Wildcards inside the needle keep their meaning: "NF2_" finds NF21 but not NF2, because _
    // needs one more character.
    return like(*t, "%" + needle + "%") != notLike;
  }
  static bool atLeast(const Value& v, const std::string& bound, const char* time) {
    // Zero-padded dates sort as text in time order, so no parsing is needed. A NULL date fails as
    // soon as a bound is set.
    return bound.empty() || (text(v) && *text(v) >= bound + time);
  }
  static bool atMost(const Value& v, const std::string& bound, const char* time) {
    // With 23:59:59 added, the last day of the period counts in full.
    return bound.empty() || (text(v) && *text(v) <= bound + time);
  }

  // Everything both modes share: profile's box rule, texts, situation, lists.
  bool common(const Row& r, const FiltrosFluxo& f, const SessionUser& u) const {
    // An ordinary user sees entries with no box, but not those in an administrator's box or in one
    // that contas doesn't have.
    if (!u.isAdmin() && !isNull(r.box) && (!box(r) || box(r)->adminOnly)) return false;
    if (!textTest(r.doc, f.Documento, f.DocumentoNotLike) || !textTest(r.hist, f.Historico, f.HistoricoNotLike))
      return false;
    auto conf = isNull(r.conf) ? std::optional<std::int64_t>() : db::asInt(r.conf);
    // An empty optional differs from 1, so a NULL confirmation is not cleared; the next line
    // accepts it as open, together with 0.
    if (f.Situacao == "baixados" && conf != 1) return false;
    if (f.Situacao == "abertos" && conf && *conf != 0) return false;
    return inList(r.box, f.Caixas) && inList(r.plano, f.PlanosContas);
  }

  // The rule for the listing itself: who may see the entry, then common, then the four periods.
  // The periods stay out of common because openingBalance shares it and looks before the movement
  // period.
  bool listed(const Row& r, const FiltrosFluxo& f, const SessionUser& u) const {
    auto own = [&] {
      auto by = text(r.usuario);
      return by && (*by == (u.Usuario.empty() ? "sistema" : u.Usuario) || *by == u.Nome);
    };
    // SomenteExcluidos wins when both flags are set. An ordinary user gets only the deleted
    // entries that are their own, and never those marked '' or 'X'.
    bool visible = f.SomenteExcluidos   ? deleted(r) && (u.isAdmin() || own())
                   : f.MostrarExcluidos ? u.isAdmin() || live(r) || (deleted(r) && own())
                                        : live(r);
    return visible && common(r, f, u) && atLeast(r.mov, f.PeriodoMovIni, " 00:00:00") &&
           atMost(r.mov, f.PeriodoMovFim, " 23:59:59") && atLeast(r.cad, f.PeriodoCadIni, " 00:00:00") &&
           atMost(r.cad, f.PeriodoCadFim, " 23:59:59") && atLeast(r.oco, f.PeriodoOcoIni, " 00:00:00") &&
           atMost(r.oco, f.PeriodoOcoFim, " 23:59:59") && atLeast(r.atu, f.PeriodoAtuIni, " 00:00:00") &&
           atMost(r.atu, f.PeriodoAtuFim, " 23:59:59");
  }

  // Live entries dated before the movement period, same other filters.
  double openingBalance(const FiltrosFluxo& f, const SessionUser& u) const {
    // An impossible date such as 2022-13-01 gives a balance of 0 and never reaches the date
    // arithmetic below.
    if (!isCalendarDate(f.PeriodoMovIni)) return 0;
    int y = std::stoi(f.PeriodoMovIni.substr(0, 4)), m = std::stoi(f.PeriodoMovIni.substr(5, 2)),
        d = std::stoi(f.PeriodoMovIni.substr(8, 2));
    static const int len[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Steps back one day. For 2024-03-01 the day becomes 0, the month 2 and the day 28 + 1 = 29,
    // so the cut is 2024-02-29 23:59:59; for 2023-01-01 it is 2022-12-31.
    if (--d == 0) {
      if (--m == 0) m = 12, --y;
      d = len[m - 1] + (m == 2 && y % 4 == 0 && (y % 100 != 0 || y % 400 == 0));
    }
    std::string cut = fmt::format("{:04d}-{:02d}-{:02d} 23:59:59", y, m, d);
    double saldo = 0;
    for (const auto& r : rows_)
      if (live(r) && common(r, f, u) && text(r.mov) && *text(r.mov) <= cut) saldo += num(r.entrada) - num(r.saida);
    return saldo;
  }

  // Takes the keys as ListingCase::order spells them. A key without a branch fails the test, so a
  // new sort column needs one here.
  Value sortValue(const Row& r, const std::string& key) const {
    if (key == "caixa_nome") return box(r) ? Value(box(r)->descricao) : Value(nullptr);
    if (key == "cont") return plano(r) ? plano(r)->mnemonico : Value(nullptr);
    if (key == "f.datamovimento") return r.mov;
    if (key == "f.valorentrada") return r.entrada;
    if (key == "f.confirmacao") return r.conf;
    if (key == "f.codigofluxo") return Value(r.id);
    ADD_FAILURE() << "oracle knows no key " << key;
    return nullptr;
  }

  // The filtered rows in the requested order ("key DIR" pairs).
  std::vector<const Row*> expected(const FiltrosFluxo& f, const SessionUser& u,
                                   const std::vector<std::pair<std::string, bool>>& order) const {
    // The pointers lead into rows_, so the result must not be used after a reload.
    std::vector<const Row*> out;
    for (const auto& r : rows_)
      if (listed(r, f, u)) out.push_back(&r);
    // An empty order makes all rows equal, and the stable sort then leaves them as they were
    // loaded.
    std::stable_sort(out.begin(), out.end(), [&](const Row* a, const Row* b) {
      for (const auto& [key, asc] : order) {
        int c = compareValues(sortValue(*a, key), sortValue(*b, key));
        if (c != 0) return asc ? c < 0 : c > 0;
      }
      return false;
    });
    return out;
  }

  // A deleted entry counts 0, but one marked '' or 'X' counts in full.
  static double net(const Row& r) { return deleted(r) ? 0 : num(r.entrada) - num(r.saida); }

  void checkRow(const Fluxo& got, const Row& want) const {
    SCOPED_TRACE(fmt::format("entry {}", want.id));
    EXPECT_EQ(got.CodigoFluxo, want.id);
    // No box and a stored box 0 both come back as 0.
    EXPECT_EQ(got.CodigoContas, isNull(want.box) ? 0 : db::asInt(want.box));
    EXPECT_EQ(got.DataMovimento, text(want.mov).value_or(""));
    EXPECT_EQ(got.NumeroDocumento, text(want.doc).value_or(""));
    EXPECT_EQ(got.Historico, text(want.hist).value_or(""));
    EXPECT_DOUBLE_EQ(got.ValorEntrada, num(want.entrada));
    EXPECT_DOUBLE_EQ(got.ValorSaida, num(want.saida));
    EXPECT_EQ(got.Confirmacao, isNull(want.conf) ? 0 : db::asInt(want.conf));
    EXPECT_EQ(got.Usuario, text(want.usuario).value_or(""));
    EXPECT_EQ(got.Excluido, text(want.excl).value_or("0"));
    EXPECT_EQ(got.CaixaNome, box(want) ? box(want)->descricao : "");
    EXPECT_EQ(got.DescricaoConta, got.CaixaNome);
    const Plano* p = plano(want);
    EXPECT_EQ(got.Cont, p ? text(p->mnemonico).value_or("") : "");
    EXPECT_EQ(got.MnemonicoPlano, got.Cont);
    EXPECT_EQ(got.DescricaoPlano, p ? text(p->descricao).value_or("") : "");
    // White stands in both for a missing category and for one whose colour is NULL.
    EXPECT_EQ(got.CorFundoPlano, p ? text(p->cor).value_or("#ffffff") : "#ffffff");
    EXPECT_FALSE(got.IsSaldoRow);
  }

  // Every page of the listing, compared with the oracle row by row.
  void checkListing(FiltrosFluxo f, const SessionUser& u, const std::vector<std::pair<std::string, bool>>& order) {
    const auto want = expected(f, u, order);
    // Any start date will do here, even an invalid one: the opening row is then expected with a
    // balance of 0.
    const bool withOpening = f.SaldoAnterior && !f.PeriodoMovIni.empty();
    const double opening = openingBalance(f, u);
    const double base = withOpening ? opening : 0;
    double entradas = 0, saidas = 0;
    for (const Row* r : want)
      if (!deleted(*r)) entradas += num(r->entrada), saidas += num(r->saida);
    // Rounds up, so 250 rows give 349 / 100 = 3 pages, and no rows still give one.
    const std::int64_t pages = std::max<std::int64_t>(1, (static_cast<std::int64_t>(want.size()) + 99) / 100);

    // Declared outside the page loop on purpose: it carries each page's closing balance into the
    // next.
    double running = base;
    // One page past the end is read as well. It must be empty, with the same totals and the final
    // balance as its start.
    for (std::int64_t page = 1; page <= pages + 1; ++page) {
      SCOPED_TRACE(fmt::format("page {} of {} ({} rows)", page, pages, want.size()));
      f.Pagina = page;
      auto got = repo_->GetFluxos(f, u);
      ASSERT_TRUE(got) << got.error().message;
      const Totais& t = got->TotaisPagina;
      EXPECT_EQ(t.TotalRegistros, static_cast<std::int64_t>(want.size()));
      EXPECT_EQ(t.TotalPaginas, pages);
      EXPECT_EQ(t.Pagina, page);
      // The tolerance is for floating-point sums that were added up in another order.
      EXPECT_NEAR(t.Entradas, entradas, 1e-6);
      EXPECT_NEAR(t.Saidas, saidas, 1e-6);
      EXPECT_NEAR(t.Saldo, entradas - saidas, 1e-6);
      EXPECT_NEAR(t.SaldoFinal, base + entradas - saidas, 1e-6);
      // The opening balance is reported whenever there is a start date, even if no row shows it.
      EXPECT_NEAR(got->SaldoAnterior.Saldo, f.PeriodoMovIni.empty() ? 0 : opening, 1e-6);
      // The balance carried into this page is the one the last page ended on.
      EXPECT_NEAR(t.SaldoInicial, running, 1e-6);

      std::vector<Fluxo> items = got->Itens;
      fillRunningBalance(items, t.SaldoInicial);
      std::size_t first = 0;
      if (withOpening && page == 1) {
        ASSERT_FALSE(items.empty());
        const Fluxo& o = items[0];
        EXPECT_TRUE(o.IsSaldoRow);
        EXPECT_EQ(o.DataMovimento, f.PeriodoMovIni + " 00:00:00");
        EXPECT_EQ(o.Historico, "SALDO ANTERIOR");
        EXPECT_EQ(o.Cont, "SLD");
        EXPECT_NEAR(o.ValorEntrada - o.ValorSaida, opening, 1e-6);
        // Neither column may be negative; the sign shows in which of the two is filled.
        EXPECT_GE(std::min(o.ValorEntrada, o.ValorSaida), 0);
        EXPECT_NEAR(o.SaldoLinha, opening, 1e-6);
        // The opening row comes on top of the 100 entries, so page 1 can hold 101 items.
        first = 1;
      }
      const std::size_t from = static_cast<std::size_t>(page - 1) * 100;
      // For 250 rows, page 3 starts at 200 and has 50, while page 4 starts at 300 and has none.
      // The first test keeps the unsigned subtraction from wrapping.
      const std::size_t count = from >= want.size() ? 0 : std::min<std::size_t>(100, want.size() - from);
      // Fatal, because the loop below would otherwise index past the end of a short page.
      ASSERT_EQ(items.size() - first, count);
      for (std::size_t i = 0; i < count; ++i) {
        const Row& w = *want[from + i];
        checkRow(items[first + i], w);
        running += net(w);
        EXPECT_NEAR(items[first + i].SaldoLinha, running, 1e-6) << "row " << i;
      }
    }
  }

  // 3000 random entries plus 250 fixed ones. A test that inserts more has to raise this before
  // calling load.
  std::size_t storedRows_ = 3250;
  std::map<std::int64_t, Box> boxes_;
  std::map<std::int64_t, Plano> planos_;
  // load appends here, so it must be cleared before a reload; the two maps are simply overwritten
  // by key.
  std::vector<Row> rows_;
};

// The order expected when SortCols is empty; true means ascending.
const std::vector<std::pair<std::string, bool>> kDefaultOrder = {{"f.datamovimento", true}, {"f.codigofluxo", true}};

// order repeats filtros.SortCols in the oracle's terms, with any tie-breaker the query adds, and
// name only labels failures.
struct ListingCase {
  const char* name;
  FiltrosFluxo filtros;
  std::vector<std::pair<std::string, bool>> order;
};

std::vector<ListingCase> listingCases() {
  std::vector<ListingCase> cases;
  cases.push_back({"no filter", {}, kDefaultOrder});
  FiltrosFluxo especial;
  especial.Historico = "especial";
  cases.push_back({"250 rows", especial, kDefaultOrder});

  FiltrosFluxo busy;
  busy.Historico = "venda";
  busy.PeriodoMovIni = "2022-09-01";
  busy.PeriodoMovFim = "2024-10-31";
  // Box 3 is for administrators, so the ordinary user should get box 1 alone from the same filter.
  busy.Caixas = {"1", "3"};
  busy.SaldoAnterior = true;
  busy.SortCols = "f.valorentrada_DESC,f.codigofluxo_ASC";
  cases.push_back({"text, period, two boxes, opening balance", busy,
                   {{"f.valorentrada", false}, {"f.codigofluxo", true}}});

  // Sorted by one column alone: the many entries of equal income (every
  // expense has none) come in the number's order, the same on every page, so
  // that a page's first balance carries on from the page before.
  FiltrosFluxo byIncome;
  byIncome.SortCols = "f.valorentrada_DESC";
  cases.push_back({"by income alone", byIncome, {{"f.valorentrada", false}, {"f.codigofluxo", true}}});

  FiltrosFluxo shown;
  shown.MostrarExcluidos = true;
  shown.SortCols = "caixa_nome_ASC,f.datamovimento_DESC,f.codigofluxo_DESC";
  cases.push_back({"deleted shown, by box", shown,
                   {{"caixa_nome", true}, {"f.datamovimento", false}, {"f.codigofluxo", false}}});

  FiltrosFluxo only;
  only.SomenteExcluidos = true;
  // Both flags are set to check which one wins. The rows listed are all deleted, so the balance
  // must stay at its opening value from first to last.
  only.MostrarExcluidos = true;
  only.SaldoAnterior = true;
  only.PeriodoMovIni = "2023-01-01";
  cases.push_back({"only deleted", only, kDefaultOrder});

  FiltrosFluxo open;
  open.Situacao = "abertos";
  open.Documento = "NF1";
  open.DocumentoNotLike = true;
  // Category 99 can be filtered on although it has no mnemonic. Sorted by mnemonic, its NULLs come
  // first, then category 4 (M14), then 3 (M15).
  open.PlanosContas = {"3", "4", "99"};
  open.SaldoAnterior = true;
  // No such month, so the opening balance is 0, but as text the bound still filters: it sorts
  // after every date in 2022 and before 2023.
  open.PeriodoMovIni = "2022-13-01";
  open.SortCols = "cont_ASC,f.codigofluxo_ASC";
  cases.push_back({"open, not NF1, three categories, invalid start", open, {{"cont", true}, {"f.codigofluxo", true}}});

  FiltrosFluxo cleared;
  cleared.Situacao = "baixados";
  cleared.Documento = "NF2_";
  cleared.SaldoAnterior = true;
  // The day before is 29 February, so this also exercises the leap-year step in openingBalance.
  cleared.PeriodoMovIni = "2024-03-01";
  // Limits the listed rows but not the opening balance.
  cleared.PeriodoCadFim = "2024-06-30";
  cases.push_back({"cleared, document wildcard, opening balance", cleared, kDefaultOrder});
  return cases;
}

TEST_F(FluxoOracle, PagesTotalsAndBalancesMatchPlainIteration) {
  for (const auto& c : listingCases()) {
    for (const SessionUser* u : {&kAdmin, &kMaria}) {
      SCOPED_TRACE(fmt::format("{} as {}", c.name, u->Usuario));
      checkListing(c.filtros, *u, c.order);
      // A fatal failure ends only checkListing; without this the remaining cases would run on and
      // bury the first report.
      if (HasFatalFailure()) return;
    }
  }
}

// The same listings once every entry is one the kept totals hold: the totals
// and opening balances then come from them.
TEST_F(FluxoOracle, KeptTotalsGiveTheSameListings) {
  testing_support::makeEntriesRegular(*db_);
  if (HasFatalFailure()) return;
  // The helper has altered the stored entries, so the oracle's copy is read again. Their number is
  // unchanged, which is why storedRows_ stays as it is.
  rows_.clear();
  load();
  for (const auto& c : listingCases()) {
    for (const SessionUser* u : {&kAdmin, &kMaria}) {
      SCOPED_TRACE(fmt::format("{} as {}", c.name, u->Usuario));
      checkListing(c.filtros, *u, c.order);
      if (HasFatalFailure()) return;
    }
  }

  // Entries without a movement date come first in the default order: a page
  // that starts among them carries on from the undated ones before it, and
  // the first dated page from all of them.
  {
    // The block ends this lease's scope before load acquires its own.
    auto lease = db_->acquire();
    ASSERT_TRUE(lease);
    // 7 and 150 have no common factor, so i * 7 % 150 gives each number from 5000 to 5149 once,
    // but not in insertion order. With 150 entries and 100 to a page, the administrator's second
    // page starts among them.
    for (std::int64_t i = 0; i < 150; ++i)
      ASSERT_TRUE((*lease)->execute(
          "INSERT INTO fluxo (codigofluxo, codigocontas, codigoplanodecontas, datamovimento, valorentrada, valorsaida, "
          "confirmacao, excluido) VALUES (?, ?, 1, NULL, ?, ?, 1, ?)",
          {5000 + i * 7 % 150, 1 + i % 5, static_cast<double>(i % 9), static_cast<double>(i % 4) / 4.0,
           std::string(i % 10 == 3 ? "S" : "N")}));
  }
  // Must come before load, which compares the row count with it.
  storedRows_ += 150;
  rows_.clear();
  load();
  for (const SessionUser* u : {&kAdmin, &kMaria}) {
    FiltrosFluxo all;
    // Only the administrator's run includes the 15 deleted entries, which must leave the carried
    // balance unchanged.
    all.MostrarExcluidos = u == &kAdmin;
    SCOPED_TRACE(fmt::format("undated entries first, as {}", u->Usuario));
    checkListing(all, *u, kDefaultOrder);
  }
}

TEST_F(FluxoOracle, ThreePagesOf250Rows) {
  FiltrosFluxo f;
  // Matches only the "Parcela especial" entries; none of the random descriptions contains the
  // word.
  f.Historico = "especial";
  std::vector<std::size_t> sizes;
  for (int page = 1; page <= 3; ++page) {
    f.Pagina = page;
    auto got = repo_->GetFluxos(f, kMaria);
    ASSERT_TRUE(got);
    sizes.push_back(got->Itens.size());
  }
  EXPECT_EQ(sizes, (std::vector<std::size_t>{100, 100, 50}));
}

// With a sort full of ties the order inside a tie is SQLite's, not the
// oracle's; what must hold is that the pages partition the listing and that
// each page starts from the balance the previous one ended on.
TEST_F(FluxoOracle, PagesContinueEachOtherUnderTies) {
  for (const SessionUser* u : {&kAdmin, &kMaria}) {
    FiltrosFluxo f;
    f.MostrarExcluidos = true;
    f.SortCols = "f.confirmacao_DESC";
    // No order is given because only the number of rows and their sum are used.
    const auto want = expected(f, *u, {});
    std::set<std::int64_t> seen;
    // Higher than either confirmation value, so the first row passes the descending check.
    Value lastKey = std::int64_t{2};
    std::optional<double> lastBalance;
    for (std::int64_t page = 1;; ++page) {
      f.Pagina = page;
      auto got = repo_->GetFluxos(f, *u);
      ASSERT_TRUE(got);
      // The first empty page ends the loop, which relies on pages past the last one coming back
      // empty.
      if (got->Itens.empty()) break;
      if (lastBalance) {
        EXPECT_NEAR(got->TotaisPagina.SaldoInicial, *lastBalance, 1e-6) << "page " << page;
      }
      fillRunningBalance(got->Itens, got->TotaisPagina.SaldoInicial);
      for (const auto& item : got->Itens) {
        EXPECT_TRUE(seen.insert(item.CodigoFluxo).second) << "entry listed twice: " << item.CodigoFluxo;
        // A NULL confirmation arrives as 0. Descending order puts NULLs after the zeros, so the
        // key still never rises.
        Value key = std::int64_t{item.Confirmacao};
        EXPECT_LE(compareValues(key, lastKey), 0);
        lastKey = key;
      }
      lastBalance = got->Itens.back().SaldoLinha;
    }
    // With no entry listed twice, an equal count means that none was skipped between pages.
    EXPECT_EQ(seen.size(), want.size());
    double total = 0;
    for (const Row* r : want) total += net(*r);
    ASSERT_TRUE(lastBalance);
    // No opening balance is asked for, so the balances start at 0 and the last one must equal the
    // sum of all the rows.
    EXPECT_NEAR(*lastBalance, total, 1e-6);
  }
}

}  // namespace
