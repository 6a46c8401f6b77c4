#pragma once
// A workbook sent as a download.
#include <string>

#include "http/response.h"

namespace http {

inline constexpr const char* kWorkbookType = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

// Status 200, the workbook's content type, an attachment under downloadName
// and no caching.
void sendWorkbook(Response& res, std::string bytes, const std::string& downloadName);

}  // namespace http
