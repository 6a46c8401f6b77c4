#include "server/views/topbar_view.h"

#include <string_view>

#include "server/views/ledger_filter.h"

namespace {

// Each link reloads the page in its language with the same filter and sort.
View languagesView(const std::string& current, const FiltrosFluxo& filtros) {
  std::string query = ledger_filter::queryString(filtros);
  if (!query.empty()) query += '&';
  View list{View::type::list};
  for (const char* code : {"pt", "en", "es"}) {
    View v;
    v.set("Code", code);
    v.set("Href", "/?" + query + "set_lang=" + code);
    v.set("Label", code == std::string_view("pt") ? "PT" : code == std::string_view("en") ? "EN" : "ES");
    v.set("Current", viewBool(current == code));
    list.push_back(v);
  }
  return list;
}

}  // namespace

void addTopbarView(View& view, const IndexPage& p) {
  view.set("Languages", languagesView(p.Lang, p.Filtros));
  view.set("ShowImportMDB", viewBool(p.ShowImportMDB && p.User.isAdmin()));
}
