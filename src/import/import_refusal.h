#pragma once
// The refusal of a whole import because of one cell: its row (the header is
// row 1), its column as the file names it and its value, in the page language.
#include <cstddef>
#include <string>

#include "core/result.h"

// key is one of the dictionaries' import refusals (imp_bad_date, ...), whose
// :row, :column and :value are filled.
std::unexpected<Error> refuse(const std::string& lang, const char* key, std::size_t dataRow, const std::string& column,
                              const std::string& value);
