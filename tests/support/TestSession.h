// A fresh database and session for one test: a temporary database with the schema (and the
// demo data when asked), a scripted driver whose transcript the test reads, and the session
// made current for the test's lifetime. The database is a file of the embedded store, or, for
// the store "postgresql", a database of its own in the tests' throwaway cluster, dropped when
// the test ends.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/session/Session.h"
#include "host/table/Database.h"
#include "host/ui/ScriptedDriver.h"

namespace quarvo::test {

class TestSession {
 public:
  explicit TestSession(bool demo = false, const std::string& company = "DEMO");
  // On the store named ("sqlite" or "postgresql"; see magasinsDeTest).
  explicit TestSession(const std::string& magasin, bool demo = false);
  ~TestSession();

  host::Database& db() { return *db_; }
  host::Session& session() { return *session_; }
  host::ScriptedDriver& ui() { return ui_; }
  const std::filesystem::path& dir() const { return dir_; }
  // The address another connection opens the test's database by (a file or a URI).
  const std::string& adresse() const { return adresse_; }
  // The address of another database of the test's store, for the program the test runs: a file
  // `nom` of the test's folder, or an empty database of the cluster dropped when the test ends.
  std::string autreBase(const std::string& nom);
  // Runs SQL directly (test set-up only).
  void sql(const std::string& script) { db_->execScript(script); }
  // Makes the database refuse every row inserted into `table` (another program's rule, as a
  // site may have one), until accepterInsertions(table).
  void refuserInsertions(const std::string& table);
  void accepterInsertions(const std::string& table);
  // One value of the first row matching `where` (SQL text), as the runtime reads it.
  std::string value(const std::string& table, const std::string& column,
                    const std::string& identColumn, const std::string& ident);

 private:
  void ouvrir(const std::string& magasin, bool demo, const std::string& company);

  std::filesystem::path dir_;
  std::string base_;  // the cluster's database made for the test, dropped at the end
  std::string adresse_;
  std::vector<std::string> autres_;  // the cluster's other databases made for the test
  std::unique_ptr<host::Database> db_;
  host::ScriptedDriver ui_;
  std::unique_ptr<host::Session> session_;
  std::unique_ptr<host::Session::Scope> scope_;
};

std::filesystem::path sourceDir();
// The address of the tests' PostgreSQL cluster (its "postgres" database), from the folder
// QUARVO_TEST_PG names, by default build/pg (written by scripts/pg-cluster.sh; the ctest fixture
// "postgres" starts it). Throws when there is none: a test on that store fails rather than
// passes unrun.
std::string clusterDeTest();
// A new empty database of the tests' cluster: its address.
std::string nouvelleBasePg(const std::string& nom);
void supprimerBasePg(const std::string& nom);

}  // namespace quarvo::test
