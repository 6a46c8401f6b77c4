#include "db/database.h"

namespace db {

Lease::Lease(Database& owner, std::shared_lock<std::shared_mutex> lock, std::unique_ptr<Connection> conn)
    : owner_(&owner), lock_(std::move(lock)), conn_(std::move(conn)) {}

Lease::Lease(Lease&& other) noexcept
    : owner_(other.owner_), lock_(std::move(other.lock_)), conn_(std::move(other.conn_)) {}

Lease::~Lease() {
  // The connection goes back before the shared lock is released, so a swap
  // waiting for the lock finds every connection in the pool.
  if (conn_) owner_->giveBack(std::move(conn_));
}

Result<std::shared_ptr<Database>> Database::open(const std::string& absolutePath) {
  std::shared_ptr<Database> handle(new Database(absolutePath));
  auto conn = Connection::open(absolutePath);
  if (!conn) return std::unexpected(conn.error());
  handle->idle_.push_back(std::move(*conn));
  return handle;
}

Result<Lease> Database::acquire() {
  std::shared_lock lock(swapMu_);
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

void Database::giveBack(std::unique_ptr<Connection> conn) {
  if (!sqlite3_get_autocommit(conn->raw())) (void)conn->exec("ROLLBACK");
  std::lock_guard pool(poolMu_);
  idle_.push_back(std::move(conn));
}

Result<> Database::swap(const std::function<Result<>(const std::string& path)>& replace) {
  std::unique_lock lock(swapMu_);
  {
    std::lock_guard pool(poolMu_);
    idle_.clear();
  }
  auto replaced = replace(path_);
  // Whatever replace did, reopen so that the process keeps a working handle.
  auto conn = Connection::open(path_);
  if (conn) {
    std::lock_guard pool(poolMu_);
    idle_.push_back(std::move(*conn));
  }
  if (!replaced) return replaced;
  if (!conn) return std::unexpected(conn.error());
  return {};
}

void Database::close() {
  std::unique_lock lock(swapMu_);
  std::lock_guard pool(poolMu_);
  idle_.clear();
}

namespace {
std::mutex publishMu;
std::shared_ptr<Database> published;
}  // namespace

std::shared_ptr<Database> shared() {
  std::lock_guard lock(publishMu);
  return published;
}

void publish(std::shared_ptr<Database> handle) {
  std::lock_guard lock(publishMu);
  published = std::move(handle);
}

}  // namespace db
