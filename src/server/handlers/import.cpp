// The import endpoint of the main page's import window: an uploaded Access
// database or CSV file (or the legacy database found in the data folder) goes
// table by table into the ledger's tables.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

#include "core/strings.h"
#include "i18n/dictionary.h"
#include "import/import_runner.h"
#include "import/table_import.h"
#include "import/legacy_files.h"
#include "import/table_source.h"
#include "server/handlers/handlers.h"
#include "http/helpers.h"
#include "server/server.h"

namespace fs = std::filesystem;

namespace {

// The match in acceptedExtension is exact, leading dot and letter case included, so an extension
// must arrive in this form to be accepted.
const char* const kUploadExtensions[] = {".mdb", ".accdb", ".csv", ".txt"};

// The page's script asks for JSON; a plain form post gets redirected.
bool scriptRequest(const http::Request& req) {
  // The Accept header has no say here and the ajax mark is looked for in the query alone, not in
  // the form fields.
  return http::wantsJson(req, {.accept = http::ScriptMarks::Accept::Ignored, .ajaxField = {http::Part::Query}});
}

// A query value with spaces written as "+".
std::string queryText(const std::string& text) {
  // The text is percent-encoded first and only then are the spaces rewritten: "a b" becomes
  // "a%20b" and leaves as "a+b".
  std::string encoded = str::urlEncode(text), out;
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    if (encoded.compare(i, 3, "%20") == 0) {
      out += '+';
      // Together with the loop's own step this passes the three characters of "%20".
      i += 2;
    } else {
      out += encoded[i];
    }
  }
  return out;
}

void sendImportJson(http::Response& res, const nlohmann::ordered_json& body, int status) {
  http::sendJson(res, body, status, http::kJsonUtf8);
}

// A script gets status 400 whatever the cause, a missing administrator right included. A plain
// form post lands on the main page with the import window open, where handleIndex reads
// import_error back out of the query.
void respondImportError(RequestContext& ctx, const std::string& message) {
  if (scriptRequest(ctx.req)) return sendImportJson(ctx.res, {{"success", false}, {"error", message}}, 400);
  http::redirect(ctx.res, "/?modal_import=1&import_error=" + queryText(message));
}

// The two counts reach only a script; the redirect carries the message alone, so whatever a plain
// form user must know has to be in its text.
void respondImportSuccess(RequestContext& ctx, const std::string& message, std::int64_t read, std::int64_t written) {
  if (scriptRequest(ctx.req))
    return sendImportJson(
        ctx.res, {{"success", true}, {"message", message}, {"read_count", read}, {"inserted_count", written}}, 200);
  http::redirect(ctx.res, "/?modal_import=1&import_success=" + queryText(message));
}

// The first file posted under the field "file" wins and later ones are ignored. The pointer leads
// into req.files, so it is valid only as long as the request; nullptr means that no such file
// came.
const http::UploadedFile* uploadedFile(const http::Request& req) {
  for (const auto& f : req.files)
    if (f.field == "file") return &f;
  return nullptr;
}

bool acceptedExtension(const std::string& ext) {
  for (const char* accepted : kUploadExtensions)
    if (ext == accepted) return true;
  return false;
}

// A copy of the upload under backups/temp_import that lives as long as the
// request: removed when the object goes, whatever the outcome.
class TemporaryImportFile {
 public:
  TemporaryImportFile() = default;
  // Two objects holding one path would both delete it, and the first to go would take the file
  // from the other, so copying is forbidden.
  TemporaryImportFile(const TemporaryImportFile&) = delete;
  TemporaryImportFile& operator=(const TemporaryImportFile&) = delete;
  ~TemporaryImportFile() { remove(); }

  // Creates an empty file named after the current time (and the extension);
  // a name already taken by a concurrent import moves on to the next number.
  Result<> create(const std::string& extension, const std::string& lang) {
    // Failures of the two folder calls are not reported here: a folder that could not be made
    // shows up as an error of the open below.
    std::error_code ec;
    const fs::path folder = fs::path("backups") / "temp_import";
    fs::create_directories(folder, ec);
    fs::permissions(folder, static_cast<fs::perms>(0775), ec);
    auto stamp = std::chrono::duration_cast<std::chrono::nanoseconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count();
    // Each retry raises the stamp by one nanosecond, so at most 100 neighbouring names are tried
    // before giving up.
    for (int attempt = 0; attempt < 100; ++attempt, ++stamp) {
      fs::path candidate = folder / ("import_" + std::to_string(stamp) + extension);
      // O_EXCL makes the check for a free name and its creation one step. With a separate
      // existence test, two imports could settle on the same name.
      int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      if (fd >= 0) {
        ::close(fd);
        // Set only once the file exists, so remove() can never delete a file that this object did
        // not create.
        path_ = candidate;
        return {};
      }
      // Only a taken name is worth another number; a full disk or a denied folder would fail the
      // same way again.
      if (errno != EEXIST) return fail(ErrorKind::Storage, "open " + candidate.string() + ": " + std::strerror(errno));
    }
    return fail(ErrorKind::Storage, i18n::T(lang, "imp_temp_no_free_name", {{"folder", folder.string()}}));
  }

  // Needs a successful create() first, since it writes to path_. A failed copy is deleted at once,
  // so no partial file stays behind.
  Result<> copyFrom(const fs::path& upload) {
    std::error_code ec;
    // Overwriting must be allowed because create() has already left an empty file under this name.
    fs::copy_file(upload, path_, fs::copy_options::overwrite_existing, ec);
    if (!ec) return {};
    remove();
    return fail(ErrorKind::Storage, ec.message());
  }

  const fs::path& path() const { return path_; }

 private:
  void remove() {
    // An empty path means there is nothing to delete. As the path is cleared below, the destructor
    // does nothing after copyFrom has already cleaned up.
    if (path_.empty()) return;
    std::error_code ec;
    fs::remove(path_, ec);
    path_.clear();
  }
  fs::path path_;
};

std::string pageLang(const RequestContext& ctx) { return i18n::NormalizeLang(ctx.user.Lang); }

}  // namespace

void handleConfirmacaoImportacao(RequestContext& ctx) {
  const std::string lang = pageLang(ctx);
  if (!ctx.user.isAdmin()) return http::sendJson(ctx.res, {{"error", i18n::T(lang, "imp_admin_only")}}, 403);
  std::string tableName = str::trim(http::queryValue(ctx.req, "table_name"));
  if (tableName.empty()) tableName = "fluxo";
  // The tables an import of this kind of file would empty, and what each holds now.
  const std::string ext = importExtension("x" + http::queryValue(ctx.req, "ext"));
  std::vector<std::string> parts;
  // importTablesFor works from a source name, so one is made up here: ".mdb" gives "arquivo.mdb",
  // and without an extension the file counts as "arquivo.csv".
  for (const auto& table : importTablesFor(tableName, "arquivo" + (ext.empty() ? std::string(".csv") : ext))) {
    auto count = countImportableRows(*ctx.server.Database, table);
    if (!count) continue;  // a table no import may write: the import itself refuses it
    parts.push_back(i18n::T(lang, *count == 1 ? "imp_confirm_part_one" : "imp_confirm_part",
                            {{"count", std::to_string(*count)}, {"table", table}}));
  }
  std::string joined;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // Commas separate the parts, except that the join word goes before the last: with three parts
    // A, B, C the step i = 2 meets i + 1 == 3 and yields "A, B <join> C". Two parts get the join
    // word alone.
    if (i) joined += i + 1 == parts.size() ? " " + i18n::T(lang, "imp_confirm_join") + " " : ", ";
    joined += parts[i];
  }
  http::sendJson(ctx.res, {{"confirm", i18n::T(lang, "imp_confirm_replace", {{"parts", joined}})}});
}

void handleImportarFluxo(RequestContext& ctx) {
  const auto& req = ctx.req;
  const std::string lang = pageLang(ctx);
  auto say = [&](const char* key, std::map<std::string, std::string> params = {}) {
    return i18n::T(lang, key, params);
  };
  if (!ctx.user.isAdmin()) return respondImportError(ctx, say("imp_admin_only"));
  if (req.method != "POST") return respondImportError(ctx, say("imp_method_not_allowed"));

  // A refused body is answered with its own reason before any form field is looked at.
  if (!req.bodyRefusal.empty()) return respondImportError(ctx, say("imp_form_invalid", {{"detail", req.bodyRefusal}}));
  if (!str::lower(req.header("Content-Type")).starts_with("multipart/form-data"))
    return respondImportError(ctx, say("imp_form_invalid", {{"detail", say("imp_form_not_multipart")}}));

  const bool useExisting = http::formValue(req, "use_existing") == "1";
  const std::string replaceValue = http::formValue(req, "replace_all");
  // Browsers send "on" for a ticked checkbox that has no value of its own.
  const bool replace = replaceValue == "1" || replaceValue == "on";
  std::string tableName = str::trim(http::formValue(req, "table_name"));
  if (tableName.empty()) tableName = "fluxo";

  std::string source;
  // Declared outside the branch below because importTables reads the copy later; inside it, the
  // file would be deleted before the import starts. With the legacy file it stays empty and
  // deletes nothing.
  TemporaryImportFile temporary;
  if (useExisting) {
    auto legacy = findLegacyImportFile(".");
    if (!legacy) return respondImportError(ctx, say("imp_legacy_missing"));
    source = legacy->string();
  } else {
    const auto* upload = uploadedFile(req);
    if (!upload) return respondImportError(ctx, say("imp_no_file"));
    const std::string ext = importExtension(upload->filename);
    if (!acceptedExtension(ext)) return respondImportError(ctx, say("imp_bad_extension", {{"ext", ext}}));
    if (auto created = temporary.create(ext, lang); !created)
      return respondImportError(ctx, say("imp_temp_create_failed", {{"error", created.error().message}}));
    if (auto copied = temporary.copyFrom(upload->path); !copied)
      return respondImportError(ctx, say("imp_temp_save_failed", {{"error", copied.error().message}}));
    source = temporary.path().string();
  }

  // Replacing empties whole tables: the database is copied aside just before
  // the first table is emptied, and without that copy nothing is replaced.
  std::string safetyBackup;
  // Filled by the lambda below when the backup fails, so that the message can be answered by
  // itself after importTables returns.
  std::optional<std::string> backupFailure;
  // The lambda and the backup name refer to locals of this function, so this importer must not
  // outlive the call.
  const TableImporter safetyFirst = safetyBackupFirst(
      importInto(*ctx.server.Database, lang),
      [&]() -> Result<std::string> {
        auto safety = ctx.server.BackupRepo.CreateSafetyBackup("", "antes_importacao");
        if (safety) return safety->Nome;
        backupFailure = say("imp_safety_backup_failed", {{"error", safety.error().message}});
        return fail(safety.error().kind, *backupFailure);
      },
      &safetyBackup);

  auto summary = importTables(source, importTablesFor(tableName, source), replace, safetyFirst, lang);
  // Comes before the summary check, so a failed backup is answered with its own message however
  // importTables reports the stop.
  if (backupFailure) return respondImportError(ctx, *backupFailure);
  // The backup's name is added to failures too: an import can stop after tables were emptied, and
  // the user then needs to know which copy to restore.
  std::string backupNote = safetyBackup.empty() ? "" : " " + say("imp_safety_backup_named", {{"name", safetyBackup}});
  if (!summary) return respondImportError(ctx, summary.error().message + backupNote);
  respondImportSuccess(ctx, importSummaryMessage(*summary, replace, lang) + backupNote, summary->read,
                       summary->written);
}
