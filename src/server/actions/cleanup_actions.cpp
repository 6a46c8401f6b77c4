/*
 * Carries out the demo load and the cleanup that a posted form asks for. runCleanupActions walks a
 * table of the two and hands each requested one to runAction, which checks the typed word, calls
 * the repository, swaps the session and fills the shared outcome. A success changes out.lang, so
 * an error of the later action is worded in the language the earlier one chose. The last functions
 * prepare the result record for display.
 */
#include "server/actions/cleanup_actions.h"

#include <algorithm>
#include <cctype>

#include "core/log.h"
#include "core/strings.h"
#include "i18n/dictionary.h"
#include "http/helpers.h"
#include "server/server.h"
#include "server/auth/session.h"

namespace {

struct Action {
  const char* field;
  const char* languageField;
  const char* confirmationField;
  bool demo;
};

// The demo load is evaluated before the cleanup.
constexpr Action kActions[] = {
    {"acao_demo", "idioma_demo", "confirmacao_demo", true},
    {"acao_limpeza", "idioma_limpeza", "confirmacao_texto", false},
};

std::string upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

// Trimming and upper-casing let " limpar " pass. The cleanup takes its word in any of three
// languages, whatever the page's language is.
bool confirmed(const Action& a, const std::string& typed) {
  const std::string word = upper(str::trim(typed));
  if (a.demo) return word == "DEMO";
  return word == "LIMPAR" || word == "CLEAN" || word == "LIMPIAR";
}

// Falls back to Portuguese for anything unknown or empty: " EN " gives "en", "fr" gives "pt".
std::string chosenLanguage(const std::string& value) {
  std::string code = str::lower(str::trim(value));
  return code == "en" || code == "es" ? code : "pt";
}

std::string nativeName(const std::string& lang) {
  return lang == "en" ? "English" : lang == "es" ? "Español" : "Português";
}

// The session and language cookies of this answer, replaced by the recreated
// administrator's.
void reissueSession(RequestContext& ctx, bool demo, const std::string& lang) {
  const std::string nome = demo ? "Administrador Demo" : "Administrador";
  // Cookies already set on this answer would otherwise go out beside the new ones.
  ctx.res.removeHeader("Set-Cookie");
  // Built from fixed values, not read back, so it must agree with the administrator the repository
  // recreates.
  ctx.user = SessionUser{1, nome, "admin", "admin", lang};
  (void)session::StartSession(ctx, ctx.user);
  session::SetLangCookie(ctx.res, lang);
}

void runAction(RequestContext& ctx, const Action& a, CleanupOutcome& out) {
  out.ran = true;
  // Wipes what an earlier action left: a demo load that succeeded, followed by a cleanup with a
  // wrong word, reports just the error.
  out.msgSuccess.clear();
  out.msgError.clear();
  out.resultado.reset();
  if (!confirmed(a, http::formValue(ctx.req, a.confirmationField))) {
    out.msgError = i18n::T(out.lang, a.demo ? "cleanup_demo_confirm_error" : "cleanup_clean_confirm_error");
    return;
  }
  const std::string lang = chosenLanguage(http::formValue(ctx.req, a.languageField));
  LimpezaRepository& repo = ctx.server.LimpezaRepo;
  auto r = a.demo ? repo.ExecutarCargaDemo(lang) : repo.ExecutarLimpeza(lang);
  if (!r) {
    // A missing installation setting is the administrator's to fix: say which.
    if (r.error().is(ErrorKind::Unavailable)) {
      // An empty name means no setting is to blame, and the general error below is used.
      if (std::string setting = repo.MissingPasswordSetting(a.demo); !setting.empty()) {
        out.msgError = i18n::T(out.lang, "cleanup_error_password_setting", {{"setting", setting}});
        return;
      }
    }
    out.msgError = i18n::T(out.lang, a.demo ? "cleanup_demo_error" : "cleanup_clean_error", {{"msg", r.error().message}});
    return;
  }
  // Reached after a success only; the returns above leave the browser's session as it was.
  reissueSession(ctx, a.demo, lang);
  out.lang = lang;
  out.msgSuccess =
      str::replaceAll(i18n::T(lang, a.demo ? "cleanup_demo_success" : "cleanup_clean_success"), "[:lang]", nativeName(lang));
  out.resultado = *r;
  // The demo's schedules write their entries now, as they would at the next
  // start, so the future cash flow shows them at once.
  if (a.demo) {
    // The load itself is already done, so a failure here is logged and the outcome stays a
    // success.
    if (auto gerado = ctx.server.RecorrenciasRepo.Gerar(hojeLocal()); !gerado)
      logging::line(gerado.error().message);
  }
}

}  // namespace

CleanupOutcome runCleanupActions(RequestContext& ctx, const std::string& lang) {
  CleanupOutcome out;
  out.lang = lang;
  if (ctx.req.method != "POST") return out;
  for (const Action& a : kActions) {
    if (http::formValue(ctx.req, a.field) == "1") runAction(ctx, a, out);
  }
  return out;
}

nlohmann::ordered_json resultadoJson(const ResultadoOperacaoLimpeza& r) {
  return {{"Tipo", r.Tipo},
          {"Lang", r.Lang},
          {"BackupArquivo", r.BackupArquivo},
          {"BackupTamanho", r.BackupTamanho},
          {"FluxoAfetados", r.FluxoAfetados},
          {"ContasCriadas", r.ContasCriadas},
          {"PlanosCriados", r.PlanosCriados},
          {"SubcontasCriadas", r.SubcontasCriadas},
          {"TamanhoAntes", r.TamanhoAntes},
          {"TamanhoDepois", r.TamanhoDepois}};
}

std::string resultadoLanguageName(const std::string& lang) {
  return lang == "en" ? "English (US)" : lang == "es" ? "Español" : "Português (Brasil)";
}
