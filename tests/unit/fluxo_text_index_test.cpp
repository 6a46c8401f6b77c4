// The trigram index of the entries' texts: the ledger filtered by
// description, document or search text lists exactly the rows, in the same
// order, with the same totals and opening balance, as the plain LIKE over the
// entries table finds, for a table of patterns (case, accents, wildcards,
// short runs, NOT LIKE, quotes and backslashes), before and after the
// program's own writes and writes made by plain SQL; and a file without the
// index gains it when opened, without a rebuild at each start.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "db/entry_text_index.h"
#include "db/entry_totals.h"
#include "db/init.h"
#include "fluxo_test_db.h"
#include "repository/fluxo_text_match.h"
#include "repository/fluxo_text_selectivity.h"
#include "support/files.h"

namespace fs = std::filesystem;

namespace {

using namespace fluxo_test;

// Texts that fold differently under LIKE (ASCII only) and under the index
// (Unicode), wildcards typed as text, a quote, a backslash, and empty ones.
const char* const kHistoricos[] = {
    "Venda balcão",       "VENDA BALCÃO",    "venda balcao",   "Ação de cobrança", "AÇÃO DE COBRANÇA",
    "Café da manhã",      "CAFÉ",            "cafe expresso",  "Tarifa 50% off",   "arquivo a_b.txt",
    "c:\\pasta\\x",       "o \"quoted\" item", "Aluguel loja",  "Conserto 777",     "",
    "ÉÉÉ maiúsculas",     "éée minúsculas",  "ab",             "Ü über",           "Straße",
};
const char* const kDocumentos[] = {"NF-100", "nf-101", "", "BOL_7", "X%_1", "REC-ção", "12345", "AÇÃO-9"};
const char* const kObservacoes[] = {"", "pago com atraso", "nota NF-100 anexa", "cliente ALUGUEL", "Ação 50%",
                                    "sem nota", "c:\\pasta"};

// Description and document patterns as the user types them (% and _ are
// wildcards there); the search text is literal.
const char* const kPatterns[] = {
    "venda",  "VENDA",   "Venda balcão", "balcÃo",  "balcão", "ação",   "AÇÃO",    "Ação",    "cafe",
    "café",   "CAFÉ",    "v%da",         "ven_a",   "%",      "_",      "__",      "ab",      "a_b",
    "50%",    "50%off",  "c:\\pasta",    "\"quot",  "ed\" i", "equip%777", "777",  "zzz",     "ÉÉ",
    "ééé",    "éÉe",     "über",         "ÜBER",    "straße", "STRASSE", "nf-10",  "NF-1_0",  "ção",
    "X%_1",   "bol_",    "12345",        "",        "a%b%c",  "ç%o",    "ta 5",    "%%%",     "l\\p",
};

struct Row {
  std::int64_t id;
  std::string date;
  double in, out;
};

enum class Field { Historico, Documento, Texto };

struct Ask {
  Field field;
  std::string text;
  bool notLike;
  std::string from;  // movement period start; empty for none
};

std::string describe(const Ask& a) {
  const char* names[] = {"historico", "documento", "texto"};
  return std::string(names[static_cast<int>(a.field)]) + (a.notLike ? " NOT" : "") + " '" + a.text + "' from '" +
         a.from + "'";
}

class FluxoTextIndex : public LedgerDb {
 protected:
  void SetUp() override {
    LedgerDb::SetUp();
    if (HasFatalFailure()) return;
    exec("INSERT INTO contas (codigocontas, descricao, administrador) VALUES (1, 'Caixa', 0), (2, 'Banco', 0)");
    // Every combination turns up; dates repeat so that ties are ordered by
    // the entry number.
    std::int64_t id = 0;
    for (std::size_t h = 0; h < std::size(kHistoricos); ++h) {
      for (std::size_t k = 0; k < 6; ++k) {
        ++id;
        const std::string date = "2024-0" + std::to_string(1 + (id * 7) % 6) + "-1" + std::to_string(id % 3) + " 00:00:00";
        const char* doc = kDocumentos[(h + k) % std::size(kDocumentos)];
        const char* obs = kObservacoes[(h * 3 + k) % std::size(kObservacoes)];
        exec("INSERT INTO fluxo (codigofluxo, codigocontas, datamovimento, dataocorrencia, numerodocumento, historico, "
             "observacao, valorentrada, valorsaida, excluido, usuario, confirmacao, codigoplanodecontas) "
             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'admin', 0, 1)",
             {id, static_cast<std::int64_t>(1 + k % 2), date, date, std::string(doc), std::string(kHistoricos[h]),
              k == 5 ? db::Value(nullptr) : db::Value(std::string(obs)), k % 2 ? 0.0 : 10.25 * static_cast<double>(id),
              k % 2 ? 3.5 * static_cast<double>(id) : 0.0, std::string(k == 4 ? "1" : "N")});
      }
    }
    // Texts other programs may leave: no description at all, and one
    // stored as bytes.
    exec("INSERT INTO fluxo (codigofluxo, codigocontas, datamovimento, historico, numerodocumento, observacao, "
         "valorentrada, valorsaida, excluido) VALUES (900, 1, '2024-03-10 00:00:00', NULL, NULL, NULL, 1, 0, 'N'), "
         "(901, 1, '2024-03-10 00:00:00', CAST('Venda em bytes' AS BLOB), 'NF-100', NULL, 2, 0, 'N')");
  }

  // The live rows the plain LIKE finds, in the ledger's order.
  std::vector<Row> reference(const Ask& a, bool before) {
    std::string cond = "1";
    db::Params args;
    if (a.field == Field::Texto && !a.text.empty()) {
      std::string escaped = "%";
      for (char c : a.text) {
        if (c == '%' || c == '_' || c == '\\') escaped += '\\';
        escaped += c;
      }
      escaped += '%';
      cond = "(historico LIKE ? ESCAPE '\\' OR numerodocumento LIKE ? ESCAPE '\\' OR observacao LIKE ? ESCAPE '\\')";
      args = {escaped, escaped, escaped};
    } else if (!a.text.empty()) {
      const std::string column = a.field == Field::Historico ? "historico" : "numerodocumento";
      cond = a.notLike ? "(" + column + " NOT LIKE ? OR " + column + " IS NULL)" : column + " LIKE ?";
      args = {"%" + a.text + "%"};
    }
    std::string period = "1";
    if (!a.from.empty()) {
      period = before ? "datamovimento <= ?" : "datamovimento >= ?";
      args.emplace_back(before ? "2024-03-31 23:59:59" : a.from + " 00:00:00");
    }
    std::vector<Row> out;
    auto lease = db_->acquire();
    EXPECT_TRUE(lease);
    auto r = (*lease)->query("SELECT codigofluxo, datamovimento, valorentrada, valorsaida FROM fluxo "
                             "WHERE (excluido IN (0, '0', 'N') OR excluido IS NULL) AND " + cond + " AND " + period +
                                 " ORDER BY datamovimento, codigofluxo",
                             args, [&](db::Statement& st) {
                               out.push_back({st.getInt(0), st.getText(1), st.getDouble(2), st.getDouble(3)});
                               return true;
                             });
    EXPECT_TRUE(r) << (r ? "" : r.error().message);
    return out;
  }

  FiltrosFluxo filter(const Ask& a) {
    FiltrosFluxo f;
    if (a.field == Field::Historico) f.Historico = a.text, f.HistoricoNotLike = a.notLike;
    if (a.field == Field::Documento) f.Documento = a.text, f.DocumentoNotLike = a.notLike;
    if (a.field == Field::Texto) f.Texto = a.text;
    f.PeriodoMovIni = a.from;
    f.SaldoAnterior = !a.from.empty();
    // The index narrows every text it can, however many entries hold it.
    f.HistoricoPeloIndice = f.DocumentoPeloIndice = f.TextoPeloIndice = true;
    return f;
  }

  // The ledger under every pattern, as the listing, the page totals, the
  // opening balance and the position of an entry see it, against the plain LIKE.
  void expectSameAsPlainLike() {
    for (const char* text : kPatterns) {
      for (Field field : {Field::Historico, Field::Documento, Field::Texto}) {
        for (bool notLike : {false, true}) {
          if (notLike && field == Field::Texto) continue;
          for (const char* from : {"", "2024-04-01"}) {
            const Ask a{field, text, notLike, from};
            SCOPED_TRACE(describe(a));
            const auto want = reference(a, false);
            const FiltrosFluxo f = filter(a);
            std::vector<std::int64_t> got;
            auto listed = repo_->ForEachFluxo(f, kAdmin, [&](const Fluxo& row) {
              if (!row.IsSaldoRow) got.push_back(row.CodigoFluxo);
              return true;
            });
            ASSERT_TRUE(listed) << listed.error().message;
            std::vector<std::int64_t> wantIds;
            double in = 0, out = 0;
            for (const auto& r : want) wantIds.push_back(r.id), in += r.in, out += r.out;
            ASSERT_EQ(got, wantIds);

            auto page = repo_->GetFluxos(f, kAdmin);
            ASSERT_TRUE(page) << page.error().message;
            EXPECT_EQ(page->TotaisPagina.TotalRegistros, static_cast<std::int64_t>(want.size()));
            EXPECT_NEAR(page->TotaisPagina.Entradas, in, 1e-6);
            EXPECT_NEAR(page->TotaisPagina.Saidas, out, 1e-6);
            if (!a.from.empty()) {
              double before = 0;
              for (const auto& r : reference(a, true)) before += r.in - r.out;
              EXPECT_NEAR(page->SaldoAnterior.Saldo, before, 1e-6);
            }
            if (!want.empty()) {
              auto pos = repo_->PositionInListing(f, kAdmin, want.back().id);
              ASSERT_TRUE(pos);
              EXPECT_EQ(*pos, std::optional<std::int64_t>(static_cast<std::int64_t>(want.size())));
            }
          }
        }
      }
    }
  }

  void otherProgram(const std::string& sql) {
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2((dir_ / "varlo.sqlite").c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_busy_timeout(other, 5000);
    char* err = nullptr;
    const int rc = sqlite3_exec(other, sql.c_str(), nullptr, nullptr, &err);
    EXPECT_EQ(rc, SQLITE_OK) << sql << ": " << (err ? err : "");
    sqlite3_free(err);
    sqlite3_close(other);
  }

  // FTS5's own check of the index against the entries table.
  void expectIndexInStep() { exec("INSERT INTO fluxo_texto (fluxo_texto, rank) VALUES ('integrity-check', 1)"); }
};

TEST_F(FluxoTextIndex, FilteredLedgerIsThePlainLikeOnesBeforeAndAfterWrites) {
  expectIndexInStep();
  expectSameAsPlainLike();
  if (HasFatalFailure()) return;

  // The program's writes: a new entry, edits of each text, deletions.
  Fluxo novo;
  novo.CodigoContas = 1;
  novo.CodigoPlanoContas = 1;
  novo.DataMovimento = "2024-05-12";
  novo.Historico = "Venda nova ação";
  novo.NumeroDocumento = "NF-1000";
  novo.Observacao = "café";
  novo.ValorEntrada = 77;
  ASSERT_TRUE(repo_->SaveFluxo(novo, "admin", BoxScope::All));
  auto edited = repo_->GetFluxoByID(1);
  ASSERT_TRUE(edited);
  edited->Historico = "Straße nova";
  edited->NumeroDocumento = "BOL_8";
  edited->Observacao = "über";
  ASSERT_TRUE(repo_->SaveFluxo(*edited, "admin", BoxScope::All));
  ASSERT_TRUE(repo_->DeleteFluxo(2, "admin", BoxScope::All));
  ASSERT_TRUE(repo_->RestoreFluxo(5, kAdmin));

  // Writes by another program, straight into the file (its own
  // connection, none of this program's settings).
  otherProgram("UPDATE fluxo SET historico = 'VENDA trocada' WHERE codigofluxo BETWEEN 10 AND 14");
  otherProgram("UPDATE fluxo SET observacao = NULL, numerodocumento = 'ção-1' WHERE codigofluxo = 20");
  otherProgram("DELETE FROM fluxo WHERE codigofluxo IN (3, 30, 900)");
  otherProgram("INSERT INTO fluxo (codigofluxo, codigocontas, datamovimento, historico, numerodocumento, observacao, "
               "valorentrada, valorsaida, excluido) VALUES (950, 2, '2024-02-11 00:00:00', 'Café com leite', '', 'ab', "
               "0, 4, 'N')");
  otherProgram("UPDATE fluxo SET codigofluxo = 960 WHERE codigofluxo = 40");
  // This program's REPLACE takes the replaced row out of the index as well.
  exec("REPLACE INTO fluxo (codigofluxo, codigocontas, datamovimento, historico, numerodocumento, observacao, "
       "valorentrada, valorsaida, excluido) VALUES (41, 2, '2024-06-11 00:00:00', 'Substituída', 'NF-7', NULL, 9, 0, 'N')");
  expectIndexInStep();
  expectSameAsPlainLike();
  if (HasFatalFailure()) return;

  // Another program's REPLACE fires no delete trigger: the replaced row's
  // texts stay in the index beside the new ones. The index then offers a
  // candidate too many, never one too few, so the ledger stays exact.
  otherProgram("REPLACE INTO fluxo (codigofluxo, codigocontas, datamovimento, historico, numerodocumento, observacao, "
               "valorentrada, valorsaida, excluido) VALUES (42, 1, '2024-02-11 00:00:00', 'Trocada por fora', 'NF-8', "
               "'nota', 0, 6, 'N')");
  // The entries' kept totals count the replaced row twice until the check
  // the program runs after start and once a day finds them out of step and
  // rebuilds them; here it runs at once.
  {
    auto lease = db_->acquire();
    ASSERT_TRUE(lease);
    auto repaired = db::repairEntryTotals(**lease);
    ASSERT_TRUE(repaired) << repaired.error().message;
    EXPECT_TRUE(*repaired);
  }
  expectSameAsPlainLike();
}

TEST(FluxoTextMatch, NarrowsOnlyWhereARunOfThreeCharactersIsCertain) {
  struct Case {
    const char* text;
    const char* like;     // query for a description LIKE; "" for none
    const char* literal;  // query for the search text; "" for none
  };
  const Case cases[] = {
      {"venda", "historico : (\"venda\")", "\"venda\""},
      {"v%da", "", "\"v%da\""},
      {"ven_a", "historico : (\"ven\")", "\"ven_a\""},
      {"50%off", "historico : (\"off\")", "\"50%off\""},
      {"equip%777", "historico : (\"equip\" AND \"777\")", "\"equip%777\""},
      {"ção", "historico : (\"ção\")", "\"ção\""},
      {"çã", "", ""},
      {"ab", "", ""},
      {"\"quot", "historico : (\"\"\"quot\")", "\"\"\"quot\""},
      {"c:\\p", "historico : (\"c:\\p\")", "\"c:\\p\""},
      {"%%%", "", "\"%%%\""},
      {"", "", ""},
      {"a\xC3", "", ""},          // cut in the middle of a character
      {"ab\xC0\xAF", "", ""},     // an overlong form
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(fluxo_text_match::forLike("historico", c.text).value_or(""), c.like);
    EXPECT_EQ(fluxo_text_match::forLiteral(c.text).value_or(""), c.literal);
  }
  // NOT LIKE passes most rows: it never gets the index.
  FiltrosFluxo f;
  f.Historico = "venda";
  f.HistoricoPeloIndice = true;
  EXPECT_NE(buildWhereClause(false, f, kAdmin).Joined.find("fluxo_texto"), std::string::npos);
  f.HistoricoNotLike = true;
  EXPECT_EQ(buildWhereClause(false, f, kAdmin).Joined.find("fluxo_texto"), std::string::npos);
}

TEST_F(FluxoTextIndex, TheIndexServesOnlyTextsFewEntriesHold) {
  // One text in more entries than the floor, and one in few.
  exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2100) "
       "INSERT INTO fluxo (codigocontas, datamovimento, historico, numerodocumento, valorentrada, valorsaida, excluido) "
       "SELECT 1, '2024-07-01 00:00:00', 'Venda comum ' || i, 'NF-' || i, 1, 0, 'N' FROM n");
  struct Case {
    const char* historico;
    bool notLike;
    const char* documento;
    const char* texto;
    bool historicoPeloIndice, documentoPeloIndice, textoPeloIndice;
  };
  const Case cases[] = {
      {"venda comum", false, "", "", false, false, false},
      {"straße", false, "", "", true, false, false},
      {"straße", true, "", "", false, false, false},    // NOT LIKE
      {"ab", false, "", "", false, false, false},        // no trigram
      {"", false, "NF-", "", false, false, false},       // in most documents
      {"", false, "NF-1000", "", false, true, false},
      {"", false, "", "comum 77", false, false, true},
      {"", false, "", "venda comum", false, false, false},
      {"venda comum", false, "BOL_", "cafe", false, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.historico) + "|" + c.documento + "|" + c.texto);
    FiltrosFluxo f;
    f.Historico = c.historico;
    f.HistoricoNotLike = c.notLike;
    f.Documento = c.documento;
    f.Texto = c.texto;
    fluxo_text_selectivity::mark(*db_, f);
    EXPECT_EQ(f.HistoricoPeloIndice, c.historicoPeloIndice);
    EXPECT_EQ(f.DocumentoPeloIndice, c.documentoPeloIndice);
    EXPECT_EQ(f.TextoPeloIndice, c.textoPeloIndice);
  }
  // A text of hundreds of characters is looked for by LIKE alone, whatever it holds.
  for (std::size_t length : {256u, 257u}) {
    FiltrosFluxo f;
    f.Historico = f.Documento = f.Texto = std::string(length, 'q');
    fluxo_text_selectivity::mark(*db_, f);
    EXPECT_EQ(f.HistoricoPeloIndice, length == 256) << length;
    EXPECT_EQ(f.DocumentoPeloIndice, length == 256) << length;
    EXPECT_EQ(f.TextoPeloIndice, length == 256) << length;
  }
}

class EntryTextIndexFile : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = testing_support::makeTempFolder("text_index"); }
  void TearDown() override { fs::remove_all(dir_); }

  static std::vector<std::int64_t> matches(db::Database& database, const std::string& query) {
    std::vector<std::int64_t> out;
    auto lease = database.acquire();
    EXPECT_TRUE(lease);
    auto r = (*lease)->query("SELECT rowid FROM fluxo_texto WHERE fluxo_texto MATCH ? ORDER BY rowid", {query},
                             [&](db::Statement& st) { return out.push_back(st.getInt(0)), true; });
    EXPECT_TRUE(r) << (r ? "" : r.error().message);
    return out;
  }
  static void run(db::Database& database, const std::string& sql) {
    auto lease = database.acquire();
    ASSERT_TRUE(lease);
    auto r = (*lease)->exec(sql);
    ASSERT_TRUE(r) << sql << ": " << r.error().message;
  }

  fs::path dir_;
};

TEST_F(EntryTextIndexFile, AFileWithoutItGainsItFilledAndKeepsItAcrossStarts) {
  const fs::path file = dir_ / "varlo.sqlite";
  {
    // The entries table as versions before the index wrote it.
    auto conn = db::Connection::open(file.string());
    ASSERT_TRUE(conn);
    ASSERT_TRUE((*conn)->exec(
        "CREATE TABLE fluxo (codigocontas INTEGER, codigofluxo INTEGER PRIMARY KEY AUTOINCREMENT, datamovimento "
        "DATETIME, numerodocumento VARCHAR(20), historico VARCHAR(200), codigoplanodecontas INTEGER, valorentrada "
        "FLOAT, valorsaida FLOAT, dataocorrencia DATETIME, datacadastro DATETIME, confirmacao INTEGER DEFAULT 0, "
        "observacao VARCHAR(510), usuario VARCHAR(80), dataatualizacao DATETIME, datainclusao DATETIME, excluido "
        "CHAR(1) NOT NULL DEFAULT 'N', conta VARCHAR(30))"));
    ASSERT_TRUE((*conn)->exec("INSERT INTO fluxo (codigofluxo, historico, numerodocumento, observacao) VALUES "
                              "(1, 'Venda antiga', 'NF-1', NULL), (2, 'Aluguel', NULL, 'venda futura')"));
  }
  {
    auto handle = db::InitDB(file.string(), "");
    ASSERT_TRUE(handle) << handle.error().message;
    EXPECT_EQ(matches(**handle, "\"venda\""), (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(matches(**handle, "historico : (\"venda\")"), (std::vector<std::int64_t>{1}));
    run(**handle, "INSERT INTO fluxo_texto (fluxo_texto, rank) VALUES ('integrity-check', 1)");
    // A mark only the index holds: a rebuild at the next start would drop it.
    run(**handle, "INSERT INTO fluxo_texto (rowid, historico) VALUES (99, 'marca do índice')");
    (*handle)->close();
  }
  {
    auto handle = db::InitDB(file.string(), "");
    ASSERT_TRUE(handle) << handle.error().message;
    EXPECT_EQ(matches(**handle, "\"marca\""), (std::vector<std::int64_t>{99}));
    // A trigger gone (the table replaced by another program, say): writes
    // made meanwhile are missing, and the next start rebuilds the index.
    run(**handle, "DROP TRIGGER fluxo_texto_altera");
    run(**handle, "UPDATE fluxo SET historico = 'Venda sem gatilho' WHERE codigofluxo = 2");
    (*handle)->close();
  }
  auto handle = db::InitDB(file.string(), "");
  ASSERT_TRUE(handle) << handle.error().message;
  EXPECT_EQ(matches(**handle, "\"marca\""), std::vector<std::int64_t>{});
  EXPECT_EQ(matches(**handle, "historico : (\"gatilho\")"), (std::vector<std::int64_t>{2}));
  run(**handle, "INSERT INTO fluxo_texto (fluxo_texto, rank) VALUES ('integrity-check', 1)");
  (*handle)->close();
}

}  // namespace
