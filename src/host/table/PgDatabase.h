// A database of a PostgreSQL server: every base's tables in one database (its current schema),
// so one transaction covers pieces, budget lines and links, as on the embedded store.
//
// Chosen by a libpq connection URI (postgresql://...). Transactions nest as savepoints; a read
// of one moment is a READ ONLY REPEATABLE READ transaction; a statement waits for another
// connection's lock up to the delay set (lock_timeout), then fails as BaseIndisponible. Column
// kinds, the row key and the derivations are written as PgSchema.h says. The database owns its
// connection and its stores; cursors borrow them; it belongs to one thread.
#pragma once

#include <map>
#include <memory>

#include "host/table/Database.h"

namespace quarvo::host {

class PgConnexion;
class PgStore;

class PgDatabase : public Database {
 public:
  // Connects to `adresse`. Throws BaseIndisponible when it cannot.
  explicit PgDatabase(const std::string& adresse);
  ~PgDatabase() override;
  PgDatabase(const PgDatabase&) = delete;
  PgDatabase& operator=(const PgDatabase&) = delete;

  TableStore* store(const std::string& table) override;
  std::vector<std::string> tableNames() override;
  // CREATE TABLE statements are written with the store's types and row key (PgSchema.h).
  void execScript(const std::string& sql) override;
  void deriver(const std::vector<Derivation>& derivations) override;
  const std::filesystem::path& path() const override { return adresse_; }
  void begin() override;
  void commit() override;
  void rollback() override;
  int depth() const override { return depth_; }
  void commencerLecture() override;
  void finirLecture() override;
  std::unique_ptr<CurseurJoint> joindre(const Jointure& jointure) override;
  Marque marque() override;
  void delaiAttente(std::chrono::milliseconds delai) override;
  std::chrono::milliseconds delaiAttente() const override { return attente_; }
  bool ecrivainsSimultanes() const override { return true; }
  // A session lock of the server (an advisory lock on a number drawn from the name).
  bool prendreVerrou(const std::string& nom, std::chrono::milliseconds attente) override;
  void rendreVerrou(const std::string& nom) override;
  // `?` marks a parameter, as on every store.
  std::vector<std::vector<std::string>> interroger(
      const std::string& sql, const std::vector<Valeur>& parametres = {}) override;

 private:
  TableSchema decrire(const std::string& table);
  void redecrire();

  std::filesystem::path adresse_;
  std::unique_ptr<PgConnexion> conn_;
  int depth_ = 0;
  std::chrono::milliseconds attente_{30000};
  std::map<std::string, int> verrous_;  // the named locks held: how many times each was taken
  std::vector<bool> lectures_;          // per read begun, whether it opened the transaction
  int64_t ecrites_ = 0;
  std::map<std::string, std::unique_ptr<PgStore>> stores_;
};

}  // namespace quarvo::host
