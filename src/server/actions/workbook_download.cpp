#include "server/actions/workbook_download.h"

#include "http/download_name.h"

namespace http {

void sendWorkbook(Response& res, std::string bytes, const std::string& downloadName) {
  res.status = 200;
  res.setHeader("Content-Disposition", attachmentDisposition(downloadName));
  res.setHeader("Cache-Control", "no-cache, no-store, must-revalidate");
  res.setContent(std::move(bytes), kWorkbookType);
}

}  // namespace http
