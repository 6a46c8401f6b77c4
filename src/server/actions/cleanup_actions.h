#pragma once
// The cleanup and demo-load actions of a posted maintenance form, shared by the
// cleanup page and the backup page.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "models/limpeza.h"
#include "server/handlers/request_context.h"

struct CleanupOutcome {
  bool ran = false;         // the form asked for at least one of the actions
  std::string lang;         // the page language afterwards
  std::string msgSuccess;   // plain text
  std::string msgError;     // plain text
  std::optional<ResultadoOperacaoLimpeza> resultado;
};

// Runs the demo load (acao_demo=1) and then the cleanup (acao_limpeza=1) that
// the posted fields ask for, each only with its confirmation word. After a
// success the browser's session belongs to the recreated administrator in the
// chosen language, which becomes the page language; the later action's
// outcome replaces the earlier one's. lang is the page language before.
CleanupOutcome runCleanupActions(RequestContext& ctx, const std::string& lang);

// The result record as JSON, keyed by its field names.
nlohmann::ordered_json resultadoJson(const ResultadoOperacaoLimpeza& r);

// Its language's name as the summary shows it.
std::string resultadoLanguageName(const std::string& lang);
