#pragma once
// The two entries of a transfer between boxes move together: whatever is
// written to one side (edit, clear, delete, restore) is written to the other
// inside the same transaction, with the same login and time stamp.
#include <cstdint>
#include <optional>
#include <string>

#include "core/result.h"
#include "db/sqlite.h"
#include "repository/fluxo_repository.h"

namespace transfer_pair {

struct OtherSide {
  std::int64_t Codigo = 0;
  bool MoneyOut = false;  // the other side is the money-out side (its number links the pair)
};

// The other side of the transfer holding that entry; nullopt for an ordinary
// entry (or a side whose partner is gone). In the open-boxes scope a partner
// in a box reserved to administrators is InvalidInput: an ordinary user may
// not change a transfer he cannot see whole.
Result<std::optional<OtherSide>> find(db::Connection& conn, BoxScope scope, std::int64_t codigoFluxo);

// "UPDATE fluxo SET <set>, usuario = ?, dataatualizacao = ? WHERE codigofluxo
// = <other side>" with params bound before the stamp; nothing for an ordinary
// entry.
Result<> follow(db::Connection& conn, BoxScope scope, std::int64_t codigoFluxo, const std::string& set,
                db::Params params, const std::string& login, const std::string& now);

// The same for an edit: dates, document, description, category, clearing and
// the amount on the other side's own column. The edited side must keep its
// amount on its own column (income for the money-in side, expense for the
// money-out side), above zero; otherwise Conflict and nothing is written.
Result<> followEdit(db::Connection& conn, BoxScope scope, const Fluxo& edited, const std::string& login,
                    const std::string& now);

}  // namespace transfer_pair
