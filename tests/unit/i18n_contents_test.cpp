// The three compiled-in dictionaries must stay interchangeable: a page written against one
// language must find every key, with the same placeholders, in the others.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "i18n/dictionary.h"

namespace {

const char* const kCodes[] = {"pt", "en", "es"};
constexpr std::size_t kKeyCount = 917;  // the 463 listed keys and 454 added since for the pages, exports, import safety, bank statements, sessions, messages, amounts, print, transfers, installments, the search fields, recurring entries, the balance per cash box, overdue entries and autocomplete
// Counts the indented comment lines that head the groups, see FileLayout. Adding a group or a key
// means changing these constants along with all three language files.
constexpr std::size_t kGroupCount = 31;

// A missing file is recorded as a failure and gives an empty text, so the caller goes on and its
// own checks fail too instead of reading an empty optional.
std::string compiledIn(const std::string& code) {
  auto file = assets::find("lang/" + code + ".php");
  EXPECT_TRUE(file.has_value()) << code;
  return file ? std::string(*file) : std::string();
}

// Keys in file order, read independently of the dictionary parser.
std::vector<std::string> keysInOrder(const std::string& text) {
  // Strict on purpose of layout: exactly four spaces, a key of lower-case letters, digits and
  // underscores, single quotes and a closing comma. An entry written any other way is not
  // collected, and the count then falls short of kKeyCount.
  static const std::regex entry(R"(^    '([a-z0-9_]+)' +=> '.*',$)");
  std::vector<std::string> keys;
  std::istringstream in(text);
  std::string line;
  std::smatch m;
  while (std::getline(in, line)) {
    if (std::regex_match(line, m, entry)) keys.push_back(m[1]);
  }
  return keys;
}

// Names come back without the colon and as a set, so a translation may place them in another order
// or repeat one. ":count selected" gives {count}.
std::set<std::string> placeholders(const std::string& text) {
  // A letter or underscore must follow the colon. The times in "23:59:59" and the colon ending
  // "type DEMO:" therefore yield no name.
  static const std::regex name(":([a-z_]+)");
  std::set<std::string> out;
  // The default-constructed iterator named end marks the end of the matches. Group 1 is the name
  // alone.
  for (std::sregex_iterator it(text.begin(), text.end(), name), end; it != end; ++it) out.insert((*it)[1]);
  return out;
}

// Portuguese is the reference. Its own count and uniqueness are checked first, then each language,
// Portuguese included, is compared with it key by key.
TEST(I18nContents, SameKeysInSameOrderInEveryLanguage) {
  const auto reference = keysInOrder(compiledIn("pt"));
  EXPECT_EQ(reference.size(), kKeyCount);
  // A set drops repeats, so the sizes differ as soon as one key occurs twice.
  EXPECT_EQ(std::set<std::string>(reference.begin(), reference.end()).size(), reference.size()) << "duplicate key";
  EXPECT_EQ(reference.front(), "app_title");
  EXPECT_EQ(reference.back(), "auth_exit_program");
  for (const char* code : kCodes) {
    const std::string text = compiledIn(code);
    EXPECT_EQ(keysInOrder(text), reference) << code;
    std::istringstream in(text);
    // The real parser returns a map, where two lines with one key become one entry. Its size
    // equals kKeyCount only if it accepts the same number of distinct keys as the regex above
    // found.
    EXPECT_EQ(i18n::parsePHPArray(in).size(), kKeyCount) << code << ": a line the reader skips or merges";
  }
}

TEST(I18nContents, FileLayout) {
  for (const char* code : kCodes) {
    const std::string text = compiledIn(code);
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline removes the line break and adds no empty last line, so "];" is the last element
    // whether or not the file ends with a newline.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "<?php") << code;
    EXPECT_EQ(lines.back(), "];") << code;
    std::size_t groups = 0;
    // The comparison is a bool and adds 0 or 1. Only comments indented by exactly four spaces and
    // followed by a blank count as group headings.
    for (const auto& line : lines) groups += line.starts_with("    // ");
    EXPECT_EQ(groups, kGroupCount) << code;
    // Opening, three comment lines, "return [", groups with a blank line between them, closing.
    EXPECT_EQ(lines.size(), 5 + kGroupCount + (kGroupCount - 1) + kKeyCount + 1) << code;
  }
}

// Compares texts and not just keys: none may be empty, and each must take the same placeholders as
// the Portuguese one, since callers pass the same names whatever the language.
TEST(I18nContents, EveryTextPresentWithTheSamePlaceholders) {
  // Language code first, then key to text. It is filled straight from the compiled-in files, so
  // override folders loaded by other tests have no effect here.
  std::map<std::string, std::map<std::string, std::string>> dicts;
  for (const char* code : kCodes) {
    std::istringstream in(compiledIn(code));
    dicts[code] = i18n::parsePHPArray(in);
  }
  for (const auto& [key, ptText] : dicts["pt"]) {
    for (const char* code : kCodes) {
      // operator[] creates an empty string for a key the language lacks, so a missing entry is
      // caught by the emptiness check that follows. Keys found only in English or Spanish are not
      // visited here; the test of key order catches those.
      const std::string& text = dicts[code][key];
      EXPECT_FALSE(text.empty()) << code << " " << key;
      EXPECT_EQ(placeholders(text), placeholders(ptText)) << code << " " << key;
    }
  }
  // Comparing two sets would also pass if placeholders() found nothing anywhere. This known text
  // with three names shows that it does find them.
  EXPECT_EQ(placeholders(dicts["en"]["query_item_execution_error"]), (std::set<std::string>{"item", "prog", "msg"}));
}

// Texts that other parts of the system, and people's habits, rely on word for word.
TEST(I18nContents, FixedTexts) {
  // A null pointer in the en or pt column likewise leaves that language free.
  struct Fixed {
    const char* key;
    const char* en;
    const char* pt;
    const char* es;  // nullptr: not fixed
  };
  // A wording changed in a language file must be changed here too. The colons, arrows and spacing
  // are part of the comparison.
  const Fixed fixed[] = {
      {"app_title", "Varlo - Cash Flow Management", "Varlo - Fluxo de Caixa", "Varlo - Flujo de Caja"},
      {"about_title", "Varlo — Financial Management & Cash Flow", "Varlo — Gestão Financeira & Fluxo de Caixa",
       "Varlo — Gestión Financiera y Flujo de Caja"},
      {"badge_version", "Version 2.0 Web Corporate", "Versão 2.0 Web Corporate", "Versión 2.0 Web Corporate"},
      {"import_mdb_title", "Import Cash Flow Table (Parvel .mdb / .csv)", "Importar Tabela Fluxo (Parvel .mdb / .csv)",
       "Importar Tabla Flujo (Parvel .mdb / .csv)"},
      {"import_existing_file", "Use parvel.mdb in application folder", "Usar arquivo parvel.mdb na pasta da aplicação",
       "Usar archivo parvel.mdb en la carpeta del sistema"},
      {"backup_error_source_not_found", "Source database file (varlo.sqlite) not found.",
       "Arquivo do banco de dados de origem (varlo.sqlite) não encontrado.",
       "Archivo de base de datos de origen (varlo.sqlite) no encontrado."},
      {"cleanup_page_subtitle", "Varlo Finance • Multi-Language Demo & Safe Cleanup",
       "Varlo Financeiro Inteligente • Base Demo Multi-Idioma & Limpeza Segura",
       "Varlo Financiero • Base Demo Multi-Idioma y Limpieza Segura"},
      {"cleanup_demo_confirm_label", "To confirm, type DEMO:", "Para confirmar, digite DEMO:",
       "Para confirmar, escriba DEMO:"},
      {"cleanup_clean_confirm_label", "To confirm, type CLEAN:", "Para confirmar, digite LIMPAR:",
       "Para confirmar, escriba LIMPIAR:"},
      {"cleanup_demo_feat_accounts", "5 Cash/Bank Accounts (Petty Cash, Checking, Savings, Executive Board)",
       "5 Caixas/Bancos (Caixa Físico, Bancos, Aplicação e Diretoria)", nullptr},
      {"cleanup_demo_feat_chart", "Color-coded Chart of Accounts (17 categories in selected language)",
       "Plano de Contas Colorido (17 categorias traduzidas no idioma selecionado)", nullptr},
      {"cleanup_clean_feat_accounts", "Recreates 2 basic accounts in the selected language",
       "Recria 2 contas básicas no idioma selecionado", nullptr},
      {"cleanup_clean_feat_chart", "Creates simplified chart of accounts (13 categories)",
       "Cria plano de contas básico simplificado (13 categorias)", nullptr},
      {"top_expenses_by_account", "Top 10 Expenses by Category", "Top 10 Despesas por Plano de Contas", nullptr},
      {"top_incomes_by_account", "Top 10 Income by Category", "Top 10 Receitas por Plano de Contas", nullptr},
      {"field_type", "Type (D/R):", "Tipo (D/R):", nullptr},
      {"col_status", "Status", "OK", nullptr},
      {"filter_label", "Filter ->>>", "Filtro ->>>", nullptr},
      {"result_total", "RESULT->", "RESULTADO->", nullptr},
      {"grand_total_projected", "PROJECTED GRAND TOTAL->", "TOTAL GERAL PREVISTO->", nullptr},
      {"pnl_result", "NET PROFIT / LOSS ->", "RESULTADO DO EXERCÍCIO (Lucro / Prejuízo) ->", nullptr},
      {"total_expenses", "TOTAL EXPENSES ->", "TOTAL DE DESPESAS ->", nullptr},
      {"pillar_reconciliation_d",
       "Accurate previous balance consolidation up to 23:59:59 of the previous day. On-screen balance matches bank "
       "statement 100%.",
       nullptr, nullptr},
      {"auth_session_expired", "Your session expired after 8 hours of inactivity. Please sign in again.", nullptr,
       nullptr},
      {"auth_invalid_credentials", "Invalid username or password.", "Usuário ou senha inválidos.", nullptr},
      {"auth_passwords_dont_match", "Passwords do not match.", "As senhas não conferem.", nullptr},
      {"auth_admin_registered_success", "Administrator registered successfully. Please log in.",
       "Administrador cadastrado com sucesso. Faça login agora.", nullptr},
      {"cash_boxes_selected", ":count Cash Box(es) Selected", ":count Caixa(s) Selecionado(s)", nullptr},
      {"plans_selected", ":count Category(ies) Selected", ":count Plano(s) Selecionado(s)", nullptr},
      {"selected_count", ":count selected", ":count selecionados", nullptr},
      {"template_file_not_found", "Could not find template file: \":file\" on server.",
       "Não foi possível encontrar o arquivo modelo: \":file\" no servidor.", nullptr},
      {"sheet_tab_not_found", "The sheet tab \":sheet\" does not exist in the spreadsheet.",
       "A aba \":sheet\" não existe na planilha.", nullptr},
      {"backup_error_execution", "Error while performing backup: :msg", "Erro ao realizar o backup: :msg", nullptr},
      {"cleanup_demo_success", "Demo Database generated successfully in [:lang]!",
       "Base de Demonstração (DEMO) gerada com sucesso no idioma [:lang]!", nullptr},
  };
  std::map<std::string, std::map<std::string, std::string>> dicts;
  for (const char* code : kCodes) {
    std::istringstream in(compiledIn(code));
    dicts[code] = i18n::parsePHPArray(in);
  }
  for (const auto& f : fixed) {
    // Pairs each column with its language code, so one loop body serves all three. The codes must
    // match the keys used in dicts.
    for (auto [code, text] : {std::pair{"en", f.en}, std::pair{"pt", f.pt}, std::pair{"es", f.es}}) {
      // Must come before the comparison: a std::string may not be compared with a null pointer.
      if (text != nullptr) {
        EXPECT_EQ(dicts[code][f.key], text) << code << " " << f.key;
      }
    }
  }
}

// The tests above read the files directly; this one asks through the public lookup, with and
// without a placeholder to fill.
TEST(I18nContents, LookupThroughT) {
  // The folder does not exist, so no override applies and the answers are the compiled-in texts.
  // The loaded dictionaries are shared by the whole process, so this also replaces whatever an
  // earlier test loaded.
  i18n::LoadDictionaries("/nonexistent/varlo/lang");
  EXPECT_EQ(i18n::T("en", "cash_boxes_selected", {{"count", "3"}}), "3 Cash Box(es) Selected");
  EXPECT_EQ(i18n::T("pt", "cash_boxes_selected", {{"count", "3"}}), "3 Caixa(s) Selecionado(s)");
  EXPECT_EQ(i18n::T("es", "cleanup_clean_confirm_label"), "Para confirmar, escriba LIMPIAR:");
  EXPECT_EQ(i18n::T("en", "cleanup_clean_confirm_label"), "To confirm, type CLEAN:");
  EXPECT_EQ(i18n::T("pt", "cleanup_clean_confirm_label"), "Para confirmar, digite LIMPAR:");
  EXPECT_EQ(i18n::T("en", "auth_invalid_credentials"), "Invalid username or password.");
}

}  // namespace
