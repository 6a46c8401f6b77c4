#pragma once
// Cash boxes and categories as template rows, shared by the filter panel's
// checklists, the entry and dashboard windows' choices and the rows of the
// master-data windows.
#include <string>
#include <vector>

#include "models/conta.h"
#include "models/plano_de_contas.h"
#include "server/pages/templates.h"

// A template list with one row per record: fill sets the record's keys, and
// each row gets its position as Index (the scripts look the record up by it).
template <class T, class Fill>
View indexedRows(const std::vector<T>& records, Fill fill) {
  View list{View::type::list};
  for (std::size_t i = 0; i < records.size(); ++i) {
    View row;
    fill(row, records[i]);
    row.set("Index", std::to_string(i));
    list.push_back(row);
  }
  return list;
}

// Code, Descricao, Checked (code among selected), AdminLabel, Index.
View caixaRows(const std::vector<Conta>& caixas, const std::vector<std::string>& selected, const std::string& lang);

// Code, Descricao, Mnemonico, Label ("VEN - Vendas"), Tipo, CorFundo, HasColor,
// AdminLabel, MostrarLabel, Checked (code among selected), Index.
View planoRows(const std::vector<PlanoDeContas>& planos, const std::vector<std::string>& selected,
               const std::string& lang);
