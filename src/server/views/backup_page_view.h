#pragma once
// The view model of the backup, restore and repair page.
#include <string>
#include <vector>

#include "models/backup_file.h"
#include "models/diagnostics.h"
#include "server/pages/templates.h"

struct BackupPage {
  std::string Lang;
  bool IsModal = false;
  std::string ActiveTab;  // backup, restore or repair
  std::string PastaDestino;
  std::string DefaultFolder;
  bool PastaExiste = false;
  bool PastaGravavel = false;
  DiagnosticsData Diag;
  std::vector<BackupFile> Backups;
  std::string MsgSuccess;  // trusted markup
  std::string MsgError;    // text
};

View buildBackupPageView(const BackupPage& p);
