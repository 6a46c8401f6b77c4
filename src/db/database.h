#pragma once
// The one database handle of the process. Every repository reaches the file
// through it; restore and rebuild swap the file underneath it.
//
// Ordinary work leases a pooled connection while holding the swap lock shared;
// a swap holds it exclusively, so it waits for work in flight and requests that
// arrive meanwhile wait for the swap: no request ever meets a closed handle.
//
// A thread holds at most one lease of a handle at a time: a second acquire on
// the same thread (or an acquire from inside a swap) fails at once with a clear
// error instead of deadlocking against a waiting swap.
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <type_traits>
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
  Lease& operator=(const Lease&) = delete;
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

// What a swap hands to the code that replaces the file: its path, a connection
// of its own to the file as it was before the swap, and the safe way to put a
// new file in its place.
class Replacement {
 public:
  const std::string& path() const { return path_; }

  // The connection to the current file (everything checkpointed into the main
  // file before the replacement runs). Private to this swap; no lease needed.
  Connection& connection() { return *conn_; }

  // Closes connection() for good: until the swap reopens the file nothing of
  // this process has it open, so its companion files belong to nobody.
  void closeConnection() { conn_.reset(); }

  // Puts newFile (a complete SQLite file, moved, not copied) in place of the
  // current file. Refused, leaving everything as it was, when newFile does not
  // open as a database. Closes connection() first and removes the -wal/-shm
  // companions of the replaced file. The previous file is kept until the swap
  // has opened and prepared the new one, and comes back if that fails.
  Result<> install(const std::string& newFile);

 private:
  friend class Database;
  Replacement(std::string path, std::unique_ptr<Connection> conn) : path_(std::move(path)), conn_(std::move(conn)) {}
  std::string path_;
  std::unique_ptr<Connection> conn_;
  std::string kept_;  // the previous file once install has run
};

class Database {
 public:
  // Run on every newly opened file (at start and after each swap) before any
  // request reaches it: the schema migration and the first-run seed.
  using Prepare = std::function<Result<>(Connection&)>;

  // Opens the file (creating it), runs prepare on it and keeps the connection.
  static Result<std::shared_ptr<Database>> open(const std::string& absolutePath, Prepare prepare = {});

  const std::string& path() const { return path_; }

  // Borrows a connection; fails when a new one cannot be opened or when this
  // thread already holds one of this handle.
  Result<Lease> acquire();

  // Runs fn(Connection&) -> Result<T> with a leased connection.
  template <class F>
  std::invoke_result_t<F, Connection&> withConnection(F&& fn) {
    auto lease = acquire();
    if (!lease) return std::unexpected(lease.error());
    return fn(**lease);
  }

  // One statement with its parameters on a leased connection.
  Result<> run(const std::string& sql, const Params& params = {});

  // The pages the idle connections keep cached go back to the heap.
  void releaseIdleMemory();

  // Like withConnection, inside one read transaction: every statement of fn
  // sees the same state of the file, whatever other threads write meanwhile.
  template <class F>
  std::invoke_result_t<F, Connection&> readTransaction(F&& fn) {
    return withConnection([&](Connection& conn) -> std::invoke_result_t<F, Connection&> {
      if (auto b = conn.exec("BEGIN"); !b) return std::unexpected(b.error());
      auto r = fn(conn);
      (void)conn.exec("COMMIT");
      return r;
    });
  }

  // Waits for the work in flight, closes every connection and runs replace.
  // Then the file at path() is opened and prepared again. When replace fails,
  // or the file it installed cannot be opened and prepared, the previous file
  // stays (or comes back) in use and the error is returned. Requests wait
  // meanwhile and then see the new file.
  Result<> swap(const std::function<Result<>(Replacement&)>& replace);

  // Closes the pooled connections (end of process).
  void close();

 private:
  friend class Lease;
  Database(std::string path, Prepare prepare) : path_(std::move(path)), prepare_(std::move(prepare)) {}
  Result<std::unique_ptr<Connection>> openPrepared();
  void giveBack(std::unique_ptr<Connection> conn);

  std::string path_;
  Prepare prepare_;
  std::mutex gateMu_;  // taken by every acquire briefly, by a swap throughout
  std::shared_mutex swapMu_;
  std::mutex poolMu_;
  std::vector<std::unique_ptr<Connection>> idle_;
};

// Writes a consistent copy of the database behind conn to target, which must
// not exist yet. Works on a leased connection as well as on the connection a
// swap hands to its replacement (a safety copy before a restore).
Result<> saveCopy(Connection& conn, const std::string& target);

}  // namespace db
