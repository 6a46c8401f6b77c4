#pragma once
#include "db/database.h"

class ProgramacaoRepository {
 public:
  explicit ProgramacaoRepository(db::Database& db) : db_(db) {}

 private:
  db::Database& db_;
};
