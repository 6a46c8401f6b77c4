#pragma once
// A file written into a temporary file first, sent as a download streamed
// from it.
#include <string>

#include "core/scratch_file.h"
#include "http/response.h"

namespace http {

// Status 200, the content type, an attachment under downloadName and no
// caching; the body is read from the file as the client takes it. Status 500
// when the file cannot be read back.
void sendFileDownload(Response& res, const ScratchFile& file, const std::string& contentType,
                      const std::string& downloadName);

}  // namespace http
