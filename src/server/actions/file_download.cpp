/*
 * Opens a finished scratch file as a byte source and makes the response stream it as one piece
 * covering the whole file.
 */
#include "server/actions/file_download.h"

#include "http/download_name.h"
#include "http/helpers.h"

namespace http {

void sendFileDownload(Response& res, const ScratchFile& file, const std::string& contentType,
                      const std::string& downloadName) {
  // Opened before the download headers are set, so a failure goes out as a plain error.
  auto source = ByteSource::file(file.procPath());
  if (!source) {
    sendRaw(res, 500, "falha ao ler o arquivo gerado", "text/plain; charset=utf-8");
    return;
  }
  // Taken now because source is moved into the body below.
  const std::uint64_t size = source->size();
  res.status = 200;
  res.body.clear();
  res.setHeader("Content-Type", contentType);
  res.setHeader("Content-Disposition", attachmentDisposition(downloadName));
  res.setHeader("Cache-Control", "no-cache, no-store, must-revalidate");
  res.stream = StreamedBody{std::move(source), {BodyPiece{"", 0, size}}};
}

}  // namespace http
