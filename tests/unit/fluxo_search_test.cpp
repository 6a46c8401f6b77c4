// The filter panel's search: a text found in the description, document or
// notes, and an amount or a range of amounts, against an oracle that walks
// every stored row; and the reading of the amount bounds in each language.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fluxo_test_db.h"
#include "i18n/dictionary.h"
#include "http/helpers.h"
#include "server/views/ledger_filter.h"

namespace {

using namespace fluxo_test;

// One stored row. SetUp inserts it and the oracle reads it from the same table, so the two cannot
// drift apart. In this table excluido is "1" for a deleted row and "N" for a live one.
struct Entry {
  std::int64_t id;
  std::int64_t box;
  const char* date;
  const char* doc;
  const char* hist;
  const char* obs;
  double in, out;
  const char* excluido;
  const char* usuario;
};

// Box 3 is reserved to administrators.
const Entry kEntries[] = {
    {1, 1, "2024-03-01", "NF-100", "Venda balcão", "", 100.00, 0, "N", "admin"},
    {2, 2, "2024-03-02", "BOL-7", "Aluguel março", "pago com atraso", 0, 1500.00, "N", "maria"},
    {3, 3, "2024-03-03", "REC-1", "Retirada sócios", "cofre", 0, 100.004, "N", "admin"},
    {4, 1, "2024-03-04", "X%_1", "Tarifa 50% desconto", "", 0, 49.995, "N", "maria"},
    {5, 2, "2024-02-20", "NF-101", "Venda atacado", "cliente ALUGUEL", 250.50, 0, "N", "admin"},
    {6, 1, "2024-03-05", "", "Conserto", "nota NF-100 anexa", 0, 250.50, "1", "maria"},
    {7, 2, "2024-03-06", "NF-102", "Venda", "", 100.006, 30.00, "1", "admin"},
    {8, 1, "2024-02-10", "ADI-9", "Adiantamento", "", 0, 0, "N", "admin"},
    {9, 2, "2024-03-07", "NF-103", "Receita serviço", "", 1500.00, 0, "N", "jose"},
    {10, 3, "2024-03-08", "ALUG-2", "Aluguel cofre", "", 0, 1000.00, "1", "maria"},
};

// Folds only A to Z, as SQLite's LIKE does by default. The bytes of accented UTF-8 letters pass
// unchanged, so "Ã" and "ã" stay different here too.
bool contains(const std::string& hay, const std::string& needle) {
  auto lower = [](std::string s) {
    for (char& c : s) if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
  };
  return lower(hay).find(lower(needle)) != std::string::npos;
}

// Money out counts only when money in is zero: entry 7, with 100.006 in and 30.00 out, is searched
// as 100.006, and entry 8 as 0.
double amountOf(const Entry& e) { return e.in != 0 ? e.in : e.out; }

// One search and the user who makes it. An empty texto asks for no text. min and max must be set
// together, because the oracle reads max whenever min is present.
struct Case {
  std::string texto;
  std::optional<double> min, max;
  const SessionUser* user;
  bool mostrarExcluidos;
};

// Stores kEntries, then turns one Case into two things to compare: the rows expected by oracle()
// and the FiltrosFluxo given to the repository by filter().
class FluxoSearch : public LedgerDb {
 protected:
  void SetUp() override {
    LedgerDb::SetUp();
    if (HasFatalFailure()) return;
    exec("INSERT INTO contas (codigocontas, descricao, administrador) VALUES (1, 'Caixa', 0), (2, 'Banco', 0), "
         "(3, 'Cofre', 1)");
    for (const auto& e : kEntries) {
      // The table keeps bare dates for the oracle's text comparisons; the database gets them at
      // midnight.
      const std::string d = std::string(e.date) + " 00:00:00";
      exec("INSERT INTO fluxo (codigofluxo, codigocontas, datamovimento, dataocorrencia, numerodocumento, historico, "
           "observacao, valorentrada, valorsaida, excluido, usuario, confirmacao) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)",
           {e.id, e.box, d, d, std::string(e.doc), std::string(e.hist), std::string(e.obs), e.in, e.out,
            std::string(e.excluido), std::string(e.usuario)});
    }
  }

  // The rows the ledger lists under the case, by walking every entry.
  std::vector<const Entry*> oracle(const Case& c, const char* from = nullptr) {
    // Pointers into kEntries, so callers can look a row up by its address. Rows come out in the
    // table's order, which must stay ascending by id.
    std::vector<const Entry*> out;
    const bool admin = c.user->isAdmin();
    for (const auto& e : kEntries) {
      const bool deleted = std::string(e.excluido) == "1";
      if (deleted && !c.mostrarExcluidos) continue;
      // A user who is no administrator sees only their own deleted rows: Maria gets entry 6 but
      // not entry 7, which belongs to admin.
      if (deleted && !admin && e.usuario != c.user->Usuario && e.usuario != c.user->Nome) continue;
      // Applied even to the user's own rows: entry 10 is Maria's, yet its box hides it from her.
      if (!admin && e.box == 3) continue;
      if (from && std::string(e.date) < from) continue;
      if (!c.texto.empty() && !contains(e.hist, c.texto) && !contains(e.doc, c.texto) && !contains(e.obs, c.texto))
        continue;
      // Half a cent is allowed on each side. A search for 100 spans 99.995 to 100.005, so entry 3
      // at 100.004 is found and entry 7 at 100.006 is not.
      if (c.min && (amountOf(e) < *c.min - 0.005 || amountOf(e) > *c.max + 0.005)) continue;
      out.push_back(&e);
    }
    return out;
  }

  FiltrosFluxo filter(const Case& c) {
    FiltrosFluxo f;
    f.Texto = c.texto;
    f.ValorMin = c.min;
    f.ValorMax = c.max;
    f.MostrarExcluidos = c.mostrarExcluidos;
    // Matches the id order of the oracle so that rows can be compared one by one; by date, entries
    // 5 and 8 would come first.
    f.SortCols = "f.codigofluxo_ASC";
    return f;
  }
};

TEST_F(FluxoSearch, ListsTotalsAndOpeningBalanceMatchTheOracle) {
  const Case cases[] = {
      {"", std::nullopt, std::nullopt, &kAdmin, false},  // nothing asked: the plain ledger
      {"nf-100", std::nullopt, std::nullopt, &kAdmin, true},  // in a document, and in the notes of a deleted row
      {"atraso", std::nullopt, std::nullopt, &kMaria, false},  // only in the notes
      {"aluguel", std::nullopt, std::nullopt, &kAdmin, true},  // description and notes, several boxes
      {"aluguel", std::nullopt, std::nullopt, &kMaria, true},  // the reserved box's row stays hidden
      {"50%", std::nullopt, std::nullopt, &kAdmin, false},     // % is a plain character
      {"x%_", std::nullopt, std::nullopt, &kAdmin, false},
      {"_", std::nullopt, std::nullopt, &kAdmin, false},
      {"", 100.0, 100.0, &kAdmin, true},   // money in, money out within half a cent, a deleted row
      {"", 100.0, 100.0, &kMaria, true},
      {"", 50.0, 50.0, &kAdmin, false},    // 49.995 is within half a cent
      {"", 0.0, 0.0, &kAdmin, false},      // an entry without amounts
      {"", 200.0, 1500.0, &kAdmin, true},  // a range over several boxes
      {"", 200.0, 1500.0, &kMaria, true},
      {"venda", 90.0, 260.0, &kAdmin, true},
      {"zzz", std::nullopt, std::nullopt, &kAdmin, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("texto=" + c.texto + " min=" + (c.min ? std::to_string(*c.min) : "-") + " user=" + c.user->Usuario);
    auto page = repo_->GetFluxos(filter(c), *c.user);
    ASSERT_TRUE(page);
    const auto want = oracle(c);
    // Fatal, because the loop below indexes Itens by the length of want.
    ASSERT_EQ(page->Itens.size(), want.size());
    double in = 0, out = 0;
    for (std::size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(page->Itens[i].CodigoFluxo, want[i]->id);
      // Deleted rows are listed and counted but add no money. For "aluguel" as admin the page has
      // 3 records, 250.50 in and 1500.00 out; the 1000.00 of deleted entry 10 is left out.
      if (std::string(want[i]->excluido) != "1") in += want[i]->in, out += want[i]->out;
    }
    EXPECT_EQ(page->TotaisPagina.TotalRegistros, static_cast<std::int64_t>(want.size()));
    EXPECT_NEAR(page->TotaisPagina.Entradas, in, 1e-9);
    EXPECT_NEAR(page->TotaisPagina.Saidas, out, 1e-9);

    // The balance before 1 March honours the search as the other text filters do.
    FiltrosFluxo f = filter(c);
    f.PeriodoMovIni = "2024-03-01";
    // Only entries 5 and 8 fall before this start, so the plain ledger opens at 250.50 + 0. Entry
    // 1, dated on the day itself, stays out.
    f.SaldoAnterior = true;
    double before = 0;
    for (const auto& e : kEntries) {
      Case live = c;
      // Deleted rows never enter the opening balance, even when the case shows them in the
      // listing.
      live.mostrarExcluidos = false;
      auto kept = oracle(live);
      if (std::find(kept.begin(), kept.end(), &e) != kept.end() && std::string(e.date) < "2024-03-01")
        before += e.in - e.out;
    }
    EXPECT_NEAR(repo_->GetSaldoAnterior(f, *c.user).Saldo, before, 1e-9);

    // Where a matching row stands is its place among the matching rows.
    if (!want.empty()) {
      auto at = repo_->PositionInListing(filter(c), *c.user, want.back()->id);
      // The first test is for an error, the second for a row outside the listing; both must pass
      // before the double dereference.
      ASSERT_TRUE(at && *at);
      EXPECT_EQ(**at, static_cast<std::int64_t>(want.size()));
    }
  }
}

// Goes through the query decoding, so %2C arrives as a comma and + as a space.
Result<FiltrosFluxo> parseIn(const std::string& lang, const std::string& query) {
  return ledger_filter::parse(Fields(http::parseQuery(query)), lang);
}

// A single bound fills both ends, and two bounds are put in ascending order: 1,234.50 and 20 in
// English become 20 to 1234.5. In Portuguese a point before three digits groups thousands, so
// 1.234 is 1234, while 12.5 keeps its decimal.
TEST(LedgerSearchAmounts, OneBoundIsExactTwoAreARangeInEitherOrder) {
  struct Case {
    const char* lang;
    const char* query;
    std::optional<double> min, max;
  } cases[] = {
      {"pt", "", std::nullopt, std::nullopt},
      {"pt", "valor_de=1.234%2C50", 1234.5, 1234.5},
      {"pt", "valor_ate=++10", 10, 10},
      {"en", "valor_de=1%2C234.50&valor_ate=20", 20, 1234.5},
      {"es", "valor_de=20&valor_ate=5%2C5", 5.5, 20},
      {"en", "valor_de=12.5", 12.5, 12.5},
      {"pt", "valor_de=12.5", 12.5, 12.5},
      {"pt", "valor_de=1.234", 1234, 1234},
      {"en", "valor_de=1.25", 1.25, 1.25},
  };
  for (const auto& c : cases) {
    auto f = parseIn(c.lang, c.query);
    ASSERT_TRUE(f) << c.query;
    // Compared without tolerance; every expected amount has an exact binary form.
    EXPECT_EQ(f->ValorMin, c.min) << c.lang << " " << c.query;
    EXPECT_EQ(f->ValorMax, c.max) << c.lang << " " << c.query;
    // What the page writes back reads the same in every language.
    for (const char* other : {"pt", "en", "es"}) {
      // The written amount must not depend on the language: 1234.5 read from Portuguese text has
      // to come back as 1234.5 under English and Spanish rules.
      auto again = parseIn(other, ledger_filter::queryString(*f));
      ASSERT_TRUE(again) << other;
      EXPECT_EQ(again->ValorMin, c.min) << other << " " << ledger_filter::queryString(*f);
      EXPECT_EQ(again->ValorMax, c.max);
    }
  }
}

// The message must carry the field's label in the request's language, the text as typed after
// decoding, and the translated reason. Spanish 1,234 is ambiguous: the comma is the decimal mark
// there, as in 5,5, but three digits after it also look like thousands.
TEST(LedgerSearchAmounts, AnUnreadableBoundIsRefusedWithItsFieldTextAndReason) {
  struct Case {
    const char* lang;
    const char* query;
    const char* field;
    const char* text;
    const char* reason;
  } cases[] = {
      {"pt", "valor_de=12a", "Valor de", "12a", "amount_error_invalid"},
      {"en", "valor_de=5&valor_ate=1%2C2%2C3", "Amount to", "1,2,3", "amount_error_invalid"},
      {"es", "valor_ate=1%2C234", "Importe hasta", "1,234", "amount_error_ambiguous"},
      {"pt", "valor_de=1e20", "Valor de", "1e20", "amount_error_invalid"},
      {"en", "valor_de=99999999999999", "Amount from", "99999999999999", "amount_error_too_large"},
  };
  // In the English case with two bounds the first one, 5, is readable, so the error has to name
  // the second field.
  for (const auto& c : cases) {
    auto f = parseIn(c.lang, c.query);
    ASSERT_FALSE(f) << c.query;
    EXPECT_EQ(f.error().kind, ErrorKind::InvalidInput);
    const std::string& m = f.error().message;
    EXPECT_NE(m.find(c.field), std::string::npos) << m;
    // The curly quotes are part of the match, so the typed text must appear whole and not as a
    // piece of a longer one.
    EXPECT_NE(m.find(std::string("“") + c.text + "”"), std::string::npos) << m;
    EXPECT_NE(m.find(i18n::T(c.lang, c.reason)), std::string::npos) << m;
  }
}

}  // namespace
