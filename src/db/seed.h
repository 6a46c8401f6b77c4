#pragma once
#include "db/sqlite.h"

namespace db {

// First-run data: only tables that are still empty receive rows. Every failure
// is ignored; seeding never stops start-up.
void seedInitialData(Connection& conn);

}  // namespace db
