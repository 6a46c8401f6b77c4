// Saving, clearing, deleting and restoring entries over a real SQLite file.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <thread>
#include <vector>

#include <fmt/core.h>

#include "core/clock.h"
#include "i18n/amount.h"
#include "fluxo_test_db.h"

namespace {

using namespace fluxo_test;

class FluxoEdit : public LedgerDb {
 protected:
  Fluxo entry(const std::string& mov = "2024-05-10", const std::string& oco = "2024-05-10") {
    Fluxo f;
    f.CodigoContas = 1;
    f.CodigoPlanoContas = 2;
    f.DataMovimento = mov;
    f.DataOcorrencia = oco;
    f.NumeroDocumento = "NF 1";
    f.Historico = "Venda";
    f.ValorEntrada = 10.5;
    f.Observacao = "nota";
    return f;
  }
  Fluxo stored(std::int64_t id) {
    auto f = repo_->GetFluxoByID(id);
    EXPECT_TRUE(f) << (f ? "" : f.error().message);
    return f ? *f : Fluxo{};
  }
  std::string column(std::int64_t id, const std::string& name) {
    return db::asText(scalar("SELECT " + name + " FROM fluxo WHERE codigofluxo = ?", {id}));
  }
};

TEST_F(FluxoEdit, DatesAreNormalisedOnSave) {
  struct Case {
    std::string mov, oco, wantMov, wantOco;
  };
  const std::string today = clock_text::today() + " 00:00:00";
  const std::vector<Case> cases = {
      {"", "", today, today},
      {"2024-05-10", "2024-05-10", "2024-05-10 00:00:00", "2024-05-10 00:00:00"},
      {"2024-05-10 14:30:00", "", "2024-05-10 14:30:00", "2024-05-10 14:30:00"},
      {"2024-05-10", "2024-06-01T10", "2024-05-10 00:00:00", "2024-06-01T10"},
  };
  for (const auto& c : cases) {
    Fluxo f = entry(c.mov, c.oco);
    ASSERT_TRUE(repo_->SaveFluxo(f, "maria", BoxScope::All));
    Fluxo s = stored(f.CodigoFluxo);
    EXPECT_EQ(s.DataMovimento, c.wantMov) << c.mov;
    EXPECT_EQ(s.DataOcorrencia, c.wantOco) << c.oco;
  }
}

// An amount stored finer than a cent (an import, an older file) shows rounded
// to the cent in the form. Saving with that text unchanged keeps the stored
// amount; any other amount, or an amount typed on a new entry, is stored as typed.
TEST_F(FluxoEdit, AmountFinerThanACentIsKeptWhileTheFormHoldsItsCents) {
  struct Case {
    double storedIn, storedOut;
    std::string typedIn, typedOut;  // as the pt form posts them
    double wantIn, wantOut;
  };
  const std::vector<Case> cases = {
      {10.004, 0.3333333333333333, "10,00", "0,33", 10.004, 0.3333333333333333},
      {1e-7, 2.675, "0,00", "2,67", 1e-7, 2.675},
      {10.004, 0.3333333333333333, "10,01", "0,33", 10.01, 0.3333333333333333},
      {10.004, 0.3333333333333333, "10,00", "", 10.004, 0},
      {0.125, 59.97, "0,13", "59,97", 0.13, 59.97},
      {0.125, 59.97, "0,12", "59,96", 0.125, 59.96},
  };
  for (const auto& c : cases) {
    Fluxo f = entry();
    ASSERT_TRUE(repo_->SaveFluxo(f, "maria", BoxScope::All));
    exec("UPDATE fluxo SET valorentrada = ?, valorsaida = ? WHERE codigofluxo = ?",
         {c.storedIn, c.storedOut, f.CodigoFluxo});
    Fluxo edit = stored(f.CodigoFluxo);
    // The form opens with the stored amounts rounded to the cent ("10,00",
    // "0,33", "0,12" under printf's rounding); the cases posting that text keep them.
    edit.ValorEntrada = i18n::ParseAmount("pt", c.typedIn).value_or(0);
    edit.ValorSaida = i18n::ParseAmount("pt", c.typedOut).value_or(0);
    ASSERT_TRUE(repo_->SaveFluxo(edit, "jose", BoxScope::All));
    Fluxo s = stored(f.CodigoFluxo);
    EXPECT_EQ(s.ValorEntrada, c.wantIn) << c.storedIn << " saved as " << c.typedIn;
    EXPECT_EQ(s.ValorSaida, c.wantOut) << c.storedOut << " saved as " << c.typedOut;

    Fluxo copy = stored(f.CodigoFluxo);
    copy.CodigoFluxo = 0;
    copy.ValorEntrada = i18n::ParseAmount("pt", c.typedIn).value_or(0);
    ASSERT_TRUE(repo_->SaveFluxo(copy, "jose", BoxScope::All));
    EXPECT_EQ(stored(copy.CodigoFluxo).ValorEntrada, i18n::ParseAmount("pt", c.typedIn).value_or(0));
  }
}

TEST_F(FluxoEdit, InsertTakesMaxPlusOneAndStampsEverything) {
  Fluxo f = entry();
  f.Conta = "ignored?";
  ASSERT_TRUE(repo_->SaveFluxo(f, "maria", BoxScope::All));
  EXPECT_EQ(f.CodigoFluxo, 1);
  Fluxo s = stored(1);
  EXPECT_EQ(s.Excluido, "N");
  EXPECT_EQ(s.Usuario, "maria");
  EXPECT_EQ(s.Observacao, "nota");
  EXPECT_EQ(s.Conta, "ignored?");
  EXPECT_FALSE(s.DataCadastro.empty());
  EXPECT_EQ(s.DataCadastro, s.DataInclusao);
  EXPECT_EQ(s.DataCadastro, s.DataAtualizacao);
  EXPECT_EQ(s.DataCadastro.size(), 19u);

  // Deleted rows count for MAX: rows 1 to 8 with 8 deleted give 9.
  for (int i = 2; i <= 8; ++i) {
    Fluxo g = entry();
    ASSERT_TRUE(repo_->SaveFluxo(g, "maria", BoxScope::All));
  }
  ASSERT_TRUE(repo_->DeleteFluxo(8, "maria", BoxScope::All));
  Fluxo next = entry();
  next.CodigoFluxo = -3;
  ASSERT_TRUE(repo_->SaveFluxo(next, "maria", BoxScope::All));
  EXPECT_EQ(next.CodigoFluxo, 9);
}

TEST_F(FluxoEdit, UpdateRewritesTheFormFieldsOnly) {
  exec("INSERT INTO fluxo (codigofluxo, codigocontas, datamovimento, historico, excluido, conta, datacadastro, "
       "datainclusao, observacao, usuario, dataatualizacao) VALUES (5, 1, '2020-01-01 00:00:00', 'old', 'S', "
       "'CX', '2020-01-02 10:00:00', '2020-01-03 11:00:00', 'keep me', 'sistema', '2020-01-04 12:00:00')");
  Fluxo f = entry("2024-07-01", "");
  f.CodigoFluxo = 5;
  f.Conta = "changed";
  f.Confirmacao = 1;
  f.Observacao = "";
  ASSERT_TRUE(repo_->SaveFluxo(f, "jose", BoxScope::All, /*keepObservacao=*/true));
  Fluxo s = stored(5);
  EXPECT_EQ(s.Historico, "Venda");
  EXPECT_EQ(s.DataMovimento, "2024-07-01 00:00:00");
  EXPECT_EQ(s.DataOcorrencia, "2024-07-01 00:00:00");
  EXPECT_EQ(s.Confirmacao, 1);
  EXPECT_EQ(s.Observacao, "keep me");
  EXPECT_EQ(s.Usuario, "jose");
  EXPECT_NE(s.DataAtualizacao, "2020-01-04 12:00:00");
  EXPECT_EQ(s.Conta, "CX");
  EXPECT_EQ(s.DataCadastro, "2020-01-02 10:00:00");
  EXPECT_EQ(s.DataInclusao, "2020-01-03 11:00:00");
  EXPECT_EQ(s.Excluido, "S");

  // A form that carries the notes writes them, even empty.
  ASSERT_TRUE(repo_->SaveFluxo(f, "jose", BoxScope::All));
  EXPECT_EQ(stored(5).Observacao, "");

  // An unknown number changes nothing, and says so: an edit of an entry that
  // no longer exists must not be reported as saved.
  f.CodigoFluxo = 77;
  auto unknown = repo_->SaveFluxo(f, "jose", BoxScope::All);
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().kind, ErrorKind::NotFound);
  EXPECT_EQ(db::asInt(scalar("SELECT COUNT(*) FROM fluxo")), 1);
}

TEST_F(FluxoEdit, ConcurrentInsertsAllLandWithUniqueNumbers) {
  constexpr int kThreads = 8, kEach = 25;
  std::vector<std::thread> threads;
  std::vector<int> failures(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        Fluxo f = entry();
        f.Historico = fmt::format("t{}-{}", t, i);
        if (!repo_->SaveFluxo(f, "maria", BoxScope::All)) ++failures[t];
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int f : failures) EXPECT_EQ(f, 0);
  EXPECT_EQ(db::asInt(scalar("SELECT COUNT(*) FROM fluxo")), kThreads * kEach);
  EXPECT_EQ(db::asInt(scalar("SELECT COUNT(DISTINCT historico) FROM fluxo")), kThreads * kEach);
  EXPECT_EQ(db::asInt(scalar("SELECT MAX(codigofluxo) FROM fluxo")), kThreads * kEach);
}

TEST_F(FluxoEdit, ClearingFlags) {
  exec("INSERT INTO fluxo (codigofluxo, confirmacao, excluido, usuario) VALUES (1, NULL, 'N', 'x'), (2, 1, 'N', 'x'), "
       "(3, 7, 'N', 'x')");
  ASSERT_TRUE(repo_->ToggleConfirmacao(1, "maria", BoxScope::All));
  ASSERT_TRUE(repo_->ToggleConfirmacao(2, "maria", BoxScope::All));
  ASSERT_TRUE(repo_->ToggleConfirmacao(3, "maria", BoxScope::All));
  EXPECT_EQ(column(1, "confirmacao"), "1");
  EXPECT_EQ(column(2, "confirmacao"), "0");
  EXPECT_EQ(column(3, "confirmacao"), "1");
  EXPECT_EQ(column(1, "usuario"), "maria");
  EXPECT_FALSE(column(1, "dataatualizacao").empty());

  ASSERT_TRUE(repo_->SetConfirmacao(2, 1, "jose", BoxScope::All));
  ASSERT_TRUE(repo_->SetConfirmacao(3, 0, "jose", BoxScope::All));
  EXPECT_EQ(column(2, "confirmacao"), "1");
  EXPECT_EQ(column(3, "confirmacao"), "0");
  EXPECT_EQ(column(3, "usuario"), "jose");
}

TEST_F(FluxoEdit, DeleteAndRestoreFollowTheOwnerRule) {
  exec("INSERT INTO fluxo (codigofluxo, excluido, usuario) VALUES (1, 'N', 'x'), (2, '1', 'sistema'), (3, '1', 'ana'), "
       "(5, '1', 'José Silva'), (6, '1', 'sistema')");
  ASSERT_TRUE(repo_->DeleteFluxo(1, "maria", BoxScope::All));
  EXPECT_EQ(column(1, "excluido"), "1");
  EXPECT_EQ(column(1, "usuario"), "maria");

  const SessionUser jose{3, "José Silva", "jose", "usuario", "pt"};
  const SessionUser maria{4, "Maria", "maria", "usuario", "pt"};
  const SessionUser semLogin{5, "Sem Login", "", "usuario", "pt"};
  const SessionUser admin{1, "Administrador", "admin", "admin", "pt"};
  struct Case {
    std::int64_t id;
    const SessionUser& user;
    const char* marker;
  };
  // An ordinary user restores exactly what his ledger lists as his deleted
  // entries: his login or his display name ("sistema" stands for an empty login).
  const std::vector<Case> cases = {
      {1, jose, "1"},      // another ordinary user
      {1, maria, "0"},     // the one who deleted it
      {2, jose, "1"},      // last written by sistema: not in jose's ledger
      {5, jose, "0"},      // written under his display name
      {6, semLogin, "0"},  // an empty login is "sistema"
      {3, jose, "1"},
      {3, admin, "0"},     // an administrator restores anything
  };
  for (const auto& c : cases) {
    auto r = repo_->RestoreFluxo(c.id, c.user);
    // A restore that changes nothing says so.
    EXPECT_EQ(r.has_value(), std::string(c.marker) == "0") << c.id << " by " << c.user.Usuario;
    if (!r) {
      EXPECT_EQ(r.error().kind, ErrorKind::NotFound);
    }
    EXPECT_EQ(column(c.id, "excluido"), c.marker) << c.id << " by " << c.user.Usuario;
  }
  EXPECT_EQ(column(3, "usuario"), "admin");
}

TEST_F(FluxoEdit, ReadingOneEntryAppliesTheDefaults) {
  exec("INSERT INTO fluxo (codigofluxo, codigocontas, numerodocumento, historico, codigoplanodecontas, valorentrada, "
       "valorsaida, confirmacao, excluido) VALUES (4, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 'N')");
  Fluxo s = stored(4);
  EXPECT_EQ(s.CodigoContas, 0);
  EXPECT_EQ(s.NumeroDocumento, "");
  EXPECT_EQ(s.ValorEntrada, 0);
  EXPECT_EQ(s.Confirmacao, 0);
  EXPECT_EQ(s.CaixaNome, "");

  auto missing = repo_->GetFluxoByID(99);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, ErrorKind::NotFound);
  EXPECT_EQ(missing.error().message, "lançamento não encontrado");
}

}  // namespace

TEST_F(FluxoEdit, OrdinaryUsersCannotTouchReservedBoxes) {
  exec("DELETE FROM contas");
  exec("INSERT INTO contas (codigocontas, descricao, administrador) VALUES (1, 'Loja', 0), (9, 'Cofre', 1)");
  // 1: open box; 2: reserved box; 3: a box that no longer exists (not reserved).
  const auto reset = [&] {
    exec("DELETE FROM fluxo");
    exec("INSERT INTO fluxo (codigofluxo, codigocontas, historico, confirmacao, excluido, usuario) VALUES "
         "(1, 1, 'a', 0, 'N', 'maria'), (2, 9, 'b', 0, 'N', 'maria'), (3, 77, 'c', 0, 'N', 'maria'), "
         "(4, 9, 'd', 0, '1', 'maria')");
  };
  const auto snapshot = [&] {
    return db::asText(scalar("SELECT group_concat(codigofluxo || ':' || codigocontas || ':' || historico || ':' || "
                             "confirmacao || ':' || excluido || ':' || usuario, ';') FROM fluxo"));
  };
  struct Op {
    const char* name;
    std::function<Result<>(std::int64_t, BoxScope)> run;
  };
  const std::vector<Op> ops = {
      {"toggle", [&](std::int64_t id, BoxScope s) { return repo_->ToggleConfirmacao(id, "jose", s); }},
      {"clear", [&](std::int64_t id, BoxScope s) { return repo_->SetConfirmacao(id, 1, "jose", s); }},
      {"delete", [&](std::int64_t id, BoxScope s) { return repo_->DeleteFluxo(id, "jose", s); }},
      {"edit", [&](std::int64_t id, BoxScope s) {
         Fluxo f = stored(id);
         f.Historico = "changed";
         return repo_->SaveFluxo(f, "jose", s);
       }},
  };
  for (const auto& op : ops) {
    for (std::int64_t id : {2}) {
      reset();
      const std::string before = snapshot();
      auto r = op.run(id, BoxScope::OpenOnly);
      ASSERT_FALSE(r) << op.name << " " << id;
      EXPECT_EQ(r.error().kind, ErrorKind::NotFound) << op.name << " " << id;
      EXPECT_EQ(snapshot(), before) << op.name << " " << id;
      // An administrator reaches the same entry.
      EXPECT_TRUE(op.run(id, BoxScope::All)) << op.name << " " << id;
      EXPECT_NE(snapshot(), before) << op.name << " " << id;
    }
    for (std::int64_t id : {1, 3}) {
      reset();
      EXPECT_TRUE(op.run(id, BoxScope::OpenOnly)) << op.name << " " << id;
    }
  }

  // Moving an entry into a reserved box, or creating one there, is refused.
  reset();
  const std::string before = snapshot();
  Fluxo moved = stored(1);
  moved.CodigoContas = 9;
  auto r = repo_->SaveFluxo(moved, "jose", BoxScope::OpenOnly);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, ErrorKind::InvalidInput);
  Fluxo created = entry();
  created.CodigoContas = 9;
  EXPECT_FALSE(repo_->SaveFluxo(created, "jose", BoxScope::OpenOnly));
  EXPECT_EQ(snapshot(), before);

  // A deleted entry of a reserved box stays deleted for an ordinary user, even his own.
  EXPECT_FALSE(repo_->RestoreFluxo(4, SessionUser{4, "Maria", "maria", "usuario", "pt"}));
  EXPECT_EQ(column(4, "excluido"), "1");
}
