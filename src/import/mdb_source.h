#pragma once
// Tables of Access databases (.mdb, .accdb), read through mdb-export of
// mdbtools with dates as year-month-day.
#include <string>
#include <vector>

#include "core/result.h"
#include "import/csv_reader.h"

// Where mdb-export is looked for: the program search path, then fixed places.
struct MdbExportLookup {
  std::string searchPath;
  std::vector<std::string> fallbacks{"/usr/bin/mdb-export", "/usr/local/bin/mdb-export"};

  // The process's own search path (PATH).
  static MdbExportLookup fromEnvironment();
};

// The four-line message shown when mdb-export cannot be found, in lang.
std::string mdbExportMissing(const std::string& lang);

// The arguments mdb-export receives for one table. The file and the table come
// after an end-of-options marker, so neither can be taken for an option.
std::vector<std::string> mdbExportArguments(const std::string& path, const std::string& table);

// Messages in lang.
Result<TableData> extractMDBLinux(const std::string& path, const std::string& table,
                                  const MdbExportLookup& lookup = MdbExportLookup::fromEnvironment(),
                                  const std::string& lang = "pt");
