// Bank statements through the real executable: the preview writes nothing and
// marks duplicates and unreadable values, the confirmed import writes open
// entries stamped with the user in one go, the same statement twice adds
// nothing, a repeated FITID in a second OFX file is skipped, ticked
// duplicates go in, the columns are remembered per box, and ordinary users
// reach only the boxes they may use.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/files.h"
#include "support/server_database.h"

using testing_support::TestServer;

namespace {

const std::string kStatements = std::string(VARLO_SOURCE_DIR) + "/tests/data/statements/";

class StatementHttp : public testing_support::ServerDatabaseTest {
 protected:
  void SetUp() override {
    ServerDatabaseTest::SetUp();
    exec("DELETE FROM fluxo");
    exec("INSERT OR REPLACE INTO contas (codigocontas, descricao, administrador) VALUES (5, 'Banco Azul', 0), "
         "(6, 'Cofre da diretoria', 1)");
    exec("INSERT OR REPLACE INTO planodecontas (CodigoPlanoDeContas, Descricao, Mnemonico) VALUES (30, 'Tarifas', "
         "'TAR'), (31, 'Vendas', 'VND')");
  }
  nlohmann::json post(const std::string& path, const std::string& file, const std::string& content,
                      httplib::MultipartFormDataItems fields, int status = 200,
                      const httplib::Headers& headers = TestServer::adminHeaders()) {
    fields.push_back({"file", content, file, "application/octet-stream"});
    auto r = server_.client().Post(path.c_str(), headers, fields);
    EXPECT_TRUE(r);
    if (!r) return {};
    EXPECT_EQ(r->status, status) << r->body;
    return nlohmann::json::parse(r->body, nullptr, false);
  }
  std::string entries() {
    return text("SELECT group_concat(codigocontas || '|' || substr(datamovimento, 1, 10) || '|' || valorentrada || '|' "
                "|| valorsaida || '|' || historico || '|' || COALESCE(fitid, '') || '|' || confirmacao || '|' || "
                "usuario || '|' || codigoplanodecontas, '\n') FROM (SELECT * FROM fluxo ORDER BY codigofluxo)")
        .value_or("");
  }
};

}  // namespace

TEST_F(StatementHttp, AnOfxStatementLandsOnceAndARepeatedFitidIsSkipped) {
  const std::string v1 = testing_support::readFile(kStatements + "banco_v1.ofx");
  const std::string v2 = testing_support::readFile(kStatements + "bank_v2.ofx");

  auto preview = post("/extrato/previa", "banco.ofx", v1, {{"conta", "5", "", ""}});
  EXPECT_EQ(preview["format"], "ofx");
  EXPECT_EQ(preview["total"], 3);
  EXPECT_EQ(preview["lines"][1]["description"], "PADARIA SÃO JOÃO - COMPRA CARTÃO");
  EXPECT_EQ(preview["lines"][1]["amount_text"], "-89,90");
  EXPECT_EQ(entries(), "") << "a preview writes nothing";

  auto first = post("/extrato/importar", "banco.ofx", v1, {{"conta", "5", "", ""}, {"categoria_padrao", "30", "", ""}});
  EXPECT_EQ(first["added"], 3);
  EXPECT_EQ(first["message"],
            "Importação do extrato concluída: 3 adicionados, 0 ignorados por já existirem, 0 recusados.");
  EXPECT_EQ(entries(),
            "5|2026-12-01|1500.0|0.0|DEPOSITO EM DINHEIRO|202612010001|0|admin|30\n"
            "5|2026-12-03|0.0|89.9|PADARIA SÃO JOÃO - COMPRA CARTÃO|202612030002|0|admin|30\n"
            "5|2026-12-15|0.0|1234.56|PAGTO BOLETO ALUGUEL|202612150003|0|admin|30");
  EXPECT_EQ(text("SELECT COUNT(*) FROM fluxo WHERE datacadastro IS NULL OR dataatualizacao IS NULL"), "0");

  // The same file again: every line is a duplicate, nothing is added.
  auto again = post("/extrato/previa", "banco.ofx", v1, {{"conta", "5", "", ""}});
  EXPECT_EQ(again["duplicates"], 3);
  auto twice = post("/extrato/importar", "banco.ofx", v1, {{"conta", "5", "", ""}, {"categoria_padrao", "30", "", ""}});
  EXPECT_EQ(twice["added"], 0);
  EXPECT_EQ(twice["skipped"], 3);

  // The next month's file repeats one transaction (same FITID): only that one is skipped,
  // and two equal purchases on different days both land.
  auto next = post("/extrato/importar", "bank.ofx", v2, {{"conta", "5", "", ""}, {"categoria_padrao", "30", "", ""}}, 200,
                   TestServer::adminHeaders("en"));
  EXPECT_EQ(next["message"], "Statement import finished: 3 added, 1 skipped as duplicates, 0 refused.");
  EXPECT_EQ(text("SELECT COUNT(*) FROM fluxo WHERE fitid = '202612150003'"), "1");
  EXPECT_EQ(text("SELECT COUNT(*) FROM fluxo"), "6");

  // The same statement into another box is not a duplicate there.
  auto elsewhere = post("/extrato/importar", "bank.ofx", v2, {{"conta", "6", "", ""}, {"categoria_padrao", "30", "", ""}});
  EXPECT_EQ(elsewhere["added"], 4);
}

TEST_F(StatementHttp, ACsvStatementIsPreviewedCorrectedRememberedAndImported) {
  const std::string csv =
      "Data;Histórico;Valor;Categoria\n15/12/2026;Tarifa pacote;-12,50;TAR\n16/12/2026;Venda balcão;1.234,56;\n"
      "17/12/2026;Sem valor;abc;\n";
  auto preview = post("/extrato/previa", "extrato.csv", csv, {{"conta", "5", "", ""}}, 200,
                      TestServer::adminHeaders("es"));
  EXPECT_EQ(preview["layout"], nlohmann::json::parse(
                                   R"({"delimiter":";","encoding":"UTF-8","header":true,"date_order":"dmy","decimal":","})"));
  EXPECT_EQ(preview["mapping"], nlohmann::json::parse(
                                    R"({"date":0,"description":1,"document":-1,"amount":2,"in":-1,"out":-1,"category":3})"));
  EXPECT_EQ(preview["unreadable"], 1);
  EXPECT_EQ(preview["lines"][0]["category"], 30);
  EXPECT_EQ(preview["lines"][2]["problems"], nlohmann::json::parse(R"([{"column":"Valor","value":"abc"}])"));
  EXPECT_EQ(preview["summary"], "3 líneas leídas: 0 ya están en la caja, 1 con valores ilegibles.");
  EXPECT_EQ(entries(), "");

  // Confirmed: the unreadable line is refused by row and column, the others land;
  // a category chosen for one line wins over the default.
  auto done = post("/extrato/importar", "extrato.csv", csv,
                   {{"conta", "5", "", ""},
                    {"categoria_padrao", "31", "", ""},
                    {"escolhas", R"([{"index":1,"categoria":30}])", "", ""}});
  EXPECT_EQ(done["added"], 2);
  EXPECT_EQ(done["refused"], 1);
  EXPECT_EQ(done["refused_lines"][0]["message"], "Linha 4 recusada: 'abc' em Valor não pode ser lido.");
  EXPECT_EQ(entries(),
            "5|2026-12-15|0.0|12.5|Tarifa pacote||0|admin|30\n"
            "5|2026-12-16|1234.56|0.0|Venda balcão||0|admin|30");

  // The user's column choices are remembered for the box and offered next time.
  const std::string swapped = "Data;Histórico;Valor;Categoria\n01/02/2026;Outra;5,00;\n";
  auto chosen = post("/extrato/importar", "extrato.csv", swapped,
                     {{"conta", "5", "", ""}, {"categoria_padrao", "31", "", ""}, {"ordem_data", "mdy", "", ""},
                      {"delimitador", ";", "", ""}, {"cabecalho", "1", "", ""}, {"decimal", ",", "", ""},
                      {"mapeamento", "1", "", ""}, {"col_data", "0", "", ""}, {"col_historico", "1", "", ""},
                      {"col_valor", "2", "", ""}, {"col_categoria", "-1", "", ""}});
  EXPECT_EQ(chosen["added"], 1);
  EXPECT_EQ(text("SELECT substr(datamovimento, 1, 10) FROM fluxo WHERE historico = 'Outra'"), "2026-01-02");
  auto recalled = post("/extrato/previa", "extrato.csv", "Data;Histórico;Valor;Categoria\n03/04/2026;X;1,00;\n",
                       {{"conta", "5", "", ""}});
  EXPECT_EQ(recalled["remembered"], true);
  EXPECT_EQ(recalled["layout"]["date_order"], "mdy");
  EXPECT_EQ(recalled["mapping"]["category"], -1);
  EXPECT_EQ(recalled["lines"][0]["date"], "2026-03-04");

  // A duplicate goes in only when ticked.
  auto skipped = post("/extrato/importar", "extrato.csv", csv, {{"conta", "5", "", ""}, {"categoria_padrao", "31", "", ""}});
  EXPECT_EQ(skipped["added"], 0);
  EXPECT_EQ(skipped["skipped"], 2);
  auto ticked = post("/extrato/importar", "extrato.csv", csv,
                     {{"conta", "5", "", ""}, {"categoria_padrao", "31", "", ""},
                      {"escolhas", R"([{"index":0,"incluir":true}])", "", ""}});
  EXPECT_EQ(ticked["added"], 1);
  EXPECT_EQ(ticked["skipped"], 1);
}

TEST_F(StatementHttp, OrdinaryUsersImportOnlyIntoBoxesTheyMayUse) {
  const std::string csv = "Date,Description,Amount\n12/15/2026,Coffee,-3.50\n";
  auto refused = post("/extrato/importar", "s.csv", csv, {{"conta", "6", "", ""}}, 403, TestServer::userHeaders("en"));
  EXPECT_EQ(refused["error"], "You may not import into this cash box.");
  auto missing = post("/extrato/previa", "s.csv", csv, {{"conta", "999", "", ""}}, 403, TestServer::userHeaders());
  EXPECT_EQ(missing["error"], "Você não pode importar para este caixa.");
  EXPECT_EQ(entries(), "");
  auto allowed = post("/extrato/importar", "s.csv", csv, {{"conta", "5", "", ""}, {"categoria_padrao", "31", "", ""}},
                      200, TestServer::userHeaders("en"));
  EXPECT_EQ(allowed["added"], 1);
  EXPECT_EQ(entries(), "5|2026-12-15|0.0|3.5|Coffee||0|operador|31");
  // The administrator reaches the reserved box.
  auto admin = post("/extrato/importar", "s.csv", csv, {{"conta", "6", "", ""}, {"categoria_padrao", "31", "", ""}});
  EXPECT_EQ(admin["added"], 1);

  // Every user finds the menu entry.
  auto page = server_.client().Get("/", TestServer::userHeaders());
  ASSERT_TRUE(page);
  EXPECT_NE(page->body.find("data-open=\"statement\""), std::string::npos);
  EXPECT_EQ(page->body.find("<option value=\"6\">"), std::string::npos) << "the reserved box is not offered";
}
