/*
 * Delegates to sendFileDownload with the content type fixed to that of a workbook.
 */
#include "server/actions/workbook_download.h"

#include "server/actions/file_download.h"

namespace http {

void sendWorkbook(Response& res, const ScratchFile& file, const std::string& downloadName) {
  sendFileDownload(res, file, kWorkbookType, downloadName);
}

}  // namespace http
