#pragma once
// Which folder holds the database, the spreadsheet templates and the backups.
#include <functional>
#include <string>

struct DataFolderInputs {
  std::string exeDir;       // folder of the running executable; "" when unknown
  std::string workingDir;   // "" when unknown
  std::function<std::string(const char*)> env;  // value of an environment variable, "" when unset
  std::string home;         // "" when unknown
};

// An executable folder that is a CMake build tree (it holds CMakeCache.txt) is a
// development build: such a build keeps its data in the working directory.
bool isDevelopmentBuildFolder(const std::string& folder);

// Resolves the data folder; for Snap and Flatpak it also prepares the folder
// (creating it and copying the packaged database when the user has none).
std::string resolveDataFolder(const DataFolderInputs& in);

// Folders and files the data folder needs before the database opens.
void prepareDataFolder(const std::string& folder);

// The database path: an absolute option is used as is, anything else is joined onto the data folder.
std::string databasePath(const std::string& dataFolder, const std::string& dbOption);
