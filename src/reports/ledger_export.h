#pragma once
// "Export what is on screen": every row the ledger filter selects, in the
// grid's order and columns, as a CSV file for the page language or as a
// workbook. Rows stream from the database into a temporary file, so memory
// stays flat however long the ledger is.
#include <string>

#include "core/csv_fields.h"
#include "core/result.h"
#include "core/scratch_file.h"
#include "models/fluxo.h"
#include "models/session_user.h"

class FluxoRepository;

namespace reports {

enum class LedgerFormat { Csv, Xlsx };

struct LedgerExport {
  ScratchFile file;
  std::string contentType;
  std::string downloadName;  // "<stem>_<YYYY-MM-DD>.<ext>" in the page language
};

// The CSV rules for the page language: ";" for Portuguese and Spanish, ","
// for English, lines ending CR LF.
csv_fields::Rules ledgerCsvRules(const std::string& lang);

Result<LedgerExport> exportLedger(FluxoRepository& repo, const FiltrosFluxo& filtros, const SessionUser& user,
                                  const std::string& lang, LedgerFormat format);

}  // namespace reports
