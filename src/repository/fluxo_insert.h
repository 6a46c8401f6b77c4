#pragma once
// The pieces every insert of entries shares: the box rule of ordinary users,
// the next entry number and the INSERT itself. Callers run them inside one
// BEGIN IMMEDIATE transaction, so no two writers draw the same number.
#include <cstdint>
#include <optional>
#include <string>

#include "core/result.h"
#include "db/sqlite.h"
#include "models/fluxo.h"
#include "repository/fluxo_repository.h"

namespace fluxo_insert {

// InvalidInput when an ordinary user names a box reserved to administrators.
Result<> refuseReservedBox(db::Connection& conn, BoxScope scope, std::int64_t codigoContas);

// One more than the highest entry number (1 on an empty table).
std::int64_t nextNumber(db::Connection& conn);

// A bare date (YYYY-MM-DD) becomes midnight of that day; other texts are kept.
std::string withMidnight(std::string date);

// Inserts f under f.CodigoFluxo, stamped with login and now as a new entry
// (never deleted); transferencia links it to the other side of a transfer.
Result<> insert(db::Connection& conn, const Fluxo& f, const std::string& login, const std::string& now,
                std::optional<std::int64_t> transferencia = std::nullopt);

}  // namespace fluxo_insert
