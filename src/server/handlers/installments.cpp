// An installment plan posted by the installments window: with previa=1 the
// entries it would write are answered for the preview and nothing is
// written; otherwise all of them are written in one transaction.
#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/log.h"
#include "core/strings.h"
#include "i18n/dictionary.h"
#include "i18n/format.h"
#include "ledger/installments.h"
#include "server/actions/action_answer.h"
#include "server/actions/return_address.h"
#include "server/handlers/batch_form.h"
#include "server/handlers/handlers.h"
#include "server/server.h"

namespace {

using batch_form::FieldError;

// The entries of the plan and the fields they share.
struct ParcelasForm {
  std::vector<installments::Installment> Parcelas;
  Fluxo Modelo;  // box, category, description, notes; the side is in Entrada
  // Picks the side that receives each amount in entriesOf: true fills ValorEntrada, false fills
  // ValorSaida.
  bool Entrada = false;
};

// Ties each plan error to the form field the user has to correct, so the page can point at it.
// Amount and TooSmall share "valor" but differ in their message.
FieldError planError(installments::PlanError e, const std::string& lang) {
  using installments::PlanError;
  switch (e) {
    case PlanError::Count: return {"parcelas", i18n::T(lang, "inst_error_count")};
    case PlanError::Days: return {"dias", i18n::T(lang, "inst_error_days")};
    case PlanError::Date: return {"primeiro_vencimento", i18n::T(lang, "error_date_required")};
    case PlanError::Amount: return {"valor", i18n::T(lang, "amount_error_not_positive")};
    case PlanError::TooSmall: return {"valor", i18n::T(lang, "inst_error_too_small")};
  }
  // Reached only by a value outside the cases above; a new PlanError without its own case would be
  // answered as an invalid amount.
  return {"valor", i18n::T(lang, "amount_error_invalid")};
}

// Stops at the first field that fails, so the user sees one error at a time. Box, kind and count
// are checked here, date and amount by batch_form, and the plan as a whole by installments::build.
std::expected<ParcelasForm, FieldError> parcelasFromForm(const http::Request& req, const std::string& lang) {
  auto field = [&](const char* name) { return str::trim(http::formValue(req, name)); };
  ParcelasForm out;
  out.Modelo.CodigoContas = batch_form::code(req, "codigocontas");
  if (out.Modelo.CodigoContas <= 0) return std::unexpected(FieldError{"codigocontas", i18n::T(lang, "transfer_error_box")});
  const std::string tipo = field("tipo");
  if (tipo != "entrada" && tipo != "saida") return std::unexpected(FieldError{"tipo", i18n::T(lang, "inst_error_kind")});
  out.Entrada = tipo == "entrada";

  installments::Plan plan;
  // Out-of-range and unreadable counts and day spans share one message.
  plan.Count = static_cast<int>(std::clamp<std::int64_t>(str::parseInt(field("parcelas")).value_or(0), 0,
                                                         installments::kMaxCount + 1));
  // The clamp comes before the narrowing to int so that a huge number stays out of range:
  // 4294967297 would wrap to 1 and pass, but clamped it is kMaxCount + 1 and is refused.
  // Unreadable text becomes 0 and fails as well.
  if (plan.Count < 1 || plan.Count > installments::kMaxCount)
    return std::unexpected(planError(installments::PlanError::Count, lang));
  // Anything but "dias", a missing field included, means monthly.
  plan.Every = field("intervalo") == "dias" ? installments::Interval::Days : installments::Interval::Monthly;
  // The day span is read only for this interval. It is clamped like the count but not tested here;
  // a PlanError::Days from build is answered at the field "dias".
  if (plan.Every == installments::Interval::Days)
    plan.Days = static_cast<int>(std::clamp<std::int64_t>(str::parseInt(field("dias")).value_or(0), 0,
                                                          installments::kMaxDays + 1));
  auto first = batch_form::date(req, lang, "primeiro_vencimento");
  if (!first) return std::unexpected(first.error());
  plan.FirstDate = *first;
  auto cents = batch_form::positiveCents(req, lang, "valor");
  if (!cents) return std::unexpected(cents.error());
  plan.Cents = *cents;
  // The amount is taken as the total of the plan unless the form says "parcela", so a missing
  // valor_tipo also means total.
  plan.AmountIsTotal = field("valor_tipo") != "parcela";
  plan.DocumentPrefix = field("numerodocumento");
  auto built = installments::build(plan);
  if (!built) return std::unexpected(planError(built.error(), lang));
  out.Parcelas = std::move(*built);

  out.Modelo.CodigoPlanoContas = batch_form::code(req, "codigoplanodecontas");
  // Description and notes are taken as typed, unlike the fields read through the trimming helper
  // above.
  out.Modelo.Historico = http::formValue(req, "historico");
  out.Modelo.Observacao = http::formValue(req, "observacao");
  return out;
}

// Makes one entry per installment by copying the shared model and then setting date, document and
// amount. The movement and occurrence dates are both the installment's due date.
std::vector<Fluxo> entriesOf(const ParcelasForm& form) {
  std::vector<Fluxo> out;
  out.reserve(form.Parcelas.size());
  for (const auto& p : form.Parcelas) {
    Fluxo f = form.Modelo;
    f.DataMovimento = p.Date;
    f.DataOcorrencia = p.Date;
    f.NumeroDocumento = p.Document;
    // Cents turn into currency units only at this last step: 1050 becomes 10.5.
    const double amount = static_cast<double>(p.Cents) / 100;
    f.ValorEntrada = form.Entrada ? amount : 0;
    f.ValorSaida = form.Entrada ? 0 : amount;
    out.push_back(std::move(f));
  }
  return out;
}

// Adds the total up in whole cents and divides once at the end, so rounding errors of doubles do
// not build up over the rows.
nlohmann::ordered_json previewOf(const ParcelasForm& form, const std::string& lang) {
  nlohmann::ordered_json rows = nlohmann::ordered_json::array();
  std::int64_t total = 0;
  for (const auto& p : form.Parcelas) {
    total += p.Cents;
    rows.push_back({{"numero", p.Number},
                    {"documento", p.Document},
                    {"vencimento", i18n::FormatDate(lang, p.Date, false)},
                    {"valor", i18n::FormatCurrency(lang, static_cast<double>(p.Cents) / 100)}});
  }
  return {{"preview", true},
          {"parcelas", rows},
          {"total", i18n::FormatCurrency(lang, static_cast<double>(total) / 100)}};
}

}  // namespace

// Preview and save go through the same form reading, so a plan refused by one is refused by the
// other. The preview returns before any entry is built.
void handleGerarParcelas(RequestContext& ctx) {
  const std::string lang = i18n::NormalizeLang(ctx.user.Lang);
  const std::string location = return_address::of(ctx.req);
  auto form = parcelasFromForm(ctx.req, lang);
  if (!form) return batch_form::refuse(ctx, lang, form.error(), location);
  if (http::formValue(ctx.req, "previa") == "1")
    return action_answer::done(ctx, i18n::T(lang, "msg_installments_preview"), location, previewOf(*form, lang));
  std::vector<Fluxo> entries = entriesOf(*form);
  if (auto r = ctx.server.FluxoRepo.SaveParcelas(entries, ctx.user.Usuario, boxScopeOf(ctx.user)); !r) {
    logging::printf("gravação das parcelas falhou: {}", r.error().message);
    return action_answer::failed(ctx, r.error(), location);
  }
  // The id is read from the first entry after SaveParcelas has worked on the list; front()
  // requires that list not to be empty.
  action_answer::done(ctx, i18n::T(lang, "msg_installments_saved", {{"count", std::to_string(entries.size())}}),
                      location, {{"id", entries.front().CodigoFluxo}});
}
