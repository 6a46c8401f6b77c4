#pragma once
// The actions of the backup page's forms: delete, save the folder, back up,
// restore, optimise, clear locks and rebuild.
#include <string>

#include "maintenance/backup_repository.h"
#include "http/request.h"

struct BackupActionResult {
  std::string Tab;         // the tab to show afterwards; empty when no action ran
  std::string MsgSuccess;  // markup: every inserted value is escaped here
  std::string MsgError;    // plain text
};

// Runs every action field of the POST that equals "1", in the page's order (a
// later one's message and tab win). currentFolder becomes the folder saved by
// an action.
BackupActionResult runBackupActions(BackupRepository& repo, const http::Request& req, const std::string& lang,
                                    std::string& currentFolder, const std::string& defaultFolder);
