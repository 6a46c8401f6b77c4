#pragma once
// The CSV dialect of imported files: a chosen separator, fields optionally in
// double quotes (a doubled quote stands for one), lenient about stray quotes,
// empty lines skipped, "\n" or "\r\n" line ends, and every record as wide as the
// first. Files are read as bytes: no character-set conversion, no byte-order
// mark removal.
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

using CsvRecord = std::vector<std::string>;

struct CsvOptions {
  char separator = ',';
  // Drops white space at the start of every field (never the separator itself,
  // so empty fields of a tab-separated file keep their place).
  bool trimLeadingSpace = false;
  // The language of a refusal's text.
  std::string lang = "pt";
  // Every record as wide as the first; off, records keep their own width.
  bool sameWidth = true;
};

// Every record of text. A failure names the line where the faulty record
// starts; nothing is returned then.
Result<std::vector<CsvRecord>> parseCsv(std::string_view text, const CsvOptions& options);

// The separator a file's first line suggests: ";" when it has fewer commas than
// semicolons, else the tab when it has fewer commas than tabs, else ",".
char chooseCsvSeparator(std::string_view text);

// A table held in memory: the first record and every further one.
struct TableData {
  std::vector<std::string> header;
  std::vector<CsvRecord> rows;
};

// Reads a CSV file whose separator is chosen from its first line and whose
// fields lose their leading white space.
Result<TableData> readCSVFile(const std::string& path, const std::string& lang = "pt");
