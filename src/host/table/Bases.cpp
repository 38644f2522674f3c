#include "host/table/Bases.h"

#include "host/table/PgConnexion.h"
#include "host/table/PgDatabase.h"
#include "host/table/SqliteDatabase.h"

namespace quarvo::host {

bool baseFichier(const std::filesystem::path& adresse) {
  return !adressePostgres(adresse.string());
}

std::unique_ptr<Database> ouvrirBase(const std::filesystem::path& adresse, bool creer) {
  // A server's database exists before the program is given its address: nothing to create.
  if (adressePostgres(adresse.string())) return std::make_unique<PgDatabase>(adresse.string());
  auto db = std::make_unique<SqliteDatabase>(adresse, creer);
  db->tableNames();  // a file that is not a database at all fails here, not at first use
  return db;
}

}  // namespace quarvo::host
