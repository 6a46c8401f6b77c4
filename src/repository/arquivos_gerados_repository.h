#pragma once
// Who asked for each workbook kept in the output folder "saida" (table
// arquivos_gerados): an ordinary user may fetch or open only the files his own
// requests wrote; administrators reach them all.
#include <cstdint>
#include <optional>
#include <string>

#include "core/result.h"
#include "db/database.h"

class ArquivosGeradosRepository {
 public:
  explicit ArquivosGeradosRepository(db::Database& db) : db_(db) {}

  // Records the user whose request wrote the file (its name inside the folder).
  Result<> Registrar(const std::string& nome, std::int64_t usuarioId);
  // The user who wrote the file, or nullopt for a file nobody recorded.
  Result<std::optional<std::int64_t>> Autor(const std::string& nome);

 private:
  db::Database& db_;
};
