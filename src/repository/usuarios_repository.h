#pragma once
#include "db/database.h"

class UsuariosRepository {
 public:
  explicit UsuariosRepository(db::Database& db) : db_(db) {}

 private:
  db::Database& db_;
};
