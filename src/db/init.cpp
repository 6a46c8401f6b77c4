#include "db/init.h"

#include <filesystem>

#include "db/schema.h"
#include "db/seed.h"

namespace db {

Result<> prepareDatabase(Database& handle) {
  auto lease = handle.acquire();
  if (!lease) return wrap("falha ao executar schema migration", lease.error());
  if (auto m = migrateSchema(**lease); !m) return wrap("falha ao executar schema migration", m.error());
  seedInitialData(**lease);
  return {};
}

Result<std::shared_ptr<Database>> InitDB(const std::string& path) {
  std::string file = path.empty() ? "varlo.sqlite" : path;
  std::error_code ec;
  auto absolute = std::filesystem::absolute(file, ec);
  if (!ec) file = absolute.string();

  // Opening only allocates the handle; the first statement (the connection
  // settings) is what reads the file, as a ping would.
  sqlite3* probe = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &probe, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    Error e{probe ? sqlite3_errmsg(probe) : sqlite3_errstr(rc)};
    sqlite3_close(probe);
    return wrap("falha ao abrir banco de dados SQLite", e);
  }
  sqlite3_close(probe);

  auto handle = Database::open(file);
  if (!handle) return wrap("falha ao conectar ao banco de dados SQLite", handle.error());
  publish(*handle);
  if (auto p = prepareDatabase(**handle); !p) return std::unexpected(p.error());
  return *handle;
}

}  // namespace db
