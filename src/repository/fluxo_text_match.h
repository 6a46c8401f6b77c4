#pragma once
// Queries for the trigram index of the entries' texts (db/entry_text_index.h)
// that find a superset of what a LIKE over the same texts finds. The filter
// keeps its LIKE beside them: the index narrows the rows it reads, the LIKE
// decides. nullopt where the index cannot narrow safely, and the plain LIKE
// must run alone.
#include <optional>
#include <string>
#include <string_view>

namespace fluxo_text_match {

// For "column LIKE '%' || text || '%'" with the user's % and _ as wildcards:
// every literal run of three or more characters must appear in that column.
std::optional<std::string> forLike(std::string_view column, std::string_view text);

// For text found literally in any of the indexed texts.
std::optional<std::string> forLiteral(std::string_view text);

// The condition that limits the entries (alias f) to the index's candidates
// for one query bound to its "?".
inline constexpr const char* kCondition =
    "f.codigofluxo IN (SELECT rowid FROM fluxo_texto WHERE fluxo_texto MATCH ?)";

}  // namespace fluxo_text_match
