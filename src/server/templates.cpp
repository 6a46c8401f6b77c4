#include "server/templates.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "assets/assets.h"

const std::vector<std::string>& TemplateSet::pageNames() {
  static const std::vector<std::string> names = {
      "login.html",    "register.html",  "index.html",   "dashboard.html",     "contas.html",      "usuarios.html",
      "relatorios.html", "backup.html", "restaurar.html", "reparar_base.html", "limpar_base.html",
  };
  return names;
}

namespace {

std::shared_ptr<kainjow::mustache::mustache> parse(const std::string& text, std::string& error) {
  auto tmpl = std::make_shared<kainjow::mustache::mustache>(text);
  if (!tmpl->is_valid()) {
    error = tmpl->error_message();
    return nullptr;
  }
  return tmpl;
}

}  // namespace

Result<> TemplateSet::add(const std::string& name, const std::string& text) {
  std::string error;
  auto tmpl = parse(text, error);
  if (!tmpl) return fail(error);
  pages_[name] = Page{tmpl};
  return {};
}

void TemplateSet::load() {
  for (const auto& name : pageNames()) {
    std::shared_ptr<kainjow::mustache::mustache> tmpl;
    std::string error = "template não encontrado";
    if (auto text = assets::find("templates/" + name)) tmpl = parse(std::string(*text), error);
    std::ifstream override("internal/web/templates/" + name, std::ios::binary);
    if (override) {
      std::ostringstream buf;
      buf << override.rdbuf();
      std::string overrideError;
      if (auto local = parse(buf.str(), overrideError)) tmpl = local;
    }
    if (tmpl) {
      pages_[name] = Page{tmpl};
    } else {
      std::printf("Aviso ao carregar template %s: %s\n", name.c_str(), error.c_str());
      std::fflush(stdout);
    }
  }
}

Result<std::string> TemplateSet::render(const std::string& name, const View& view) const {
  auto it = pages_.find(name);
  if (it == pages_.end()) return fail("template " + name + " não carregado");
  std::lock_guard lock(*it->second.mu);
  std::string out = it->second.tmpl->render(view);
  if (!it->second.tmpl->is_valid()) return fail(it->second.tmpl->error_message());
  return out;
}
