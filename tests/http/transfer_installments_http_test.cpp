// The transfer and installment routes through the real executable: what they
// write, the boxes an ordinary user may not use, and bad input refused with
// the field at fault, a message in the page language and nothing written.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "i18n/dictionary.h"
#include "support/server_database.h"

using testing_support::TestServer;

namespace {

// Drives the transfer and installment routes with form posts and checks each answer against the
// rows left in fluxo. Each test starts from an empty fluxo and three known boxes, so entry numbers
// and row totals can be stated exactly. The form builders give a complete valid request, and a
// test changes only the fields it is about. The request then goes through post, which returns
// status and parsed JSON, while count reads the database directly, so a refusal is proved by the
// table and not just by the reply.
class TransferInstallmentsHttp : public testing_support::ServerDatabaseTest {
 protected:
  // The expected messages are looked up with i18n::T in the test's own process, so the
  // dictionaries must be loaded here once, before any test compares text.
  static void SetUpTestSuite() { i18n::LoadDictionaries("/nonexistent"); }
  void SetUp() override {
    ServerDatabaseTest::SetUp();
    exec("DELETE FROM fluxo");
    // Boxes 71 and 72 are open to the ordinary user, while 73 is marked administrador and is
    // refused to him. Code 99 must stay unused, because a later test relies on it as a box that
    // does not exist.
    exec("INSERT OR REPLACE INTO contas (codigocontas, descricao, administrador) VALUES (71, 'Caixa Loja', 0), "
         "(72, 'Banco', 0), (73, 'Cofre', 1)");
  }
  // The total comes back as text, so expectations compare with strings such as "2". A query that
  // yields no value gives "?", which matches no expected number.
  std::string count(const std::string& where = "1 = 1") {
    return text("SELECT COUNT(*) FROM fluxo WHERE " + where).value_or("?");
  }
  struct Answer {
    int status = 0;
    nlohmann::json body;
  };
  // The headers are taken by value because Accept is added to them. No response at all gives
  // status 0, which fails any status check, and a body that is not JSON becomes a discarded value
  // instead of throwing.
  Answer post(const std::string& path, const httplib::Params& form, httplib::Headers who = TestServer::userHeaders()) {
    who.emplace("Accept", "application/json");
    auto r = server_.client().Post(path, who, form);
    if (!r) return {};
    return {r->status, nlohmann::json::parse(r->body, nullptr, false)};
  }
  static httplib::Params transfer(const std::string& from, const std::string& to, const std::string& valor,
                                  const std::string& data = "2024-05-10") {
    return {{"caixa_origem", from}, {"caixa_destino", to}, {"data", data},      {"valor", valor},
            {"historico", "Depósito"}, {"numerodocumento", "D1"}, {"confirmacao", "1"}, {"redirect", "/"}};
  }
  // Starts from a valid plan of three monthly installments and applies the changes in order. The
  // old value is erased first because Params is a multimap: emplace alone would send the field
  // twice. A key the base form lacks, such as previa, is simply added.
  static httplib::Params plan(std::vector<std::pair<std::string, std::string>> changes) {
    httplib::Params p{{"codigocontas", "71"},        {"tipo", "saida"},  {"historico", "Fornecedor"},
                      {"parcelas", "3"},             {"intervalo", "mensal"}, {"dias", ""},
                      {"primeiro_vencimento", "2024-01-31"}, {"valor", "100,00"}, {"valor_tipo", "total"},
                      {"numerodocumento", "NF 5"},   {"redirect", "/"}};
    for (auto& [k, v] : changes) {
      p.erase(k);
      p.emplace(k, v);
    }
    return p;
  }
};

TEST_F(TransferInstallmentsHttp, ATransferWritesTwoLinkedEntries) {
  auto a = post("/fluxo/transferir", transfer("71", "72", "1.234,56"));
  ASSERT_EQ(a.status, 200) << a.body.dump();
  EXPECT_EQ(a.body["message"], i18n::T("pt", "msg_transfer_saved"));
  EXPECT_EQ(count(), "2");
  // The origin box gets the outflow and the destination the inflow. The shared codigotransferencia
  // links the two rows, and "1.234,56" is read with a dot for thousands and a comma for decimals,
  // giving 1234.56.
  EXPECT_EQ(count("codigofluxo = 1 AND codigocontas = 71 AND valorsaida = 1234.56 AND valorentrada = 0 AND "
                  "codigotransferencia = 1 AND confirmacao = 1 AND usuario = 'operador' AND datamovimento = "
                  "'2024-05-10 00:00:00'"),
            "1");
  EXPECT_EQ(count("codigofluxo = 2 AND codigocontas = 72 AND valorentrada = 1234.56 AND valorsaida = 0 AND "
                  "codigotransferencia = 1 AND historico = 'Depósito' AND numerodocumento = 'D1'"),
            "1");
  // Deleting one side through the ordinary route deletes the other.
  auto d = post("/fluxo/excluir", {{"id", "2"}});
  EXPECT_EQ(d.status, 200);
  // Deletion only flags the rows: both are still in the table with excluido set, although the
  // request named entry 2 alone.
  EXPECT_EQ(count("excluido = '1'"), "2");
}

TEST_F(TransferInstallmentsHttp, OrdinaryUsersUseOnlyTheirBoxes) {
  // The restricted box is tried once as destination and once as origin, so checking only one end
  // of the transfer would fail here.
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{{"71", "73"}, {"73", "72"}}) {
    auto a = post("/fluxo/transferir", transfer(from, to, "10"));
    EXPECT_EQ(a.status, 403) << from << "->" << to;
    // The default is true, so an answer without the ok field fails the check as well.
    EXPECT_EQ(a.body.value("ok", true), false);
    EXPECT_EQ(count(), "0");
  }
  auto p = post("/fluxo/parcelas", plan({{"codigocontas", "73"}}));
  EXPECT_EQ(p.status, 403);
  EXPECT_EQ(count(), "0");
  // The administrator may.
  EXPECT_EQ(post("/fluxo/transferir", transfer("71", "73", "10"), TestServer::adminHeaders()).status, 200);
  // Nothing was written by the refused requests, so this transfer makes entry 1 on box 71 and
  // entry 2 on box 73, both confirmed because the form sends confirmacao 1.
  EXPECT_EQ(count(), "2");
  // And the ordinary user may then not touch the side he sees.
  auto c = post("/fluxo/confirmar", {{"id", "1"}, {"acao", "estornar"}});
  // Entry 1 lies in a box the user may use, but its other half lies in box 73, so the reversal is
  // refused and both halves stay confirmed.
  EXPECT_EQ(c.status, 403);
  EXPECT_EQ(count("confirmacao = 1"), "2");
}

TEST_F(TransferInstallmentsHttp, BadTransfersAreRefusedByField) {
  struct Case {
    std::string lang;
    httplib::Params form;
    std::string field, messageKey;
  };
  // Each form has one fault, so the field named in the answer is unambiguous. With equal boxes the
  // destination is the one blamed. 2023-02-29 is well formed but 2023 is not a leap year, and
  // 0,005 has a third decimal, which is finer than a cent.
  const std::vector<Case> cases = {
      {"pt", transfer("", "72", "10"), "caixa_origem", "transfer_error_box"},
      {"en", transfer("71", "x", "10"), "caixa_destino", "transfer_error_box"},
      {"es", transfer("71", "71", "10"), "caixa_destino", "transfer_error_same_box"},
      {"pt", transfer("71", "72", "10", "2023-02-29"), "data", "error_date_required"},
      {"en", transfer("71", "72", "10", ""), "data", "error_date_required"},
      {"pt", transfer("71", "72", "abc"), "valor", "amount_error_invalid"},
      {"es", transfer("71", "72", ""), "valor", "amount_error_empty"},
      {"en", transfer("71", "72", "0"), "valor", "amount_error_not_positive"},
      {"pt", transfer("71", "72", "-5"), "valor", "amount_error_not_positive"},
      {"pt", transfer("71", "72", "0,005"), "valor", "amount_error_too_precise"},
  };
  for (const auto& c : cases) {
    auto a = post("/fluxo/transferir", c.form, TestServer::userHeaders(c.lang));
    EXPECT_EQ(a.status, 422) << c.field << " " << c.lang;
    EXPECT_EQ(a.body.value("field", ""), c.field);
    EXPECT_EQ(a.body.value("fieldMessage", ""), i18n::T(c.lang, c.messageKey)) << c.messageKey;
    // Besides the message for the field, the answer carries a general one whose reason is itself a
    // translated text, so both lookups must use the language of the request.
    EXPECT_EQ(a.body.value("message", ""),
              i18n::T(c.lang, "msg_action_failed", {{"reason", i18n::T(c.lang, "reason_invalid_fields")}}));
  }
  EXPECT_EQ(count(), "0");
  // Boxes that do not exist are refused by the repository, whole.
  EXPECT_EQ(post("/fluxo/transferir", transfer("71", "99", "10")).status, 404);
  EXPECT_EQ(count(), "0");
}

TEST_F(TransferInstallmentsHttp, InstallmentsArePreviewedThenWrittenTogether) {
  auto preview = post("/fluxo/parcelas", plan({{"previa", "1"}}), TestServer::userHeaders("en"));
  ASSERT_EQ(preview.status, 200) << preview.body.dump();
  EXPECT_EQ(preview.body["preview"], true);
  ASSERT_EQ(preview.body["parcelas"].size(), 3u);
  EXPECT_EQ(preview.body["parcelas"][0]["documento"], "NF 5 1/3");
  // Monthly dates fall back to the last day of a shorter month: 31 January plus one month is 29
  // February in 2024. The preview formats dates for the page language, here month first.
  EXPECT_EQ(preview.body["parcelas"][1]["vencimento"], "02/29/2024");
  EXPECT_EQ(count(), "0");

  auto saved = post("/fluxo/parcelas", plan({}));
  ASSERT_EQ(saved.status, 200) << saved.body.dump();
  EXPECT_EQ(saved.body["message"], i18n::T("pt", "msg_installments_saved", {{"count", "3"}}));
  EXPECT_EQ(count(), "3");
  // Summing whole cents avoids comparing floating-point totals. 100,00 over three is 33.34 + 33.33
  // + 33.33, so the first installment takes the spare cent and the sum is exactly 10000.
  EXPECT_EQ(text("SELECT SUM(CAST(ROUND(valorsaida * 100) AS INTEGER)) FROM fluxo"), "10000");
  EXPECT_EQ(count("numerodocumento = 'NF 5 1/3' AND valorsaida = 33.34 AND dataocorrencia = '2024-01-31 00:00:00' "
                  "AND datamovimento = dataocorrencia AND usuario = 'operador' AND confirmacao = 0"),
            "1");
  EXPECT_EQ(count("numerodocumento = 'NF 5 2/3' AND valorsaida = 33.33 AND dataocorrencia = '2024-02-29 00:00:00'"),
            "1");
  // The third date is 31 March, not 29 March: each date is counted from the first due date, so the
  // shortened February does not carry over.
  EXPECT_EQ(count("numerodocumento = 'NF 5 3/3' AND dataocorrencia = '2024-03-31 00:00:00' AND valorentrada = 0"),
            "1");

  // Here the amount is that of each installment, so three entries of 100 are expected, ten days
  // apart: 31 January, 10 February, 20 February. With no document number only the "1/3" part is
  // left. The earlier plan's rows are still in the table, and the filter on inflow and document
  // leaves them out.
  auto days = post("/fluxo/parcelas", plan({{"intervalo", "dias"}, {"dias", "10"}, {"tipo", "entrada"},
                                            {"valor_tipo", "parcela"}, {"numerodocumento", ""}}));
  ASSERT_EQ(days.status, 200);
  EXPECT_EQ(count("valorentrada = 100 AND numerodocumento IN ('1/3', '2/3', '3/3') AND dataocorrencia IN "
                  "('2024-01-31 00:00:00', '2024-02-10 00:00:00', '2024-02-20 00:00:00')"),
            "3");
}

TEST_F(TransferInstallmentsHttp, BadPlansAreRefusedByField) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> changes;
    std::string field, messageKey;
  };
  // The changes for a case may need two fields: dias is judged here together with intervalo set to
  // "dias". An amount of 0,02 is valid in itself but cannot give three installments of at least
  // one cent.
  const std::vector<Case> cases = {
      {{{"parcelas", "0"}}, "parcelas", "inst_error_count"},
      {{{"parcelas", "361"}}, "parcelas", "inst_error_count"},
      {{{"parcelas", "dois"}}, "parcelas", "inst_error_count"},
      {{{"intervalo", "dias"}, {"dias", "0"}}, "dias", "inst_error_days"},
      {{{"intervalo", "dias"}, {"dias", "367"}}, "dias", "inst_error_days"},
      {{{"primeiro_vencimento", "2024-13-01"}}, "primeiro_vencimento", "error_date_required"},
      {{{"valor", "0,02"}}, "valor", "inst_error_too_small"},
      {{{"valor", "1,2,3"}}, "valor", "amount_error_invalid"},
      {{{"tipo", ""}}, "tipo", "inst_error_kind"},
      {{{"codigocontas", ""}}, "codigocontas", "transfer_error_box"},
  };
  for (const auto& lang : {"pt", "en", "es"}) {
    for (const auto& c : cases) {
      // Each case is sent both as a preview and as a save, so the two must refuse alike. Ten cases
      // in three languages make 60 requests, and the single count at the end covers them all.
      for (const char* previa : {"1", ""}) {
        auto changes = c.changes;
        changes.push_back({"previa", previa});
        auto a = post("/fluxo/parcelas", plan(changes), TestServer::userHeaders(lang));
        EXPECT_EQ(a.status, 422) << c.field << " " << lang;
        EXPECT_EQ(a.body.value("field", ""), c.field) << lang;
        EXPECT_EQ(a.body.value("fieldMessage", ""), i18n::T(lang, c.messageKey)) << c.messageKey << " " << lang;
      }
    }
  }
  EXPECT_EQ(count(), "0");
}

}  // namespace
