#pragma once
// One table of an import source, chosen by the file's extension: CSV and text
// files hold one table; Access databases hold many.
#include <string>

#include "core/result.h"
#include "import/csv_reader.h"

// The extension of path (from its last "." after its last "/"), lowered; empty
// when there is none.
std::string importExtension(const std::string& path);

// ".csv" or ".txt".
bool isTextImportSource(const std::string& path);

// Messages in lang.
Result<TableData> ExtractTableData(const std::string& path, const std::string& table, const std::string& lang = "pt");
