#pragma once
// The folder browser of the backup page: folders of the server's disk as
// JSON, and new folders made in them.
#include <string>

#include "server/handlers/request_context.h"

// Answers the request when its query names a folder-browser action
// (ajax_action "listar_diretorios", or "criar_diretorio" by POST) and
// returns true; returns false and leaves the answer alone otherwise.
bool handleDirectoryPickerAjax(RequestContext& ctx, const std::string& currentFolder, const std::string& defaultFolder,
                               const std::string& lang);
