#pragma once
// The rules of the fixed CSV download of the ledger: comma, line feed, and
// quoting for any Unicode blank at the start of a field.
#include "core/csv_fields.h"

inline constexpr csv_fields::Rules kFixedExportCsv{',', "\n", "=+-@", false, csv_fields::LeadingBlank::UnicodeSpace};
