#pragma once
// A migrated SQLite file in a temporary folder with a FluxoRepository over it,
// for the ledger's repository tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "db/database.h"
#include "db/schema.h"
#include "repository/fluxo_repository.h"
#include "support/temp_database.h"

namespace fluxo_test {

inline const SessionUser kAdmin{1, "Administrador", "admin", "admin", "pt"};
inline const SessionUser kMaria{2, "Maria Silva", "maria", "usuario", "pt"};
inline const SessionUser kJose{3, "Jose Souza", "jose", "usuario", "pt"};

class LedgerDb : public testing_support::RepositoryTest<FluxoRepository> {
 protected:
};

}  // namespace fluxo_test
