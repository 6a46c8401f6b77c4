#pragma once
// A workbook sent as a download.
#include <string>

#include "core/scratch_file.h"
#include "http/response.h"

namespace http {

inline constexpr const char* kWorkbookType = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

// Status 200, the workbook's content type, an attachment under downloadName
// and no caching; the body is streamed from the file.
void sendWorkbook(Response& res, const ScratchFile& file, const std::string& downloadName);

}  // namespace http
