#pragma once
// The workbook of a template report run: the template a definition names, the
// computed items written into it, and the copy saved in the output folder.
// Relative names are resolved against the working directory.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "core/result.h"
#include "models/programacao.h"
#include "xlsx/workbook.h"

namespace programacao_workbook {

// The template for a definition's template name: the file itself; else, for a
// relative name that does not exist, the file of the same base name in the
// working directory; else the compiled-in template of that base name (any
// case); else a new workbook with one sheet, "Sheet1". Fails only when a file
// found cannot be read as a workbook.
Result<xlsx::Workbook> OpenTemplate(const std::string& nomeArquivo);

// Writes each item into its sheet (the first sheet when it names none; created
// when missing): the run's dates as text formatted for the language, the
// result as a number. A cell reference the workbook refuses is skipped; a later
// item writing the same cell wins.
void FillItems(xlsx::Workbook& workbook, const std::vector<RegistroItem>& itens, const std::string& dataInicial,
               const std::string& dataFinal, const std::string& lang);

// Names offered for a definition's template: the compiled-in templates and the
// .xls/.xlsx files (any case) of the working directory, once each, sorted.
std::vector<std::string> SuggestedTemplateNames();

// "relatorio_<definition>_<YYYYMMDD_HHMMSS>.xlsx" with the local time given.
std::string OutputName(std::int64_t numero, std::chrono::system_clock::time_point when);

// Saves into the folder "saida" (created with permission 0775 when missing),
// replacing a file of the same name, and returns the saved path relative to
// the working directory ("saida/relatorio_3_20240315_101500.xlsx").
Result<std::string> SaveOutput(xlsx::Workbook& workbook, std::int64_t numero,
                               std::chrono::system_clock::time_point when);

}  // namespace programacao_workbook
