// Signing in and out, registering administrators, and leaving the application.
#include <chrono>

#include "core/strings.h"
#include "i18n/dictionary.h"
#include "server/handlers/handlers.h"
#include "http/helpers.h"
#include "server/pages/page.h"
#include "server/server.h"
#include "server/auth/session.h"
#include "server/pages/user_messages.h"

namespace {

// The sign-in pages carry any language code along (unknown ones show
// Portuguese texts), but only one that can travel back in a cookie.
bool isCookieSafe(const std::string& v) {
  if (v.empty() || v.size() > 16) return false;
  for (unsigned char c : v)
    if (c <= 0x20 || c >= 0x7f || c == '"' || c == ',' || c == ';' || c == '\\') return false;
  return true;
}

struct PageLanguage {
  std::string code;
  bool cookieWritten = false;
};

PageLanguage pageLanguage(RequestContext& ctx) {
  auto chosen = http::queryValues(ctx.req, "set_lang");
  if (!chosen.empty() && isCookieSafe(chosen.front())) {
    session::SetLangCookie(ctx.res, chosen.front());
    return {chosen.front(), true};
  }
  if (auto c = http::cookie(ctx.req, "varlo_lang"); c && isCookieSafe(*c)) return {*c};
  return {"pt"};
}

View languageSwitch(const std::string& lang) {
  struct Option {
    const char* code;
    const char* flag;
    const char* label;
    const char* title;
  };
  static const Option options[] = {
      {"pt", "🇧🇷", "PT", "Português"}, {"en", "🇺🇸", "EN", "English"}, {"es", "🇪🇸", "ES", "Español"}};
  View list{View::type::list};
  for (const auto& o : options) {
    View item;
    item.set("Href", std::string("?set_lang=") + o.code);
    item.set("Flag", o.flag);
    item.set("Label", o.label);
    item.set("Title", o.title);
    item.set("Active", viewBool(lang == o.code));
    list.push_back(item);
  }
  return list;
}

struct AuthPage {
  std::string lang;
  std::string message;
  std::string messageType;
  std::int64_t admins = 0;
};

View authView(const AuthPage& p) {
  View v;
  v.set("Languages", languageSwitch(p.lang));
  v.set("Message", p.message);
  v.set("MessageType", p.messageType);
  v.set("HasMessage", viewBool(!p.message.empty()));
  v.set("TemAdministrador", std::to_string(p.admins));
  return v;
}

// A missing page answers with its own text rather than the generic one.
bool requirePage(RequestContext& ctx, const std::string& page) {
  if (ctx.server.Templates.has(page)) return true;
  http::sendRaw(ctx.res, 500, "Template " + page + " não encontrado", "text/plain; charset=utf-8");
  return false;
}

void renderLogin(RequestContext& ctx, const AuthPage& p, const std::string& usuarioVal) {
  if (!requirePage(ctx, "login.html")) return;
  View v = authView(p);
  v.set("UsuarioVal", usuarioVal);
  v.set("RegisterText", i18n::T(p.lang, p.admins == 0 ? "auth_register_first_admin" : "auth_register_admin"));
  renderPage(ctx, "login.html", v, p.lang);
}

// The name and login typed stay in the form when a save is refused.
void renderRegister(RequestContext& ctx, const AuthPage& p, const std::string& nome = "",
                    const std::string& usuario = "") {
  if (!requirePage(ctx, "register.html")) return;
  View v = authView(p);
  v.set("NomeVal", nome);
  v.set("UsuarioVal", usuario);
  v.set("Subtitle", i18n::T(p.lang, p.admins > 0 ? "auth_new_admin_access" : "auth_first_system_access"));
  renderPage(ctx, "register.html", v, p.lang);
}

}  // namespace

void handleLogin(RequestContext& ctx) {
  PageLanguage lang = pageLanguage(ctx);
  AuthPage page{.lang = lang.code, .admins = ctx.server.UsuariosRepo.CountAdmins().value_or(0)};
  if (ctx.req.method == "GET") {
    // The first administrator was just registered: the next step is signing in.
    if (http::queryValue(ctx.req, "registrado") == "1") {
      page.message = i18n::T(page.lang, "auth_admin_registered_success");
      page.messageType = "success";
    }
    return renderLogin(ctx, page, "admin");
  }

  std::string login = str::trim(http::formValue(ctx.req, "usuario"));
  auto& throttle = ctx.server.LoginThrottle;
  const auto now = security::LoginThrottle::Clock::now();
  if (auto wait = throttle.retryAfter(login, ctx.req.peer, now); wait.count() > 0) {
    // Too many recent failures for this login or from this address: the
    // password is not even tried until the wait is over.
    page.message = i18n::T(page.lang, "auth_too_many_attempts", {{"seconds", std::to_string(wait.count())}});
    page.messageType = "error";
    ctx.res.setHeader("Retry-After", std::to_string(wait.count()));
    renderLogin(ctx, page, login);
    ctx.res.status = 429;
    return;
  }
  auto user = ctx.server.UsuariosRepo.Authenticate(login, http::formValue(ctx.req, "senha"));
  if (!user) {
    throttle.recordFailure(login, ctx.req.peer, now);
    // The same text whatever failed: the page never tells which part was wrong.
    page.message = i18n::T(page.lang, "auth_invalid_credentials");
    page.messageType = "error";
    return renderLogin(ctx, page, login);
  }
  throttle.recordSuccess(login);
  if (auto started = session::StartSession(ctx, SessionUser{user->ID, user->Nome, user->Usuario, user->Perfil, page.lang});
      !started) {
    http::sendRaw(ctx.res, 500, started.error().message, "text/plain; charset=utf-8");
    return;
  }
  if (!lang.cookieWritten) session::SetLangCookie(ctx.res, page.lang);
  http::redirect(ctx.res, "/");
}

void handleRegister(RequestContext& ctx) {
  AuthPage page{.lang = pageLanguage(ctx).code};
  auto admins = ctx.server.UsuariosRepo.CountAdmins();
  page.admins = admins.value_or(0);
  // Open to anyone only while the database surely has no administrator; when
  // the count cannot be read the page stays an administrator's.
  if (!admins || *admins > 0) {
    auto current = session::LiveSession(ctx);
    if (!current) return http::redirect(ctx.res, "/login");
    if (current->Perfil != "admin") return http::redirect(ctx.res, "/");
  }
  if (ctx.req.method == "GET") return renderRegister(ctx, page);

  Usuario admin;
  admin.Nome = str::trim(http::formValue(ctx.req, "nome"));
  admin.Usuario = str::trim(http::formValue(ctx.req, "usuario"));
  admin.Perfil = "admin";
  admin.Ativo = 1;
  std::string senha = http::formValue(ctx.req, "senha");
  page.messageType = "error";
  if (senha != http::formValue(ctx.req, "confirmacao")) {
    page.message = i18n::T(page.lang, "auth_passwords_dont_match");
  } else if (page.message = user_messages::passwordProblem(page.lang, senha, "auth_password_too_short"); page.message.empty()) {
    if (auto saved = ctx.server.UsuariosRepo.SaveUsuario(admin, senha); !saved) {
      page.message = user_messages::saveError(page.lang, saved.error(), admin.Usuario);
    } else if (page.admins == 0) {
      return http::redirect(ctx.res, "/login?registrado=1");
    } else {
      page.message = i18n::T(page.lang, "auth_admin_registered_success");
      page.messageType = "success";
      page.admins = ctx.server.UsuariosRepo.CountAdmins().value_or(0);
      return renderRegister(ctx, page);
    }
  }
  renderRegister(ctx, page, admin.Nome, admin.Usuario);
}

void handleLogout(RequestContext& ctx) {
  session::EndSession(ctx);
  http::redirect(ctx.res, "/login");
}

void handleExit(RequestContext& ctx) {
  auto [current, signedIn] = session::GetSession(ctx.req, ctx.server.Sessions);
  std::string lang = signedIn ? current.Lang : pageLanguage(ctx).code;
  session::EndSession(ctx);
  // The page shown while the program ends, in the language of the person leaving.
  renderPage(ctx, "exit.html", View(), i18n::NormalizeLang(lang));
  // Ending the process is for the person at this machine; from elsewhere the
  // page only signs out.
  if (http::isLoopback(ctx.req)) ctx.server.ExitAfter(std::chrono::milliseconds(300), "saída pedida na página");
}
