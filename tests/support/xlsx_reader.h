#pragma once
// Reads workbooks with programs independent of ours: openpyxl (Debian's
// python3-openpyxl) for what a file holds, LibreOffice headless for what a
// spreadsheet program shows once it has calculated the formulas.
#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/files.h"

namespace testing_support {

inline std::string shellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

inline std::string runCommand(const std::string& command, int* status) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) {
    *status = -1;
    return out;
  }
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  *status = ::pclose(p);
  return out;
}

// The JSON of tests/support/read_xlsx.py; a "error" key when the reader failed.
inline nlohmann::json readWithOpenpyxl(const std::filesystem::path& file) {
  int status = 0;
  std::string out = runCommand("/usr/bin/python3 " + shellQuote(VARLO_SOURCE_DIR "/tests/support/read_xlsx.py") +
                                   " " + shellQuote(file.string()) + " 2>&1",
                               &status);
  if (status != 0) return nlohmann::json{{"error", out}};
  return nlohmann::json::parse(out, nullptr, false);
}

// The same for several workbooks read by one run of the reader: one object
// per file, in order; a single object with an "error" key when it failed.
inline nlohmann::json readManyWithOpenpyxl(const std::vector<std::filesystem::path>& files) {
  std::string command = "/usr/bin/python3 " + shellQuote(VARLO_SOURCE_DIR "/tests/support/read_xlsx.py");
  for (const auto& f : files) command += " " + shellQuote(f.string());
  int status = 0;
  std::string out = runCommand(command + " 2>&1", &status);
  if (status != 0) return nlohmann::json{{"error", out}};
  auto json = nlohmann::json::parse(out, nullptr, false);
  return files.size() == 1 ? nlohmann::json::array({json}) : json;
}

inline bool haveLibreOffice() { return ::system("command -v soffice >/dev/null 2>&1") == 0; }
// Tests that need LibreOffice fail without it rather than pass unseen: scripts/setup installs it.
inline constexpr const char* kNoLibreOffice = "soffice is missing: scripts/setup installs libreoffice-calc-nogui";

// The first sheet as LibreOffice shows it after loading the file, as CSV of raw
// (unformatted) values; empty when the conversion failed.
inline std::string libreOfficeCsv(const std::filesystem::path& file) {
  auto dir = makeTempFolder("soffice");
  std::string command = "cd " + shellQuote(dir.string()) +
                        " && soffice --headless --norestore -env:UserInstallation=file://" + dir.string() +
                        "/profile --convert-to " +
                        shellQuote("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false") +
                        " --outdir " + shellQuote(dir.string()) + " " + shellQuote(file.string()) + " 2>&1";
  int status = 0;
  runCommand(command, &status);
  std::string csv = readFile(dir / (file.stem().string() + ".csv"));
  std::filesystem::remove_all(dir);
  return csv;
}

// Several workbooks converted by one start of LibreOffice: the CSV of the
// first sheet of each, in order (empty where a conversion failed).
inline std::vector<std::string> libreOfficeCsvs(const std::vector<std::filesystem::path>& files) {
  auto dir = makeTempFolder("soffice");
  std::string command = "cd " + shellQuote(dir.string()) +
                        " && soffice --headless --norestore -env:UserInstallation=file://" + dir.string() +
                        "/profile --convert-to " +
                        shellQuote("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false") +
                        " --outdir " + shellQuote(dir.string());
  for (const auto& f : files) command += " " + shellQuote(f.string());
  int status = 0;
  runCommand(command + " 2>&1", &status);
  std::vector<std::string> out;
  for (const auto& f : files) out.push_back(readFile(dir / (f.stem().string() + ".csv")));
  std::filesystem::remove_all(dir);
  return out;
}

}  // namespace testing_support
