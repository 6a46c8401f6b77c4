#include "db/database.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace db {

namespace {

// The handles whose lock this thread holds (through a lease or a swap).
thread_local std::vector<const Database*> heldHere;

bool holds(const Database* db) { return std::find(heldHere.begin(), heldHere.end(), db) != heldHere.end(); }

void markHeld(const Database* db) { heldHere.push_back(db); }

void unmarkHeld(const Database* db) {
  auto it = std::find(heldHere.begin(), heldHere.end(), db);
  if (it != heldHere.end()) heldHere.erase(it);
}

struct HeldMark {
  explicit HeldMark(const Database* db) : db_(db) { markHeld(db); }
  ~HeldMark() { unmarkHeld(db_); }
  const Database* db_;
};

struct FileId {
  dev_t dev = 0;
  ino_t ino = 0;
  bool operator==(const FileId&) const = default;
};

FileId fileId(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  return {st.st_dev, st.st_ino};
}

// Only called while no connection to path is open: the write-ahead log and the
// shared-memory index of a file that was replaced would otherwise be read as
// belonging to its successor.
void removeCompanions(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove(path + "-wal", ec);
  std::filesystem::remove(path + "-shm", ec);
}

// A file that opens read-only and has a readable schema.
Result<> checkDatabaseFile(const std::string& path) {
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_exec(raw, "SELECT COUNT(*) FROM sqlite_master", nullptr, nullptr, nullptr);
  std::string text = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
  sqlite3_close(raw);
  if (rc != SQLITE_OK) return fail(ErrorKind::InvalidInput, text);
  return {};
}

}  // namespace

Lease::Lease(Database& owner, std::shared_lock<std::shared_mutex> lock, std::unique_ptr<Connection> conn)
    : owner_(&owner), lock_(std::move(lock)), conn_(std::move(conn)) {
  markHeld(owner_);
}

Lease::Lease(Lease&& other) noexcept
    : owner_(other.owner_), lock_(std::move(other.lock_)), conn_(std::move(other.conn_)) {}

Lease::~Lease() {
  // The connection goes back before the shared lock is released, so a swap
  // waiting for the lock finds every connection in the pool.
  if (conn_) {
    owner_->giveBack(std::move(conn_));
    unmarkHeld(owner_);
  }
}

Result<std::shared_ptr<Database>> Database::open(const std::string& absolutePath, Prepare prepare) {
  std::shared_ptr<Database> handle(new Database(absolutePath, std::move(prepare)));
  auto conn = handle->openPrepared();
  if (!conn) return std::unexpected(conn.error());
  handle->idle_.push_back(std::move(*conn));
  return handle;
}

Result<std::unique_ptr<Connection>> Database::openPrepared() {
  auto conn = Connection::open(path_);
  if (!conn) return conn;
  if (prepare_) {
    if (auto p = prepare_(**conn); !p) return std::unexpected(p.error());
  }
  return conn;
}

Result<Lease> Database::acquire() {
  if (holds(this))
    return fail(ErrorKind::Unavailable, "conexão ao banco de dados pedida por quem já tem uma nesta thread");
  std::shared_lock<std::shared_mutex> lock;
  {
    std::lock_guard gate(gateMu_);
    lock = std::shared_lock(swapMu_);
  }
  std::unique_ptr<Connection> conn;
  {
    std::lock_guard pool(poolMu_);
    if (!idle_.empty()) {
      conn = std::move(idle_.back());
      idle_.pop_back();
    }
  }
  if (!conn) {
    auto opened = Connection::open(path_);
    if (!opened) return std::unexpected(opened.error());
    conn = std::move(*opened);
  }
  // A connection must not come back in the middle of a transaction that its
  // last user left open.
  if (!sqlite3_get_autocommit(conn->raw())) (void)conn->exec("ROLLBACK");
  return Lease(*this, std::move(lock), std::move(conn));
}

Result<> Database::run(const std::string& sql, const Params& params) {
  return withConnection([&](Connection& conn) -> Result<> {
    if (auto r = conn.execute(sql, params); !r) return std::unexpected(r.error());
    return {};
  });
}

void Database::releaseIdleMemory() {
  std::lock_guard pool(poolMu_);
  for (auto& conn : idle_) sqlite3_db_release_memory(conn->raw());
}

void Database::giveBack(std::unique_ptr<Connection> conn) {
  if (!sqlite3_get_autocommit(conn->raw())) (void)conn->exec("ROLLBACK");
  std::lock_guard pool(poolMu_);
  idle_.push_back(std::move(conn));
}

Result<> Replacement::install(const std::string& newFile) {
  if (!kept_.empty()) return fail(ErrorKind::Conflict, "o arquivo do banco de dados já foi substituído nesta troca");
  if (auto ok = checkDatabaseFile(newFile); !ok) return wrap("arquivo de substituição inválido", ok.error());
  // Closing the last connection checkpoints the log into the main file; what
  // is left beside it afterwards belongs to nobody.
  conn_.reset();
  removeCompanions(path_);
  // The previous file stays reachable under a second name until the swap
  // has the new one working; the rename then replaces the name atomically.
  std::string kept = path_ + "-anterior";
  std::error_code ec;
  std::filesystem::remove(kept, ec);
  if (::link(path_.c_str(), kept.c_str()) != 0) {
    std::filesystem::copy_file(path_, kept, ec);
    if (ec) return fail(ErrorKind::Storage, "não foi possível guardar o banco de dados atual: " + ec.message());
  }
  if (std::rename(newFile.c_str(), path_.c_str()) != 0) {
    std::filesystem::remove(kept, ec);
    return fail(ErrorKind::Storage, "não foi possível substituir o banco de dados: " + newFile);
  }
  kept_ = kept;
  return {};
}

Result<> Database::swap(const std::function<Result<>(Replacement&)>& replace) {
  if (holds(this)) return fail(ErrorKind::Unavailable, "troca do banco de dados pedida por quem usa uma conexão dele");
  // Holding the gate stops new leases while the swap waits for those in
  // flight; without it a steady stream of readers could keep it waiting forever.
  std::lock_guard gate(gateMu_);
  std::unique_lock lock(swapMu_);
  HeldMark mark(this);
  {
    std::lock_guard pool(poolMu_);
    idle_.clear();
  }

  // Nothing else has the file open now. Bring everything into the main file so
  // that a copy, a link or a rename of it carries every committed entry.
  auto own = Connection::open(path_);
  if (!own) return wrap("falha ao abrir o banco de dados para a troca", own.error());
  if (auto c = (*own)->exec("PRAGMA wal_checkpoint(TRUNCATE)"); !c) {
    own->reset();
    if (auto again = openPrepared()) idle_.push_back(std::move(*again));
    return wrap("falha ao preparar a troca do banco de dados", c.error());
  }
  const FileId before = fileId(path_);
  Replacement replacement(path_, std::move(*own));

  Result<> outcome = replace(replacement);
  replacement.conn_.reset();
  const bool installed = !replacement.kept_.empty();
  // A replacement that renamed a file over the path by itself leaves the
  // companions of the old file behind.
  if (!installed && fileId(path_) != before) removeCompanions(path_);

  auto restorePrevious = [&] {
    if (!installed) return;
    std::rename(replacement.kept_.c_str(), path_.c_str());
    removeCompanions(path_);
  };

  if (!outcome) restorePrevious();
  auto conn = openPrepared();
  if (!conn && outcome && installed) {
    outcome = wrap("o novo banco de dados não pôde ser aberto", conn.error());
    restorePrevious();
    conn = openPrepared();
  } else if (installed) {
    std::error_code ec;
    std::filesystem::remove(replacement.kept_, ec);
  }
  if (conn) {
    std::lock_guard pool(poolMu_);
    idle_.push_back(std::move(*conn));
  }
  if (!outcome) return outcome;
  if (!conn) return std::unexpected(conn.error());
  return {};
}

void Database::close() {
  std::lock_guard gate(gateMu_);
  std::unique_lock lock(swapMu_);
  std::lock_guard pool(poolMu_);
  idle_.clear();
}

Result<> saveCopy(Connection& conn, const std::string& target) {
  std::error_code ec;
  if (std::filesystem::exists(target, ec)) return fail(ErrorKind::Conflict, "o arquivo de destino já existe: " + target);
  auto st = conn.prepare("VACUUM INTO ?");
  if (!st) return std::unexpected(st.error());
  if (auto b = st->bind({target}); !b) return std::unexpected(b.error());
  if (auto r = st->step(); !r) return wrap("falha ao copiar o banco de dados", r.error());
  return {};
}

}  // namespace db
