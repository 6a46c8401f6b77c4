#pragma once
// A realistic ledger of N entries in a fresh database file.
#include <cstdint>
#include <string>

#include "core/result.h"

namespace bench {

// Five boxes (one administrator-only), seventeen categories, entries spread
// over 2019 to 2024 with about 3% deleted, written in one transaction.
Result<> generateLedger(const std::string& path, std::int64_t entries);

// Drops every index of the entries table (what a file written before them
// looked like).
Result<> dropEntryIndexes(const std::string& path);
// Drops the entries' kept totals and text index with their triggers (what a
// file written before them looked like, for timing an older build).
Result<> dropEntryTotals(const std::string& path);

// The two accounts the end-to-end benchmarks log in with, both with this
// password: "admin" (Administrador, administrator) and "maria" (Maria Silva,
// ordinary user; some of the generated entries are hers).
Result<> addLedgerUsers(const std::string& path, const std::string& password);

}  // namespace bench
