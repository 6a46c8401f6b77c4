#pragma once
// The command line: "-name value", "-name=value" (one or two dashes); a boolean
// is switched on by "-name" alone and written "-name=false" to switch it off.
#include <string>
#include <vector>

struct Options {
  std::string port = "8080";
  std::string db = "varlo.sqlite";
  bool noBrowser = false;
  bool kiosk = false;
  bool importar = false;
  std::string importMdb;
  std::string importTabela = "todas";
  bool importReplace = true;
};

struct ParsedCommandLine {
  Options options;
  // -1 to go on; otherwise the process ends with this status after printing output.
  int exitStatus = -1;
  std::string output;
};

ParsedCommandLine parseCommandLine(const std::vector<std::string>& args);
std::string usageText();

// PORT and VARLO_KIOSK, applied after the command line.
void applyEnvironment(Options& options, const char* port, const char* kiosk);

// Server mode unless an import was asked for.
bool isImportMode(const Options& options);
