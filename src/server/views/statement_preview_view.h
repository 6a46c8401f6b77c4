#pragma once
// The JSON the bank statement window shows: the detected layout, the columns
// and their mapping, and the lines as they will be stored with their
// duplicates and unreadable values marked; and the summary of an import.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "import/statement_reader.h"
#include "import/statement_store.h"
#include "models/plano_de_contas.h"

// The most lines the preview lists besides every duplicate and unreadable one.
inline constexpr std::size_t kStatementPreviewLines = 100;

// The category a line's own category text names (mnemonic or description, in
// any letter case), or 0.
std::int64_t categoryFor(const std::string& text, const std::vector<PlanoDeContas>& planos);

nlohmann::ordered_json statementPreviewJson(const ReadStatement& statement, const std::vector<bool>& duplicate,
                                            const std::vector<PlanoDeContas>& planos, const std::string& lang);

nlohmann::ordered_json statementOutcomeJson(const StatementOutcome& outcome, const std::vector<StatementLine>& lines,
                                            const std::string& lang);
