#pragma once
// Template report definitions (table programacao) and their query items
// (table programacao_item), and the SQL that computes one item.
#include <cstdint>
#include <string>
#include <vector>

#include "core/result.h"
#include "db/database.h"
#include "models/programacao.h"
#include "models/session_user.h"

// An item's statement as it is run: the same text as the preview with every
// date and text the user chose in a positional parameter.
struct ItemQuery {
  std::string Sql;
  db::Params Params;
};

class ProgramacaoRepository {
 public:
  static constexpr const char* kProgramacaoNaoEncontrada = "programação não encontrada";

  explicit ProgramacaoRepository(db::Database& db) : db_(db) {}

  // Every definition by number; NULL texts read as "".
  Result<std::vector<Programacao>> GetProgramacoes();
  // Fails with kProgramacaoNaoEncontrada when there is no such definition.
  Result<Programacao> GetProgramacaoByNumero(std::int64_t numero);
  // Number below 1 inserts (the database assigns the number), anything else
  // updates name, description and template name.
  Result<> SaveProgramacao(const Programacao& programacao);
  // The definition and its items, together or not at all.
  Result<> DeleteProgramacao(std::int64_t numero);

  // Items of the definition by item number.
  Result<std::vector<ProgramacaoItem>> GetProgramacaoItems(std::int64_t numero);
  // Item 0 becomes one more than the definition's highest item (1 for the
  // first); an existing (definition, item) pair is replaced whole. Returns the
  // item number saved.
  Result<std::int64_t> SaveProgramacaoItem(const ProgramacaoItem& item);
  Result<> DeleteProgramacaoItem(std::int64_t numero, std::int64_t item);

  // The SQL that sums the item's amount over the entries it selects between the
  // two dates, as the preview shows it to the user: dates that are real
  // YYYY-MM-DD dates (else the placeholders :data_inicial and :data_final stand
  // in), whole-number codes, whitelisted operators, and texts quoted with their
  // quotes doubled. Entries of administrator-only boxes stay out for a user who
  // is not an administrator. This text is for reading only; runs use
  // MontarItemQuery.
  static std::string MontarItemSQL(const std::string& dataInicial, const std::string& dataFinal,
                                   const ProgramacaoItem& item, const SessionUser& user);
  // The same statement with the dates and the document, description and
  // situation filters bound as parameters.
  static ItemQuery MontarItemQuery(const std::string& dataInicial, const std::string& dataFinal,
                                   const ProgramacaoItem& item, const SessionUser& user);
  // Runs a statement and returns its single value.
  Result<double> ExecuteItemSQL(const std::string& sql, const db::Params& params = {});
  Result<double> ExecuteItemSQL(const ItemQuery& query) { return ExecuteItemSQL(query.Sql, query.Params); }

 private:
  db::Database& db_;
};
