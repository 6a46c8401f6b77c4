#pragma once
// A report page rendered whole into a temporary file before it is sent: memory
// stays flat however many entries the report lists, the database connection
// is given back before a slow reader has taken the page, and a failure
// anywhere in the rendering still leaves nothing sent.
#include "core/result.h"
#include "core/scratch_file.h"
#include "db/sqlite.h"
#include "reports/reports.h"

namespace reports {

using ReportFile = ScratchFile;

// Renders the report of type into a new temporary file. Fails with the
// report's own error (prefix and database error) or when the file cannot be
// written.
Result<ReportFile> renderRelatorioToFile(ReportType type, db::Connection& conn, const ReportInput& in);

}  // namespace reports
