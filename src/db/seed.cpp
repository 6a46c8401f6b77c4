#include "db/seed.h"

namespace db {

void seedInitialData(Connection&) {}

}  // namespace db
