#pragma once
// The ledger filter, field by field, in one table: the name a form or link
// uses in the query string, how its value is read and written back, and the
// member of FiltrosFluxo it fills. The main page's parser, its filter panel and
// any page that hands the same filter on (reports, dashboard, export) go
// through this table instead of listing the fields again.
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <string>
#include <variant>
#include <vector>

#include "core/fields.h"
#include "core/result.h"
#include "models/fluxo.h"
#include "server/pages/templates.h"

namespace ledger_filter {

enum class Kind {
  Text,    // the first value as typed
  Date,    // the first value, YYYY-MM-DD as a date input sends it
  Flag,    // true only for the exact text "1"
  Choice,  // the first value; empty means the last choice of the field
  List,    // every value of "name[]", or of "name" when a link wrote it plain
  Page,    // a page number: anything but a positive integer reads as 1
};

// One option of a Choice field and the section key that marks it chosen.
struct Choice {
  const char* Value;
  const char* ViewKey;
};

using Member = std::variant<std::string FiltrosFluxo::*, bool FiltrosFluxo::*, std::vector<std::string> FiltrosFluxo::*,
                            std::int64_t FiltrosFluxo::*>;

struct Field {
  const char* Param;  // query-string name, without the "[]" of a list
  Kind FieldKind;
  Member Target;
  // Key under "Filtros" in a page's view: the value, or for a flag a section
  // that is open when set. Choices carry one key per option instead, and a
  // list none (the page's checklists mark their chosen rows).
  const char* ViewKey;
  std::span<const Choice> Choices = {};
};

// Every field, in the order the filter panel shows them.
std::span<const Field> fields();

// The values of a query-string name, in order; empty when absent.

// The filter a query string asks for, with the date shortcuts made exclusive.
// The amount bounds stay unread (see the overload below).
FiltrosFluxo parse(const Fields& fields);

// The same, with the amount bounds read in the page language: one bound
// alone matches that amount exactly, two a range in either order. A bound
// that cannot be read fails with InvalidInput and a message in the page
// language naming the field, the text and the reason. The bounds read are
// written back as an amount field shows them, which reads the same in every
// language.
Result<FiltrosFluxo> parse(const Fields& fields, std::string_view lang);

// At most one date shortcut reaches the query: today wins over the week, the
// week over the month, the month over "created today".
void normalizeShortcuts(FiltrosFluxo& filtros);

// SQLite runs no LIKE pattern over 50,000 bytes; a text filter becomes one
// with a wildcard on each side.
inline constexpr std::size_t kLongestText = 50'000 - 2;

// The query-string name of the first text filter longer than kLongestText
// bytes, or "" when every one can be searched.
std::string tooLongText(const FiltrosFluxo& filtros);

// The filter as the "Filtros" object of a page view.
View view(const FiltrosFluxo& filtros);

// The query string ("documento=x&caixa%5B%5D=1", without "?") that parses back
// to the same filter; fields at their default are left out.
std::string queryString(const FiltrosFluxo& filtros);

}  // namespace ledger_filter
