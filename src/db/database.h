#pragma once
// The one database handle of the process. Every repository reaches the file
// through it; restore and rebuild swap the file underneath it.
//
// Ordinary work leases a pooled connection while holding the swap lock shared;
// a swap holds it exclusively, so it waits for work in flight and requests that
// arrive meanwhile wait for the swap: no request ever meets a closed handle.
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "core/result.h"
#include "db/sqlite.h"

namespace db {

class Database;

// A connection borrowed from the pool for the length of one operation.
class Lease {
 public:
  Lease(Lease&&) noexcept;
  Lease(const Lease&) = delete;
  ~Lease();
  Connection& operator*() const { return *conn_; }
  Connection* operator->() const { return conn_.get(); }

 private:
  friend class Database;
  Lease(Database& owner, std::shared_lock<std::shared_mutex> lock, std::unique_ptr<Connection> conn);
  Database* owner_;
  std::shared_lock<std::shared_mutex> lock_;
  std::unique_ptr<Connection> conn_;
};

class Database {
 public:
  // Opens the file (creating it) and checks that it can be read.
  static Result<std::shared_ptr<Database>> open(const std::string& absolutePath);

  const std::string& path() const { return path_; }

  // Borrows a connection; fails only when a new one cannot be opened.
  Result<Lease> acquire();

  // Closes every connection, runs replace (which may rewrite the file at path()),
  // then verifies the file opens again. Requests wait meanwhile.
  Result<> swap(const std::function<Result<>(const std::string& path)>& replace);

  // Closes the pooled connections (end of process).
  void close();

 private:
  friend class Lease;
  explicit Database(std::string path) : path_(std::move(path)) {}
  void giveBack(std::unique_ptr<Connection> conn);

  std::string path_;
  std::shared_mutex swapMu_;
  std::mutex poolMu_;
  std::vector<std::unique_ptr<Connection>> idle_;
};

// The handle published by InitDB; every repository is built over it.
std::shared_ptr<Database> shared();
void publish(std::shared_ptr<Database> handle);

}  // namespace db
