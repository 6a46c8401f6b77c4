/*
 * Answers the main page by filling one IndexPage from the query, the user and the repositories,
 * then turning it into a view for index.html. The filter comes first, because the entries, the
 * running balance and the end date of the balance panel depend on it. An unreadable or overlong
 * filter ends the request with 400, and entries that cannot be loaded end it with 500. Failures of
 * the side lists, the balance panel and the recurrence horizon leave an empty or default value,
 * and the page is still shown.
 */
#include "core/clock.h"
#include "i18n/dictionary.h"
#include "import/legacy_files.h"
#include "ledger/running_balance.h"
#include "server/handlers/handlers.h"
#include "http/helpers.h"
#include "server/views/ledger_filter.h"
#include "server/views/master_data_view.h"
#include "server/pages/page.h"
#include "server/server.h"
#include "server/views/index_view.h"
#include "repository/saldos_caixas_repository.h"
#include "repository/fluxo_text_selectivity.h"
#include "server/views/destacar_linhas.h"

namespace {

// A list the page cannot read is shown empty: the ledger itself still works.
template <class T>
std::vector<T> orEmpty(Result<std::vector<T>> list) {
  // The error itself is dropped here, so the page cannot tell a failed list from an empty one.
  return list ? std::move(*list) : std::vector<T>{};
}

WindowMessage senhaMessage(const RequestContext& ctx, const std::string& lang) {
  // Success wins when both parameters are present; with neither, the window gets an empty message.
  if (http::queryValue(ctx.req, "senha_ok") == "1") return {i18n::T(lang, "password_updated_success"), "success"};
  if (auto erro = http::queryValue(ctx.req, "senha_erro"); !erro.empty()) return {erro, "error"};
  return {};
}

}  // namespace

void handleIndex(RequestContext& ctx) {
  const auto& user = ctx.user;
  const bool admin = user.isAdmin();
  const Fields query = http::fields(ctx.req, {http::Part::Query});
  IndexPage page;
  page.User = user;
  page.Lang = i18n::NormalizeLang(user.Lang);
  auto filtros = ledger_filter::parse(query, page.Lang);
  if (!filtros) {
    http::sendRaw(ctx.res, 400, filtros.error().message, "text/plain; charset=utf-8");
    return;
  }
  page.Filtros = std::move(*filtros);
  page.DestacarVencidos = destacar_linhas::resolve(ctx.req, query);
  // Tested before any database work, so an overlong text never reaches the query. An empty field
  // name means that every text fits.
  if (auto field = ledger_filter::tooLongText(page.Filtros); !field.empty()) {
    http::sendRaw(ctx.res, 400,
                  i18n::T(page.Lang, "filter_too_long",
                          {{"campo", field}, {"max", std::to_string(ledger_filter::kLongestText)}}),
                  "text/plain; charset=utf-8");
    return;
  }

  // Must run before GetFluxos, which receives the same filter object after it has been marked.
  fluxo_text_selectivity::mark(*ctx.server.Database, page.Filtros);
  auto fluxos = ctx.server.FluxoRepo.GetFluxos(page.Filtros, user);
  if (!fluxos) {
    http::sendRaw(ctx.res, 500, i18n::T(page.Lang, "ledger_load_error", {{"msg", fluxos.error().message}}),
                  "text/plain; charset=utf-8");
    return;
  }
  page.Items = std::move(fluxos->Itens);
  page.TotaisPagina = fluxos->TotaisPagina;
  page.QuerySQL = std::move(fluxos->QuerySQL);
  // Needs both the items and the totals in place: the balance of the rows starts from the
  // SaldoInicial of this page, not from zero.
  fillRunningBalance(page.Items, page.TotaisPagina.SaldoInicial);

  auto& contas = ctx.server.ContasRepo;
  page.Caixas = orEmpty(contas.GetCaixas(admin));
  page.TodasContas = orEmpty(contas.GetTodasContas(admin));
  page.Planos = orEmpty(contas.GetPlanos());
  // For other users the list is never fetched and stays empty.
  if (admin) page.TodosUsuarios = orEmpty(ctx.server.UsuariosRepo.GetUsuarios());

  // Read once and reused for the balance panel, so both show the same day even when midnight
  // passes during the request.
  page.TodayDate = clock_text::today();
  // The balance panel; the ledger still shows when it cannot be read.
  page.SaldosDatas = {page.TodayDate, fimDoPeriodo(page.Filtros, page.TodayDate)};
  if (auto saldos = SaldosCaixasRepository(*ctx.server.Database).GetSaldos(page.SaldosDatas, user)) page.Saldos = std::move(*saldos);
  page.Modals = readIndexModals(query);
  page.ImportSuccess = http::queryValue(ctx.req, "import_success");
  page.ImportError = http::queryValue(ctx.req, "import_error");
  // The menu offers the import when a legacy database or a marker file is in
  // the data folder; the endpoint itself does not ask.
  page.ShowImportMDB = checkMDBImportEnabled(".");
  page.MessageSenha = senhaMessage(ctx, page.Lang);
  page.Recorrencias = orEmpty(ctx.server.RecorrenciasRepo.Listar(user));
  // Falls back to the default horizon when the stored one cannot be read.
  page.HorizonteRecorrencias = ctx.server.RecorrenciasRepo.Horizonte().value_or(kHorizontePadrao);

  View view = buildIndexView(page);
  // Works on the finished view, so it has to follow buildIndexView and precede the move into
  // renderPage.
  master_data::addWindowMessages(view, ctx.req, page.Lang);
  renderPage(ctx, "index.html", std::move(view), page.Lang);
}
