#include "host/table/Bases.h"

#include "host/table/SqliteDatabase.h"

namespace quarvo::host {

std::unique_ptr<Database> ouvrirBase(const std::filesystem::path& adresse, bool creer) {
  auto db = std::make_unique<SqliteDatabase>(adresse, creer);
  db->tableNames();  // a file that is not a database at all fails here, not at first use
  return db;
}

}  // namespace quarvo::host
