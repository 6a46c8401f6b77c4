#include "xlsx/deflated_part.h"

#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "core/scratch_file.h"

namespace xlsx {
namespace {

constexpr std::size_t kOutChunk = 64 * 1024;
// Texts handed over and not yet deflated: enough to keep both sides busy.
constexpr std::size_t kInFlight = 2;
// A stored block opens with its type (not the last block, no compression,
// padded to the byte), its length and the length's complement.
constexpr std::size_t kStoredHeader = 5;

}  // namespace

struct DeflatedPart::State {
  State() { zip_error_init(&readError); }
  ~State() {
    stop();
    if (zStarted) deflateEnd(&z);
    zip_error_fini(&readError);
  }

  // Lets the deflating thread take what is left and end.
  void stop() {
    {
      std::lock_guard lock(m);
      ending = true;
    }
    work.notify_all();
    if (worker.joinable()) worker.join();
  }

  bool deflateInto(int flush) {
    out.resize(kOutChunk);
    do {
      z.next_out = reinterpret_cast<Bytef*>(out.data());
      z.avail_out = kOutChunk;
      if (deflate(&z, flush) == Z_STREAM_ERROR) {
        error = "falha na compressão da planilha";
        return false;
      }
      const std::size_t produced = kOutChunk - z.avail_out;
      if (produced > 0 && !file.write(std::string_view(out.data(), produced))) return false;
    } while (z.avail_out == 0);
    return true;
  }

  // The deflating thread. After a failure it keeps taking texts, so that the
  // writer never waits for ever, and drops them.
  void run() {
    for (;;) {
      std::string text;
      {
        std::unique_lock lock(m);
        work.wait(lock, [&] { return !pending.empty() || ending; });
        if (pending.empty()) break;
        text = std::move(pending.front());
        pending.pop_front();
      }
      room.notify_one();
      if (error.empty() && file.lastError().empty()) {
        bodyCrc = crc32(bodyCrc, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size()));
        bodySize += text.size();
        z.next_in = reinterpret_cast<Bytef*>(text.data());
        z.avail_in = static_cast<uInt>(text.size());
        deflateInto(Z_NO_FLUSH);
      }
      text.clear();
      std::lock_guard lock(m);
      spare.push_back(std::move(text));
    }
    if (error.empty() && file.lastError().empty()) deflateInto(Z_FINISH);
  }

  z_stream z{};
  bool zStarted = false;
  ScratchFile file;
  std::string head;
  std::string out;
  std::uint64_t bodySize = 0;
  uLong bodyCrc = crc32(0, nullptr, 0);
  std::string error;
  bool finished = false;

  // Between the writer and the deflating thread.
  std::mutex m;
  std::condition_variable work, room;
  std::deque<std::string> pending;
  std::vector<std::string> spare;
  bool ending = false;
  std::thread worker;

  // The archive's side: where it is reading, and why a read failed.
  std::uint64_t readAt = 0;
  zip_error_t readError;
};

namespace {

zip_int64_t readPart(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  auto* s = static_cast<DeflatedPart::State*>(state);
  switch (command) {
    case ZIP_SOURCE_OPEN:
      s->readAt = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      const ssize_t n = ::pread(s->file.fd(), data, length, static_cast<off_t>(s->readAt));
      if (n < 0) {
        zip_error_set(&s->readError, ZIP_ER_READ, errno);
        return -1;
      }
      s->readAt += static_cast<std::uint64_t>(n);
      return n;
    }
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
      return 0;
    case ZIP_SOURCE_STAT: {
      // Sizes, checksum and method as they are: the archive copies the bytes
      // instead of deflating them again.
      auto* st = static_cast<zip_stat_t*>(data);
      zip_stat_init(st);
      st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC;
      st->size = s->head.size() + s->bodySize;
      st->comp_size = s->file.size();
      st->comp_method = ZIP_CM_DEFLATE;
      const uLong headCrc =
          crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(s->head.data()), static_cast<uInt>(s->head.size()));
      st->crc = static_cast<zip_uint32_t>(crc32_combine(headCrc, s->bodyCrc, static_cast<z_off_t>(s->bodySize)));
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&s->readError, data, length);
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
      zip_error_set(&s->readError, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

}  // namespace

DeflatedPart::DeflatedPart(std::unique_ptr<State> state) : s_(std::move(state)) {}
DeflatedPart::DeflatedPart(DeflatedPart&&) noexcept = default;
DeflatedPart& DeflatedPart::operator=(DeflatedPart&&) noexcept = default;
DeflatedPart::~DeflatedPart() = default;

Result<DeflatedPart> DeflatedPart::start(std::string head, int level) {
  if (head.size() > 0xFFFF) return fail(ErrorKind::InvalidInput, "cabeçalho de parte grande demais");
  auto file = ScratchFile::create();
  if (!file) return std::unexpected(file.error());
  auto s = std::make_unique<State>();
  s->file = std::move(*file);
  if (deflateInit2(&s->z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return fail(ErrorKind::Storage, "falha ao iniciar a compressão da planilha");
  s->zStarted = true;
  const auto n = static_cast<unsigned>(head.size());
  const char stored[kStoredHeader] = {0, static_cast<char>(n & 0xFF), static_cast<char>(n >> 8),
                                      static_cast<char>(~n & 0xFF), static_cast<char>((~n >> 8) & 0xFF)};
  s->file.write(std::string_view(stored, kStoredHeader));
  s->file.write(head);
  s->head = std::move(head);
  try {
    s->worker = std::thread([state = s.get()] { state->run(); });
  } catch (const std::system_error& e) {
    return fail(ErrorKind::Unavailable, std::string("falha ao iniciar a compressão da planilha: ") + e.what());
  }
  return DeflatedPart(std::move(s));
}

std::string DeflatedPart::write(std::string text) {
  if (text.empty() || s_->finished) return text;
  std::string next;
  {
    std::unique_lock lock(s_->m);
    s_->room.wait(lock, [&] { return s_->pending.size() < kInFlight; });
    s_->pending.push_back(std::move(text));
    if (!s_->spare.empty()) {
      next = std::move(s_->spare.back());
      s_->spare.pop_back();
    }
  }
  s_->work.notify_one();
  return next;
}

Result<> DeflatedPart::finish() {
  if (!s_->finished) {
    s_->finished = true;
    s_->stop();
    deflateEnd(&s_->z);
    s_->zStarted = false;
    s_->out = std::string();
    s_->spare.clear();
  }
  if (!s_->error.empty()) return fail(ErrorKind::Storage, s_->error);
  if (!s_->file.lastError().empty())
    return fail(ErrorKind::Storage, "falha ao gravar a planilha: " + s_->file.lastError());
  return {};
}

Result<> DeflatedPart::rewriteHead(std::size_t offset, std::string_view text) {
  auto& head = s_->head;
  if (!s_->finished || offset > head.size() || text.size() > head.size() - offset)
    return fail(ErrorKind::InvalidInput, "trecho fora do cabeçalho da parte");
  head.replace(offset, text.size(), text);
  const auto at = static_cast<off_t>(kStoredHeader + offset);
  if (::pwrite(s_->file.fd(), text.data(), text.size(), at) != static_cast<ssize_t>(text.size()))
    return fail(ErrorKind::Storage, std::string("falha ao gravar a planilha: ") + std::strerror(errno));
  return {};
}

bool DeflatedPart::addTo(zip_t* archive, const char* name, std::string& error) {
  zip_source_t* src = s_->finished ? zip_source_function(archive, &readPart, s_.get()) : nullptr;
  if (!src || zip_file_add(archive, name, src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
    error = std::string(name) + ": " + (src ? zip_strerror(archive) : "parte não terminada");
    if (src) zip_source_free(src);
    return false;
  }
  return true;
}

}  // namespace xlsx
