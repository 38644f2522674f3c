// Timed import of generated purchase-order files: load, control and generation end to end on
// the demo database, against the store's own bulk load of the same file into a bare table.
//
//   import_bench [LINES...]        (default: 10000 100000)
//
// Prints, per size and store, the seconds of each step, the total, the median time of three
// runs of the store's own load and the ratio of the two. The embedded store (SQLite) is always
// measured, against "sqlite3 .import"; the server store (PostgreSQL) too when QUARVO_BENCH_PG
// names a cluster (the address of its "postgres" database, which may create databases, as
// scripts/pg-cluster.sh writes it to DIR/uri), against psql's "\copy" (COPY ... FROM STDIN),
// with the ratio of its total to the embedded store's. Needs the sqlite3 and psql command line
// tools; the bench's databases are dropped when it ends.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host/automate/Automate.h"
#include "host/session/Session.h"
#include "host/table/Bases.h"
#include "host/table/Schema.h"
#include "host/ui/ScriptedDriver.h"

namespace {

using namespace quarvo;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string lire(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Orders of five lines each, on the demo's suppliers, articles and budget BU26-0001.
void genererFichier(const fs::path& path, long lines) {
  std::ofstream out(path, std::ios::binary);
  out << "NUMERO_DOC\tDATE_CREATION\tFOURNISSEUR\tAFFAIRE\tBUDGET\tARTICLE\tDESIG\tQTE\tPUHT\t"
         "TAUX_REMISE\tTAUX_TVA\tREFERENCE\tORIGINE\tDEMANDEUR\tSOLDE\n";
  const char* articles[] = {"CABLE-3G2.5", "TABLEAU-ELEC", "CABLE-3G2.5", "TABLEAU-ELEC", ""};
  for (long i = 0; i < lines; ++i) {
    long piece = i / 5;
    const char* article = articles[i % 5];
    out << "CB" << std::setw(8) << std::setfill('0') << piece << "\t" << 1 + piece % 28
        << "/12/2026\tELECDIS\tAFF001\tBU26-0001\t" << article << "\t"
        << (*article ? "" : "Commentaire") << "\t" << (*article ? 1 + i % 7 : 0) << "\t"
        << (*article ? "12,50" : "0") << "\t0\t20\tCommande " << piece << "\t\tTECH01\t0\n";
  }
}

double secondes(Clock::time_point from) {
  return std::chrono::duration<double>(Clock::now() - from).count();
}

int flagOf(host::Field& f) {
  return static_cast<int>(f.entier());
}

// A command's text quoted for the shell.
std::string cite(const std::string& texte) {
  std::string out = "'";
  for (char c : texte) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The median of three timed runs of `essai` (which returns false when it could not run), or
// -1 when one of them failed.
template <typename Essai>
double mediane(Essai essai) {
  std::vector<double> temps;
  for (int n = 0; n < 3; ++n) {
    double t = essai(n);
    if (t < 0) return -1;
    temps.push_back(t);
  }
  std::sort(temps.begin(), temps.end());
  return temps[1];
}

// What one import took on one store.
struct Import {
  double load = 0, control = 0, generation = 0, total = 0;
  int loadFlag = 0, controlFlag = 0;
};

// Loads, controls and generates `file` on the database at `adresse`, which holds the schema
// and the demo company.
Import importer(const std::string& adresse, const fs::path& file) {
  fs::path source = QUARVO_SOURCE_DIR;
  std::unique_ptr<host::Database> db = host::ouvrirBase(adresse, false);
  host::ScriptedDriver ui;
  host::Session session(*db, ui, "DEMO", "bench");
  session.setDataDir(source / "db");
  host::Session::Scope scope(session);
  host::Field flag("F", "", "", 4, host::Kind::Entier, host::Valeur::entier(0), nullptr);
  Import out;
  auto start = Clock::now();
  host::EvtParamRef load{host::val("IMM_PIECE_CF"), host::val(file.string()), host::val(""),
                         host::ref(flag)};
  session.appelerProcedure("COMMUN", "IMPORT_CHARGER_TXT", &load);
  out.load = secondes(start);
  out.loadFlag = flagOf(flag);
  auto t1 = Clock::now();
  host::EvtParamRef control{host::ref(flag)};
  session.appelerModule("QUARVO-IMPORT_CONTROLER_CF", &control);
  out.control = secondes(t1);
  out.controlFlag = flagOf(flag);
  auto t2 = Clock::now();
  host::EvtParamRef generation{host::ref(flag)};
  session.appelerModule("QUARVO-IMPORT_GENERER_CF", &generation);
  out.generation = secondes(t2);
  out.total = secondes(start);
  return out;
}

// Makes the schema and the demo company in the database at `adresse`.
void installer(const std::string& adresse, bool creer) {
  fs::path source = QUARVO_SOURCE_DIR;
  std::unique_ptr<host::Database> db = host::ouvrirBase(adresse, creer);
  host::installerSchema(*db, source / "db");
  db->execScript("BEGIN;" + lire(source / "db" / "demo.sql") + "COMMIT;");
}

void imprimer(long lines, const char* magasin, const Import& i, const char* plancher,
              double tPlancher) {
  std::cout << std::fixed << std::setprecision(3) << lines << " lines (" << (lines + 4) / 5
            << " orders), " << magasin << ": load " << i.load << " s (flag " << i.loadFlag
            << "), control " << i.control << " s (flag " << i.controlFlag << "), generation "
            << i.generation << " s, total " << i.total << " s";
  if (tPlancher > 0) {
    std::cout << "; " << plancher << " " << tPlancher << " s; ratio " << std::setprecision(1)
              << i.total / tPlancher << "x";
  }
}

// The address of database `nom` of the cluster whose "postgres" database is at `cluster`.
std::string adressePg(const std::string& cluster, const std::string& nom) {
  size_t fin = std::min(cluster.find('?'), cluster.size());
  size_t debut = cluster.rfind('/', fin);
  return cluster.substr(0, debut + 1) + nom + cluster.substr(fin);
}

bool psql(const std::string& adresse, const std::string& commande) {
  return std::system(("psql -q -X -v ON_ERROR_STOP=1 " + cite(adresse) + " -c " + cite(commande) +
                      " >/dev/null")
                         .c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<long> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atol(argv[i]));
  if (sizes.empty()) sizes = {10000, 100000};
  const char* env = std::getenv("QUARVO_BENCH_PG");
  const std::string cluster = env != nullptr ? env : "";

  for (long lines : sizes) {
    fs::path dir = fs::temp_directory_path() / ("quarvo-bench-" + std::to_string(lines));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::path file = dir / "cf.txt";
    genererFichier(file, lines);

    const std::string sqlite = (dir / "quarvo.db").string();
    installer(sqlite, true);
    Import embarque = importer(sqlite, file);
    // The reference: sqlite3's own import of the same file into a bare table, into a fresh
    // file each time; the median is kept, so that one slow run does not flatter us.
    double tSqlite = mediane([&](int essai) -> double {
      fs::path bare = dir / ("bare" + std::to_string(essai) + ".db");
      std::string create =
          "sqlite3 " + bare.string() +
          " \"CREATE TABLE t(c1,c2,c3,c4,c5,c6,c7,c8,c9,c10,c11,c12,c13,c14,c15)\"";
      std::string import =
          "sqlite3 " + bare.string() + " -cmd \".mode tabs\" \".import " + file.string() + " t\"";
      if (std::system(create.c_str()) != 0) return -1;
      auto t = Clock::now();
      if (std::system(import.c_str()) != 0) return -1;
      return secondes(t);
    });
    imprimer(lines, "sqlite", embarque, "sqlite3 .import", tSqlite);
    std::cout << std::endl;

    if (!cluster.empty()) {
      const std::string nom = "quarvo_bench_import_" + std::to_string(lines);
      const std::string base = adressePg(cluster, nom);
      if (!psql(cluster, "DROP DATABASE IF EXISTS " + nom + " WITH (FORCE)") ||
          !psql(cluster, "CREATE DATABASE " + nom)) {
        std::cerr << "cannot make database " << nom << " on " << cluster << std::endl;
        return 1;
      }
      installer(base, false);
      Import serveur = importer(base, file);
      // The reference: the server's own COPY of the same file into a fresh bare table.
      double tCopy = mediane([&](int) -> double {
        std::string colonnes;
        for (int c = 1; c <= 15; ++c)
          colonnes += (c > 1 ? ", c" : "c") + std::to_string(c) + " text";
        if (!psql(base, "DROP TABLE IF EXISTS t; CREATE TABLE t(" + colonnes + ")")) return -1;
        auto t = Clock::now();
        if (!psql(base, "\\copy t FROM '" + file.string() + "'")) return -1;
        return secondes(t);
      });
      imprimer(lines, "postgresql", serveur, "psql \\copy", tCopy);
      std::cout << "; against sqlite " << std::setprecision(1) << serveur.total / embarque.total
                << "x" << std::endl;
      psql(cluster, "DROP DATABASE IF EXISTS " + nom + " WITH (FORCE)");
    }
    fs::remove_all(dir);
  }
  return 0;
}
