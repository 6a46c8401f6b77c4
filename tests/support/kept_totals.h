#pragma once
// Oracle fixtures seed deletion markers and clearing statuses the entries'
// kept totals cannot hold, so their readers use the entries. This turns those
// markers into "live" and those statuses into "cleared", and
// checks that the readers now take the kept totals, so the same oracle can be
// run over both paths.
#include <gtest/gtest.h>

#include "db/database.h"
#include "repository/fluxo_totais.h"

namespace testing_support {

inline void makeEntriesRegular(db::Database& database) {
  auto lease = database.acquire();
  ASSERT_TRUE(lease);
  auto r = (*lease)->exec("UPDATE fluxo SET excluido = 'N' WHERE excluido IS NOT NULL AND excluido NOT IN "
                          "('0', 'N', '1', 'S'); UPDATE fluxo SET confirmacao = 1 WHERE confirmacao NOT IN (0, 1)");
  ASSERT_TRUE(r) << r.error().message;
  ASSERT_TRUE(fluxo_totais::usable(**lease)) << "the kept totals still hold irregular entries";
}

inline bool keptTotalsUsable(db::Database& database) {
  auto lease = database.acquire();
  return lease && fluxo_totais::usable(**lease);
}

}  // namespace testing_support
