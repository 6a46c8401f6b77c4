#pragma once
// Earlier values of the entry form's fields, for its autocomplete: only
// live entries of boxes the user may see, the typed text bound as a
// parameter and matched literally.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "db/database.h"
#include "models/session_user.h"
#include "models/sugestao.h"

class SugestoesRepository {
 public:
  explicit SugestoesRepository(db::Database& db) : db_(db) {}

  static constexpr std::size_t kLimite = 10;

  // Values of the field that contain the text (any letter case of ASCII),
  // most used first, then the most recently written. With a box: that box's
  // entries only (none when the user may not see the box); without one: every
  // box the user may see. Descriptions carry the category and amounts of their
  // latest entry; categories come from the chart of accounts, those the box
  // uses most first.
  Result<std::vector<Sugestao>> Sugerir(CampoSugestao campo, std::optional<std::int64_t> caixa,
                                        const std::string& texto, const SessionUser& user);

 private:
  db::Database& db_;
};

// "%text%" for LIKE ... ESCAPE '\', the wildcards of the text taken literally.
std::string likeContains(const std::string& texto);
