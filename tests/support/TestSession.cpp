/*
 * Gives each test its own database and current Session. ouvrir draws a random number that names
 * both the temporary folder and, for the store "postgresql", a database created in the test
 * cluster through nouvelleBasePg; it then installs the schema, optionally the demo data, and makes
 * the Session and its Scope last. The destructor releases these in reverse order before it drops
 * the cluster databases and removes the folder. The cluster helpers read the cluster's URI from a
 * file in a folder chosen by QUARVO_TEST_PG.
 */
#include "support/TestSession.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "host/table/Bases.h"
#include "host/table/Table.h"

namespace quarvo::test {

using namespace host;

std::filesystem::path sourceDir() {
  return QUARVO_SOURCE_DIR;
}

static std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string clusterDeTest() {
  const char* env = std::getenv("QUARVO_TEST_PG");
  // An unset or empty QUARVO_TEST_PG falls back to the build's folder.
  const std::string dossier = env != nullptr && *env != 0 ? env : QUARVO_TEST_PG_DIR;
  std::string uri = slurp(std::filesystem::path(dossier) / "uri");
  while (!uri.empty() && (uri.back() == '\n' || uri.back() == ' ')) uri.pop_back();
  if (uri.empty()) {
    throw std::runtime_error("no PostgreSQL cluster for the tests in " + dossier +
                             ": run them through ctest, or start one with "
                             "scripts/pg-cluster.sh start " +
                             dossier);
  }
  return uri;
}

std::string nouvelleBasePg(const std::string& nom) {
  const std::string cluster = clusterDeTest();
  ouvrirBase(cluster, false)->execScript("CREATE DATABASE \"" + nom + "\"");
  // Only the database name is swapped: "…:5432/postgres?host=/tmp" with nom "x" becomes
  // "…:5432/x?host=/tmp". This relies on the cluster URI containing "/postgres?".
  auto debut = cluster.find("/postgres?");
  return cluster.substr(0, debut) + "/" + nom +
         cluster.substr(debut + std::string("/postgres").size());
}

void supprimerBasePg(const std::string& nom) {
  ouvrirBase(clusterDeTest(), false)
      ->execScript("DROP DATABASE IF EXISTS \"" + nom + "\" WITH (FORCE)");
}

TestSession::TestSession(bool demo, const std::string& company) {
  // The store of the tests that name none: QUARVO_TEST_STORE, the embedded one by default.
  const char* magasin = std::getenv("QUARVO_TEST_STORE");
  // With no store named, the embedded store "sqlite" is used.
  ouvrir(magasin != nullptr && *magasin != 0 ? magasin : "sqlite", demo, company);
}

TestSession::TestSession(const std::string& magasin, bool demo) {
  ouvrir(magasin, demo, "DEMO");
}

void TestSession::ouvrir(const std::string& magasin, bool demo, const std::string& company) {
  std::random_device rd;
  const std::string numero = std::to_string(rd());
  dir_ = std::filesystem::temp_directory_path() / ("quarvo-test-" + numero);
  std::filesystem::create_directories(dir_);
  if (magasin == "postgresql") {
    base_ = "quarvo_test_" + numero;
    adresse_ = nouvelleBasePg(base_);
    db_ = ouvrirBase(adresse_, false);
  } else {
    adresse_ = (dir_ / "test.db").string();
    db_ = ouvrirBase(adresse_, true);
  }
  installerSchema(*db_, sourceDir() / "db");
  if (demo) db_->execScript(slurp(sourceDir() / "db" / "demo.sql"));
  session_ = std::make_unique<Session>(*db_, ui_, company, "demo");
  session_->setDataDir(sourceDir() / "db");
  // A database of the server has no folder: its outputs go where a file's would.
  if (!base_.empty()) session_->dirigerSorties(dir_);
  scope_ = std::make_unique<Session::Scope>(*session_);
}

TestSession::~TestSession() {
  // The Scope depends on the Session and the Session on the database, so they go first.
  scope_.reset();
  session_.reset();
  db_.reset();
  if (!base_.empty()) {
    try {
      // The test's other databases are dropped before its own. Errors are ignored because a
      // destructor must not throw.
      for (const auto& autre : autres_) supprimerBasePg(autre);
      supprimerBasePg(base_);
    } catch (const std::exception&) {
      // The cluster is thrown away at the end of the run, its databases with it.
    }
  }
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing.
  std::filesystem::remove_all(dir_, ec);
}

std::string TestSession::autreBase(const std::string& nom) {
  // On a file store nothing is created; the program makes the file at this path.
  if (base_.empty()) return (dir_ / nom).string();
  std::string pg = base_ + "_";
  // Characters that are not letters or digits become '_': nom "b.db" under base "quarvo_test_42"
  // gives "quarvo_test_42_b_db".
  for (char c : nom) pg += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  autres_.push_back(pg);
  return nouvelleBasePg(pg);
}

void TestSession::refuserInsertions(const std::string& table) {
  if (base_.empty()) {
    // SQLite triggers take their body inline; PostgreSQL needs a function. CREATE OR REPLACE lets
    // one function refus serve every table refused.
    sql("CREATE TRIGGER \"REFUS_" + table + "\" BEFORE INSERT ON \"" + table +
        "\" BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  } else {
    sql("CREATE OR REPLACE FUNCTION refus() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION "
        "'refused' USING ERRCODE = 'check_violation'; END $$ LANGUAGE plpgsql; CREATE TRIGGER "
        "\"REFUS_" +
        table + "\" BEFORE INSERT ON \"" + table + "\" FOR EACH ROW EXECUTE FUNCTION refus();");
  }
}

void TestSession::accepterInsertions(const std::string& table) {
  // PostgreSQL's DROP TRIGGER names its table, which SQLite's does not accept.
  sql("DROP TRIGGER \"REFUS_" + table + "\"" + (base_.empty() ? "" : " ON \"" + table + "\""));
}

std::string TestSession::value(const std::string& table, const std::string& column,
                               const std::string& identColumn, const std::string& ident) {
  Table t(nullptr, "VOVOVA", table, "TEST");
  if (t.chercher(3, identColumn, '=', Valeur::chaine(ident)) != 0) return "<none>";
  return t.valeur(column).toChaine();
}

}  // namespace quarvo::test
