// The four writes of the main page: save, clear/reopen, delete, restore. Each
// acts, then answers with what it did (see server/action_answer.h): a message
// in the user's language for the page's scripts, or the redirect back to the
// filtered view for a plain form post. A write that failed or changed nothing
// is never answered as done.
#include "core/log.h"
#include "core/strings.h"
#include "i18n/amount.h"
#include "i18n/dictionary.h"
#include "server/actions/action_answer.h"
#include "server/actions/return_address.h"
#include "server/handlers/handlers.h"
#include "http/helpers.h"
#include "repository/fluxo_queries.h"
#include "repository/fluxo_text_selectivity.h"
#include "server/views/ledger_filter.h"
#include "server/server.h"

namespace {

// An integer written in full (optional sign, digits); anything else is 0.
std::int64_t parseInteger(std::string_view s) { return str::parseInt(s).value_or(0); }

std::string getRedirectURL(const http::Request& req) { return return_address::of(req); }

// The entry a flag route acts on: query id, else form id, else form codigofluxo.
std::int64_t entryNumber(const http::Request& req) {
  std::string text = http::queryValue(req, "id");
  if (text.empty()) text = http::formValue(req, "id");
  if (text.empty()) text = http::formValue(req, "codigofluxo");
  return parseInteger(text);
}

void logFailure(const char* action, std::int64_t numero, const Error& e) {
  logging::printf("{} do lançamento {} falhou: {}", action, numero, e.message);
}

// A field the user must correct: its name and what is wrong with it.
struct FieldError {
  std::string Field;
  std::string Message;
};

// An amount field read with the shared amount rule in the page language; an
// empty field is 0.
std::optional<FieldError> readAmount(const http::Request& req, const std::string& lang, const char* name,
                                     double& out) {
  auto v = i18n::ParseAmount(lang, http::formValue(req, name));
  if (v) {
    out = *v;
    return std::nullopt;
  }
  if (v.error() == i18n::AmountError::Empty) {
    out = 0;
    return std::nullopt;
  }
  return FieldError{name, i18n::T(lang, i18n::AmountErrorKey(v.error()))};
}

std::expected<Fluxo, FieldError> fluxoFromForm(const http::Request& req, const std::string& lang) {
  auto field = [&](const char* name) { return http::formValue(req, name); };
  Fluxo f;
  f.CodigoFluxo = parseInteger(field("codigofluxo"));
  if (f.CodigoFluxo == 0) f.CodigoFluxo = parseInteger(field("codigofluxo_editar"));
  if (field("gravar_copia") == "1") f.CodigoFluxo = 0;
  f.CodigoContas = parseInteger(field("codigocontas"));
  f.DataMovimento = field("datamovimento");
  f.NumeroDocumento = field("numerodocumento");
  f.Historico = field("historico");
  f.CodigoPlanoContas = parseInteger(field("codigoplanodecontas"));
  if (auto e = readAmount(req, lang, "valorentrada", f.ValorEntrada)) return std::unexpected(*e);
  if (auto e = readAmount(req, lang, "valorsaida", f.ValorSaida)) return std::unexpected(*e);
  f.DataOcorrencia = field("dataocorrencia");
  f.Confirmacao = field("confirmacao") == "1" || field("baixado") == "1" ? 1 : 0;
  f.Observacao = field("observacao");
  return f;
}

// Where an entry stands in the main-page view the browser returns to:
// {"id", "inFilter", "pagina"}. Without a main-page return address, or when
// the position cannot be read, only the id.
nlohmann::ordered_json whereShown(RequestContext& ctx, const std::string& location, std::int64_t numero) {
  nlohmann::ordered_json out{{"id", numero}};
  const auto q = location.find('?');
  if (location.substr(0, q) != "/") return out;
  const auto pairs = http::parseQuery(q == std::string::npos ? "" : std::string_view(location).substr(q + 1));
  auto filtros = ledger_filter::parse(Fields(pairs), i18n::NormalizeLang(ctx.user.Lang));
  if (!filtros) return out;
  fluxo_text_selectivity::mark(*ctx.server.Database, *filtros);
  auto position = ctx.server.FluxoRepo.PositionInListing(*filtros, ctx.user, numero);
  if (!position) return out;
  out["inFilter"] = position->has_value();
  if (*position) out["pagina"] = (**position - 1) / fluxo_sql::kPageSize + 1;
  return out;
}

// The number a flag route acts on; without one there is no such entry.
std::optional<std::int64_t> flagRouteNumber(RequestContext& ctx) {
  if (std::int64_t numero = entryNumber(ctx.req); numero > 0) return numero;
  action_answer::failed(ctx, Error{ErrorKind::NotFound, "lançamento não encontrado"}, getRedirectURL(ctx.req));
  return std::nullopt;
}

std::string lang(const RequestContext& ctx) { return i18n::NormalizeLang(ctx.user.Lang); }

}  // namespace

void handleSalvarFluxo(RequestContext& ctx) {
  const std::string lg = lang(ctx);
  auto form = fluxoFromForm(ctx.req, lg);
  if (!form) {
    const std::string message =
        i18n::T(lg, "msg_action_failed", {{"reason", i18n::T(lg, "reason_invalid_fields")}});
    return action_answer::refused(ctx, 422, message, getRedirectURL(ctx.req), form.error().Field,
                                  form.error().Message);
  }
  Fluxo& f = *form;
  // The main page's form has no notes field: an edit from it must not wipe the
  // notes an entry already has.
  const bool keepObservacao = !http::hasFormField(ctx.req, "observacao");
  const bool copia = http::formValue(ctx.req, "gravar_copia") == "1";
  if (auto r = ctx.server.FluxoRepo.SaveFluxo(f, ctx.user.Usuario, boxScopeOf(ctx.user), keepObservacao); !r) {
    logFailure("gravação", f.CodigoFluxo, r.error());
    return action_answer::failed(ctx, r.error(), getRedirectURL(ctx.req));
  }
  const std::string location = getRedirectURL(ctx.req);
  auto shown = whereShown(ctx, location, f.CodigoFluxo);
  const bool outside = shown.contains("inFilter") && !shown["inFilter"].get<bool>();
  const char* key = outside ? "msg_entry_saved_not_in_filter" : copia ? "msg_entry_copied" : "msg_entry_saved";
  action_answer::done(ctx, i18n::T(lg, key), location, std::move(shown));
}

void handleConfirmarFluxo(RequestContext& ctx) {
  auto numero = flagRouteNumber(ctx);
  if (!numero) return;
  std::string acao = http::queryValue(ctx.req, "acao");
  if (acao.empty()) acao = http::formValue(ctx.req, "acao");
  acao = str::lower(str::trim(acao));
  auto& repo = ctx.server.FluxoRepo;
  const auto& login = ctx.user.Usuario;
  const BoxScope scope = boxScopeOf(ctx.user);
  Result<> r = acao == "baixar"     ? repo.SetConfirmacao(*numero, 1, login, scope)
               : acao == "estornar" ? repo.SetConfirmacao(*numero, 0, login, scope)
                                    : repo.ToggleConfirmacao(*numero, login, scope);
  if (!r) {
    logFailure("confirmação", *numero, r.error());
    return action_answer::failed(ctx, r.error(), getRedirectURL(ctx.req));
  }
  bool cleared = acao == "baixar";
  if (acao != "baixar" && acao != "estornar") {
    auto now = repo.GetFluxoByID(*numero);
    cleared = now && now->Confirmacao == 1;
  }
  const std::string location = getRedirectURL(ctx.req);
  action_answer::done(ctx, i18n::T(lang(ctx), cleared ? "msg_entry_cleared" : "msg_entry_reopened"), location,
                      whereShown(ctx, location, *numero));
}

void handleExcluirFluxo(RequestContext& ctx) {
  auto numero = flagRouteNumber(ctx);
  if (!numero) return;
  if (auto r = ctx.server.FluxoRepo.DeleteFluxo(*numero, ctx.user.Usuario, boxScopeOf(ctx.user)); !r) {
    logFailure("exclusão", *numero, r.error());
    return action_answer::failed(ctx, r.error(), getRedirectURL(ctx.req));
  }
  action_answer::done(ctx, i18n::T(lang(ctx), "msg_entry_deleted"), getRedirectURL(ctx.req), {{"id", *numero}});
}

void handleRestaurarFluxo(RequestContext& ctx) {
  auto numero = flagRouteNumber(ctx);
  if (!numero) return;
  if (auto r = ctx.server.FluxoRepo.RestoreFluxo(*numero, ctx.user); !r) {
    logFailure("restauração", *numero, r.error());
    return action_answer::failed(ctx, r.error(), getRedirectURL(ctx.req));
  }
  const std::string location = getRedirectURL(ctx.req);
  action_answer::done(ctx, i18n::T(lang(ctx), "msg_entry_restored"), location, whereShown(ctx, location, *numero));
}
