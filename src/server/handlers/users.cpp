// The administrator's user management and every user's own password change.

#include "core/strings.h"
#include "i18n/dictionary.h"
#include "server/actions/action_answer.h"
#include "server/handlers/handlers.h"
#include "http/helpers.h"
#include "server/pages/page.h"
#include "server/server.h"
#include "server/pages/template_functions.h"
#include "server/pages/user_messages.h"

namespace {


// A whole decimal integer; anything else (missing, blank, "7x") is 0.
std::int64_t parseId(const std::string& text) { return str::parseInt(text).value_or(0); }

View usuarioRow(const Usuario& u, const SessionUser& current) {
  View row;
  row.set("ID", std::to_string(u.ID));
  row.set("Nome", u.Nome);
  row.set("Usuario", u.Usuario);
  row.set("Perfil", u.Perfil);
  row.set("PerfilClass", u.isAdmin() ? "badge-admin" : "badge-user");
  row.set("PerfilLabel", i18n::T(current.Lang, u.isAdmin() ? "admin" : "user"));
  row.set("Ativo", i18n::T(current.Lang, u.isActive() ? "yes" : "no"));
  // Nobody deletes their own account.
  row.set("PodeExcluir", viewBool(u.ID != current.ID));
  row.set("ExcluirHref", "/usuarios/excluir?id=" + std::to_string(u.ID));
  return row;
}

}  // namespace

void handleUsuarios(RequestContext& ctx) {
  auto users = ctx.server.UsuariosRepo.GetUsuarios().value_or(std::vector<Usuario>{});
  View list{View::type::list};
  for (const auto& u : users) list.push_back(usuarioRow(u, ctx.user));
  View v;
  v.set("UsuariosList", list);
  v.set("UsuariosJson", page_fn::toJson(users));
  renderPage(ctx, "usuarios.html", v, ctx.user.Lang);
}

void handleSalvarUsuario(RequestContext& ctx) {
  Usuario user;
  user.ID = parseId(http::formValue(ctx.req, "id"));
  user.Nome = str::trim(http::formValue(ctx.req, "nome"));
  user.Usuario = str::trim(http::formValue(ctx.req, "usuario"));
  user.Perfil = http::formValue(ctx.req, "perfil");
  // Only the main page's users window has the "ativo" box; the standalone page
  // always saves active users.
  user.Ativo = 1;
  if (http::formValue(ctx.req, "salvar_usuario") == "1") user.Ativo = http::formValue(ctx.req, "ativo") == "1" ? 1 : 0;
  // An administrator cannot lock themselves out: their own account stays an
  // active administrator, so the last one can never vanish and reopen the
  // first-run registration to anyone.
  if (user.ID > 0 && user.ID == ctx.user.ID) {
    user.Ativo = 1;
    user.Perfil = "admin";
  }
  const std::string lang = i18n::NormalizeLang(ctx.user.Lang);
  if (user.ID <= 0 && http::formValue(ctx.req, "senha").empty())
    return action_answer::refused(ctx, 422, i18n::T(lang, "user_password_required"), kUsersModal, "senha",
                                  i18n::T(lang, "user_password_required"));
  if (auto r = ctx.server.UsuariosRepo.SaveUsuario(user, http::formValue(ctx.req, "senha")); !r) {
    // The login column is unique: a clash is another user's login.
    if (r.error().is(ErrorKind::Conflict)) {
      const std::string taken = i18n::T(lang, "user_login_taken", {{"login", user.Usuario}});
      return action_answer::refused(ctx, 409, taken, kUsersModal, "usuario", taken);
    }
    return action_answer::failed(ctx, r.error(), kUsersModal);
  }
  action_answer::done(ctx, i18n::T(lang, "user_created_success"), kUsersModal);
}

void handleExcluirUsuario(RequestContext& ctx) {
  std::int64_t id = parseId(http::formValue(ctx.req, "id"));
  if (id == 0) id = parseId(http::queryValue(ctx.req, "id"));
  if (id > 0 && id != ctx.user.ID) (void)ctx.server.UsuariosRepo.DeleteUsuario(id);
  http::redirect(ctx.res, kUsersModal);
}

// The outcome travels back to the main page's password window in the query:
// senha_ok=1 on success, senha_erro=<text> otherwise.
void handleAlterarSenha(RequestContext& ctx) {
  const std::string& lang = ctx.user.Lang;
  std::string nova = http::formValue(ctx.req, "nova_senha");
  std::string erro;
  if (nova != http::formValue(ctx.req, "confirmacao_senha")) {
    erro = i18n::T(lang, "auth_passwords_dont_match");
  } else if (erro = user_messages::passwordProblem(lang, nova, "password_min_length"); erro.empty()) {
    auto r = ctx.server.UsuariosRepo.ChangePassword(ctx.user.ID, http::formValue(ctx.req, "senha_atual"), nova);
    if (!r) erro = user_messages::changePasswordError(lang, r.error());
  }
  if (erro.empty()) return http::redirect(ctx.res, "/?modal_senha=1&senha_ok=1");
  http::redirect(ctx.res, "/?modal_senha=1&senha_erro=" + str::urlEncode(erro));
}
