// The unattended imputation of generated orders (5 lines each, budgets of 20 lines, ten orders
// per project) against its floor: a small program with prepared statements that writes the same
// link rows, budget-line figures, results rows and counter, one transaction per order.
//
//   report: per store and size, the floor's and the imputation's time per piece, and their
//   ratio ("x_floor"; target 1.5 at most), at 1,000, 2,000, 10,000, 20,000 and 50,000 orders;
//   on the server store, also the imputation's time against the embedded store's in the same
//   run ("x_sqlite"; target 2 at most). The time per piece staying the same from one size to the
//   next is what linear means here. The imputation runs in a process of its own (this program
//   again, with --imputer=ADDRESS), so that its peak memory ("peak_MB", VmHWM) is its own, and
//   its private part ("private_MB": less the database file's pages SQLite maps, which processes
//   share); past 2,000 orders, "peak_growth" and "private_growth" are those peaks over the ones
//   at 2,000 (target 1.5 at most, and 150 MB at most at 20,000).
//
// Both start from the same database: the demo company with its own pieces already imputed, then
// the generated orders, so that the orders are all there is left to impute. Before any figure is
// reported, the tables the floor wrote are compared with the imputation's, row for row; a
// difference ends the benchmark with the first row that differs.
//
// The embedded store (SQLite) is always measured. The server store (PostgreSQL) is measured too
// when QUARVO_BENCH_PG names a cluster: the address of its "postgres" database, which may
// create databases (scripts/pg-cluster.sh writes one to DIR/uri). The bench makes its databases
// there ("quarvo_bench_..."), each run on a copy of the starting one, and drops them at the end.
// Its floor is the same program on libpq: statements prepared once, one transaction per order,
// the rows it changes locked by the statements that read them.
//
//   cmake -S . -B build-bench -DQUARVO_BENCH=ON -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-bench --target imputation_bench
//   scripts/pg-cluster.sh start /tmp/bench-pg
//   QUARVO_BENCH_PG=$(cat /tmp/bench-pg/uri) build-bench/bench/imputation_bench
//       --benchmark_filter='/(1000|10000)/'      (sizes to run, on one line with the above)
//   scripts/pg-cluster.sh stop /tmp/bench-pg
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <time.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Pointe.h"
#include "app/GenerateCommand.h"
#include "host/session/Session.h"
#include "host/table/Bases.h"
#include "host/table/Schema.h"
#include "host/ui/ScriptedDriver.h"
#include "host/ui/TerminalDriver.h"
#include "host/value/Monnaie.h"

namespace {

using namespace quarvo;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

fs::path dossier() {
  static fs::path d = [] {
    fs::path p = fs::temp_directory_path() /
                 ("quarvo-imputation-bench-" + std::to_string(std::random_device{}()));
    fs::create_directories(p);
    return p;
  }();
  return d;
}

// Runs the unattended imputation on the database at `adresse` with the program's own session.
void imputer(const std::string& adresse) {
  fs::path data = fs::path(QUARVO_SOURCE_DIR) / "db";
  std::unique_ptr<host::Database> database = host::ouvrirBase(adresse, false);
  // The command line's own driver, its progress thrown away: a test driver would keep a
  // transcript of every piece's progress, which the program does not.
  std::ofstream nulle("/dev/null");
  host::TerminalDriver ui(nulle, {}, false);
  host::Session session(*database, ui, "DEMO", "demo");
  session.setDataDir(data);
  host::Session::Scope scope(session);
  session.appelerModule("QUARVO-IMPUTER_AUTO", nullptr);
  session.executerEnAttente();
}

// Fills the database at `adresse` (made when `creer`) as every run starts from: the schema, the
// demo company with its pieces imputed, then `orders` generated orders.
void remplir(const std::string& adresse, bool creer, int64_t orders) {
  fs::path data = fs::path(QUARVO_SOURCE_DIR) / "db";
  {
    std::unique_ptr<host::Database> database = host::ouvrirBase(adresse, creer);
    host::installerSchema(*database, data);
    database->execScript(slurp(data / "demo.sql"));
  }
  imputer(adresse);
  std::unique_ptr<host::Database> database = host::ouvrirBase(adresse, false);
  host::ScriptedDriver ui;
  host::Session session(*database, ui, "DEMO", "demo");
  session.setDataDir(data);
  host::Session::Scope scope(session);
  app::generate(session, {orders / 10, orders, 5, 20});
}

// The starting file for `orders` orders, made once per size.
fs::path base(int64_t orders) {
  fs::path db = dossier() / ("base-" + std::to_string(orders) + ".db");
  if (!fs::exists(db)) remplir(db.string(), true, orders);
  return db;
}

fs::path copie(const fs::path& from, const std::string& name) {
  fs::path to = dossier() / name;
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(to.string() + suffix);
  fs::copy_file(from, to);
  return to;
}

// ---- The floor -------------------------------------------------------------------------------

class Connexion {
 public:
  explicit Connexion(const fs::path& db) {
    if (sqlite3_open(db.c_str(), &h_) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(h_));
    exec(
        "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA cache_size = -65536; "
        "PRAGMA mmap_size = 268435456;");
  }
  ~Connexion() {
    for (auto* st : statements_) sqlite3_finalize(st);
    sqlite3_close(h_);
  }
  Connexion(const Connexion&) = delete;
  Connexion& operator=(const Connexion&) = delete;

  void exec(const char* sql) {
    if (sqlite3_exec(h_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
      throw std::runtime_error(sqlite3_errmsg(h_));
    }
  }
  sqlite3_stmt* prepare(const char* sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v3(h_, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) {
      throw std::runtime_error(std::string(sqlite3_errmsg(h_)) + ": " + sql);
    }
    statements_.push_back(st);
    return st;
  }
  void fin(sqlite3_stmt* st) {
    if (sqlite3_step(st) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(h_));
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
  }

 private:
  sqlite3* h_ = nullptr;
  std::vector<sqlite3_stmt*> statements_;
};

std::string texte(sqlite3_stmt* st, int i) {
  const unsigned char* v = sqlite3_column_text(st, i);
  return v != nullptr ? reinterpret_cast<const char*>(v) : "";
}
void lier(sqlite3_stmt* st, int i, const std::string& v) {
  sqlite3_bind_text(st, i, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
}
host::Monnaie montant(const std::string& text) {
  auto m = host::Monnaie::parse(text);
  return m ? *m : host::Monnaie();
}

// A budget line's figures once an order is linked to it, as the program keeps them: the realised
// amount (unchanged by an order), what remains of the budget and the progress in percent.
struct Figures {
  std::string realise;
  std::string reste;
  double avancement;
};
Figures figuresDe(const host::Monnaie& vbud, const std::string& vrea) {
  host::Monnaie realise = montant(vrea.substr(0, vrea.find(';')));
  host::Monnaie reste = vbud.isZero() || vbud < realise ? host::Monnaie() : vbud - realise;
  double avt = vbud.isZero() ? 0 : ((vbud - reste) * int64_t{100} / vbud).toDouble();
  return {realise.text(), reste.text(), avt};
}

// Links every order no link names yet, one transaction per order: each line to the budget line of
// the order's project whose service groups the line's article, with the line's quantity and net
// amount; the budget line's committed amount, the project's results of the piece's month and its
// budget row of the current month follow; the link counter is written once per order.
int64_t plancher(const fs::path& db) {
  Connexion c(db);
  sqlite3_stmt* commandes = c.prepare(
      R"(SELECT o."IDENT", o."NUMERO_DOC", o."DATE_CREATION", o."DATE_MAJ", o."HEURE_MAJ",
                o."SECAN_CODE"
           FROM "GAPECOM" o
          WHERE NOT EXISTS (SELECT 1 FROM "QUARVO" q
                             WHERE q."COMPOSANT" = 'GAPECOM' AND q."COMPOSANT_IDENT" = o."IDENT")
          ORDER BY o."IDENT")");
  sqlite3_stmt* lignes = c.prepare(
      R"(SELECT l."QTE", l."HT", b."IDENT", b."AFEBUD_IDENT", b."VENG", a."IDENT", a."CODE",
                p."POSTE_ACHAT", b."VBUD_D", b."VREA"
           FROM "GAPLCOM" l
           JOIN "GCPARTIC" ar ON ar."IDENT" = l."GCPARTIC_IDENT"
           JOIN "AFREGACH" g ON g."CRITERE" = 1 AND g."CLE_IDENT" = ar."GCPCRIT1_IDENT"
           JOIN "AFAFFA" a ON a."CODE" = ?2
           JOIN "AFLBUD" b ON b."AFAFFA_IDENT" = a."IDENT" AND b."AFPRES_IDENT" = g."AFPRES_IDENT"
           JOIN "AFPRES" p ON p."IDENT" = b."AFPRES_IDENT"
          WHERE l."NUMERO" >= ?1 || '|' AND l."NUMERO" < ?1 || '}'
          ORDER BY l."NUMERO")");
  sqlite3_stmt* compteur = c.prepare(
      R"(SELECT "DERNIER" FROM "ZUMNDOC"
          WHERE "MODULE" = 'QUARVO' AND "NOM" = 'NUMEROS' AND "BASE" = 'VOVOVA')");
  sqlite3_stmt* ecrireCompteur = c.prepare(
      R"(UPDATE "ZUMNDOC" SET "DERNIER" = ?
          WHERE "MODULE" = 'QUARVO' AND "NOM" = 'NUMEROS' AND "BASE" = 'VOVOVA')");
  sqlite3_stmt* lien = c.prepare(
      R"(INSERT INTO "QUARVO" ("IDENT","AFEBUD_IDENT","AFAFFA_IDENT","AFAFFA_CODE","AFLBUD_IDENT",
            "COMPOSANT","COMPOSANT_IDENT","PIECE","DATE_PIECE","QTE","QTT","HT","DATE_MAJ",
            "HEURE_MAJ","CLE_COMPO")
         VALUES (?,?,?,?,?,'GAPECOM',?,?,?,?,0.0,?,?,?,?))");
  sqlite3_stmt* engage = c.prepare(
      R"(UPDATE "AFLBUD" SET "VENG" = ?, "VREA" = ?, "VRAF" = ?, "HRAF" = 0.0, "AVT" = ?
          WHERE "IDENT" = ?)");
  sqlite3_stmt* resultat = c.prepare(
      R"(SELECT "VENG" FROM "AFRESU" WHERE "AFAFFA_IDENT" = ? AND "AFPOST_CODE" = ?
            AND "ANNEE_MOIS" = ? AND "TYPE" = 'D')");
  sqlite3_stmt* nouveauResultat = c.prepare(
      R"(INSERT INTO "AFRESU" ("AFAFFA_IDENT","AFPOST_CODE","ANNEE_MOIS","TYPE") VALUES (?,?,?,'D'))");
  sqlite3_stmt* resultatEngage = c.prepare(
      R"(UPDATE "AFRESU" SET "VENG" = ? WHERE "AFAFFA_IDENT" = ? AND "AFPOST_CODE" = ?
            AND "ANNEE_MOIS" = ? AND "TYPE" = 'D')");
  sqlite3_stmt* budgetPoste = c.prepare(
      R"(SELECT b."VBUD_D", b."VREA" FROM "AFLBUD" b JOIN "AFPRES" p ON p."IDENT" = b."AFPRES_IDENT"
          WHERE b."AFAFFA_IDENT" = ? AND p."POSTE_ACHAT" = ?)");
  sqlite3_stmt* resultatBudget = c.prepare(
      R"(UPDATE "AFRESU" SET "VBUD_D" = ?, "VREA" = ?, "VRAF_D" = ? WHERE "AFAFFA_IDENT" = ?
            AND "AFPOST_CODE" = ? AND "ANNEE_MOIS" = ? AND "TYPE" = 'D')");
  sqlite3_stmt* moisCourant = c.prepare(
      R"(SELECT substr("MOIS_ANNEE", 3) || substr("MOIS_ANNEE", 1, 2) FROM "AFSOCI" WHERE "CODE" = 'DEMO')");

  std::string courant;
  if (sqlite3_step(moisCourant) == SQLITE_ROW) courant = texte(moisCourant, 0);
  sqlite3_reset(moisCourant);

  // The results row of a key, created when missing: its committed amount.
  auto ligneResultat = [&](const std::string& projet, const std::string& poste,
                           const std::string& mois) {
    lier(resultat, 1, projet);
    lier(resultat, 2, poste);
    lier(resultat, 3, mois);
    bool trouve = sqlite3_step(resultat) == SQLITE_ROW;
    host::Monnaie veng = trouve ? montant(texte(resultat, 0)) : host::Monnaie();
    sqlite3_reset(resultat);
    if (!trouve) {
      lier(nouveauResultat, 1, projet);
      lier(nouveauResultat, 2, poste);
      lier(nouveauResultat, 3, mois);
      c.fin(nouveauResultat);
    }
    return veng;
  };

  struct Commande {
    std::string ident, numero, date, dateMaj, heureMaj, projet;
  };
  std::vector<Commande> aFaire;
  while (sqlite3_step(commandes) == SQLITE_ROW) {
    aFaire.push_back({texte(commandes, 0), texte(commandes, 1), texte(commandes, 2),
                      texte(commandes, 3), texte(commandes, 4), texte(commandes, 5)});
  }
  sqlite3_reset(commandes);

  int64_t liens = 0;
  for (const Commande& o : aFaire) {
    c.exec("BEGIN IMMEDIATE");
    sqlite3_step(compteur);
    int64_t dernier = sqlite3_column_int64(compteur, 0);
    sqlite3_reset(compteur);
    std::string mois = o.date.substr(0, 4) + o.date.substr(5, 2);
    std::set<std::pair<std::string, std::string>> postes;
    std::map<std::string, host::Monnaie> engageDansLaCommande;  // by budget line
    lier(lignes, 1, o.ident);
    lier(lignes, 2, o.projet);
    while (sqlite3_step(lignes) == SQLITE_ROW) {
      double qte = sqlite3_column_double(lignes, 0);
      host::Monnaie ht = montant(texte(lignes, 1));
      std::string ligneBudget = texte(lignes, 2), budget = texte(lignes, 3);
      host::Monnaie veng = montant(texte(lignes, 4));
      std::string projet = texte(lignes, 5), code = texte(lignes, 6), poste = texte(lignes, 7);
      std::string ident = fmt::format("{:010d}", ++dernier);
      lier(lien, 1, ident);
      lier(lien, 2, budget);
      lier(lien, 3, projet);
      lier(lien, 4, code);
      lier(lien, 5, ligneBudget);
      lier(lien, 6, o.ident);
      lier(lien, 7, o.numero);
      lier(lien, 8, o.date);
      sqlite3_bind_double(lien, 9, qte);
      lier(lien, 10, ht.text());
      lier(lien, 11, o.dateMaj);
      lier(lien, 12, o.heureMaj);
      lier(lien, 13, ligneBudget + "|GAPECOM|" + o.numero);
      c.fin(lien);
      ++liens;
      // The line's figures as the program keeps them: committed, realised (unchanged by an
      // order), what remains of the budget on each of the three and the progress.
      auto [r, v, avt] = figuresDe(montant(texte(lignes, 8)), texte(lignes, 9));
      if (auto deja = engageDansLaCommande.find(ligneBudget); deja != engageDansLaCommande.end()) {
        veng = deja->second;
      }
      engageDansLaCommande[ligneBudget] = veng + ht;
      lier(engage, 1, (veng + ht).text());
      lier(engage, 2, r + ";" + r + ";" + r);
      lier(engage, 3, v + ";" + v + ";" + v);
      sqlite3_bind_double(engage, 4, std::clamp(avt, 0.0, 100.0));
      lier(engage, 5, ligneBudget);
      c.fin(engage);
      host::Monnaie dejaEngage = ligneResultat(projet, poste, mois);
      lier(resultatEngage, 1, (dejaEngage + ht).text());
      lier(resultatEngage, 2, projet);
      lier(resultatEngage, 3, poste);
      lier(resultatEngage, 4, mois);
      c.fin(resultatEngage);
      postes.insert({projet, poste});
    }
    sqlite3_reset(lignes);
    // The budget row of the current month of each post the order touched.
    for (const auto& [projet, poste] : postes) {
      host::Monnaie budget, realise;
      lier(budgetPoste, 1, projet);
      lier(budgetPoste, 2, poste);
      while (sqlite3_step(budgetPoste) == SQLITE_ROW) {
        budget += montant(texte(budgetPoste, 0));
        std::string vrea = texte(budgetPoste, 1);
        realise += montant(vrea.substr(0, vrea.find(';')));
      }
      sqlite3_reset(budgetPoste);
      ligneResultat(projet, poste, courant);
      host::Monnaie reste = budget - realise;
      lier(resultatBudget, 1, budget.text());
      lier(resultatBudget, 2, realise.text());
      lier(resultatBudget, 3, (reste < host::Monnaie() ? host::Monnaie() : reste).text());
      lier(resultatBudget, 4, projet);
      lier(resultatBudget, 5, poste);
      lier(resultatBudget, 6, courant);
      c.fin(resultatBudget);
    }
    sqlite3_bind_int64(ecrireCompteur, 1, dernier);
    c.fin(ecrireCompteur);
    c.exec("COMMIT");
  }
  return liens;
}

// ---- The floor on the server store -----------------------------------------------------------

using ResultatPg = std::unique_ptr<PGresult, decltype(&PQclear)>;
using ParametresPg = std::vector<std::optional<std::string>>;

// One libpq connection; a statement that fails ends the benchmark with the server's message.
class ConnexionPg {
 public:
  explicit ConnexionPg(const std::string& adresse) : c_(PQconnectdb(adresse.c_str())) {
    if (PQstatus(c_) != CONNECTION_OK) {
      std::string message = PQerrorMessage(c_);
      PQfinish(c_);
      throw std::runtime_error("cannot connect to " + adresse + ": " + message);
    }
    PQsetNoticeProcessor(
        c_, [](void*, const char*) {}, nullptr);
    exec("SET DateStyle = 'ISO, YMD'; SET extra_float_digits = 1");
  }
  ~ConnexionPg() { PQfinish(c_); }
  ConnexionPg(const ConnexionPg&) = delete;
  ConnexionPg& operator=(const ConnexionPg&) = delete;

  void exec(const std::string& sql) { verifier(PQexec(c_, sql.c_str()), sql); }
  void preparer(const char* nom, const char* sql) {
    verifier(PQprepare(c_, nom, sql, 0, nullptr), sql);
  }
  // Runs prepared statement `nom`; a parameter without a value is NULL.
  ResultatPg lancer(const char* nom, const ParametresPg& params = {}) {
    std::vector<const char*> valeurs;
    for (const auto& p : params) valeurs.push_back(p ? p->c_str() : nullptr);
    return verifier(PQexecPrepared(c_, nom, static_cast<int>(valeurs.size()), valeurs.data(),
                                   nullptr, nullptr, 0),
                    nom);
  }
  ResultatPg requete(const std::string& sql, const ParametresPg& params = {}) {
    std::vector<const char*> valeurs;
    for (const auto& p : params) valeurs.push_back(p ? p->c_str() : nullptr);
    return verifier(PQexecParams(c_, sql.c_str(), static_cast<int>(valeurs.size()), nullptr,
                                 valeurs.data(), nullptr, nullptr, 0),
                    sql);
  }

 private:
  ResultatPg verifier(PGresult* r, const std::string& quoi) {
    ResultatPg resultat(r, &PQclear);
    ExecStatusType etat = PQresultStatus(r);
    if (etat != PGRES_COMMAND_OK && etat != PGRES_TUPLES_OK) {
      throw std::runtime_error(quoi + ": " + PQerrorMessage(c_));
    }
    return resultat;
  }

  PGconn* c_;
};

std::string texte(const ResultatPg& r, int ligne, int colonne) {
  return PQgetisnull(r.get(), ligne, colonne) ? "" : PQgetvalue(r.get(), ligne, colonne);
}
// A date as the server reads it: no date is NULL.
std::optional<std::string> datePg(const std::string& iso) {
  return iso.empty() ? std::nullopt : std::optional<std::string>(iso);
}
// A real number in its shortest exact text, as the program writes it.
std::string reelPg(double v) {
  char tampon[64];
  auto [fin, ec] = std::to_chars(tampon, tampon + sizeof tampon, v);
  return std::string(tampon, fin);
}

// The floor's program on the server store: the same reads and writes as plancher(), each a
// prepared statement; the counter, the budget lines and the results rows an order changes are
// locked by the statements that read them, as two imputations at once need.
int64_t plancherPg(const std::string& adresse) {
  ConnexionPg c(adresse);
  c.preparer("commandes", R"(SELECT o."IDENT", o."NUMERO_DOC", o."DATE_CREATION", o."DATE_MAJ",
        o."HEURE_MAJ", o."SECAN_CODE"
      FROM "GAPECOM" o
     WHERE NOT EXISTS (SELECT 1 FROM "QUARVO" q
                        WHERE q."COMPOSANT" = 'GAPECOM' AND q."COMPOSANT_IDENT" = o."IDENT")
     ORDER BY o."IDENT")");
  c.preparer("lignes", R"(SELECT l."QTE", l."HT", b."IDENT", b."AFEBUD_IDENT", b."VENG", a."IDENT",
        a."CODE", p."POSTE_ACHAT", b."VBUD_D", b."VREA"
      FROM "GAPLCOM" l
      JOIN "GCPARTIC" ar ON ar."IDENT" = l."GCPARTIC_IDENT"
      JOIN "AFREGACH" g ON g."CRITERE" = 1 AND g."CLE_IDENT" = ar."GCPCRIT1_IDENT"
      JOIN "AFAFFA" a ON a."CODE" = $2
      JOIN "AFLBUD" b ON b."AFAFFA_IDENT" = a."IDENT" AND b."AFPRES_IDENT" = g."AFPRES_IDENT"
      JOIN "AFPRES" p ON p."IDENT" = b."AFPRES_IDENT"
     WHERE l."NUMERO" >= $1 || '|' AND l."NUMERO" < $1 || '}'
     ORDER BY l."NUMERO"
       FOR UPDATE OF b)");
  c.preparer("compteur", R"(SELECT "DERNIER" FROM "ZUMNDOC"
     WHERE "MODULE" = 'QUARVO' AND "NOM" = 'NUMEROS' AND "BASE" = 'VOVOVA' FOR UPDATE)");
  c.preparer("ecrireCompteur", R"(UPDATE "ZUMNDOC" SET "DERNIER" = $1
     WHERE "MODULE" = 'QUARVO' AND "NOM" = 'NUMEROS' AND "BASE" = 'VOVOVA')");
  c.preparer("lien", R"(INSERT INTO "QUARVO" ("IDENT","AFEBUD_IDENT","AFAFFA_IDENT","AFAFFA_CODE",
        "AFLBUD_IDENT","COMPOSANT","COMPOSANT_IDENT","PIECE","DATE_PIECE","QTE","QTT","HT",
        "DATE_MAJ","HEURE_MAJ","CLE_COMPO")
      VALUES ($1,$2,$3,$4,$5,'GAPECOM',$6,$7,$8,$9,0.0,$10,$11,$12,$13))");
  c.preparer("engage", R"(UPDATE "AFLBUD" SET "VENG" = $1, "VREA" = $2, "VRAF" = $3, "HRAF" = 0.0,
        "AVT" = $4 WHERE "IDENT" = $5)");
  c.preparer("resultat", R"(SELECT "VENG" FROM "AFRESU" WHERE "AFAFFA_IDENT" = $1
        AND "AFPOST_CODE" = $2 AND "ANNEE_MOIS" = $3 AND "TYPE" = 'D' FOR UPDATE)");
  c.preparer("nouveauResultat", R"(INSERT INTO "AFRESU" ("AFAFFA_IDENT","AFPOST_CODE","ANNEE_MOIS",
        "TYPE") VALUES ($1,$2,$3,'D'))");
  c.preparer("resultatEngage", R"(UPDATE "AFRESU" SET "VENG" = $1 WHERE "AFAFFA_IDENT" = $2
        AND "AFPOST_CODE" = $3 AND "ANNEE_MOIS" = $4 AND "TYPE" = 'D')");
  c.preparer("budgetPoste", R"(SELECT b."VBUD_D", b."VREA" FROM "AFLBUD" b
        JOIN "AFPRES" p ON p."IDENT" = b."AFPRES_IDENT"
     WHERE b."AFAFFA_IDENT" = $1 AND p."POSTE_ACHAT" = $2)");
  c.preparer("resultatBudget", R"(UPDATE "AFRESU" SET "VBUD_D" = $1, "VREA" = $2, "VRAF_D" = $3
     WHERE "AFAFFA_IDENT" = $4 AND "AFPOST_CODE" = $5 AND "ANNEE_MOIS" = $6 AND "TYPE" = 'D')");
  c.preparer("moisCourant", R"(SELECT substr("MOIS_ANNEE", 3) || substr("MOIS_ANNEE", 1, 2)
      FROM "AFSOCI" WHERE "CODE" = 'DEMO')");

  std::string courant;
  if (ResultatPg r = c.lancer("moisCourant"); PQntuples(r.get()) > 0) courant = texte(r, 0, 0);

  // The results row of a key, created when missing: its committed amount.
  auto ligneResultat = [&](const std::string& projet, const std::string& poste,
                           const std::string& mois) {
    ResultatPg r = c.lancer("resultat", {projet, poste, mois});
    if (PQntuples(r.get()) > 0) return montant(texte(r, 0, 0));
    c.lancer("nouveauResultat", {projet, poste, mois});
    return host::Monnaie();
  };

  struct Commande {
    std::string ident, numero, date, dateMaj, heureMaj, projet;
  };
  std::vector<Commande> aFaire;
  {
    ResultatPg r = c.lancer("commandes");
    for (int i = 0; i < PQntuples(r.get()); ++i) {
      aFaire.push_back({texte(r, i, 0), texte(r, i, 1), texte(r, i, 2), texte(r, i, 3),
                        texte(r, i, 4), texte(r, i, 5)});
    }
  }

  int64_t liens = 0;
  for (const Commande& o : aFaire) {
    c.exec("BEGIN");
    int64_t dernier = std::stoll(texte(c.lancer("compteur"), 0, 0));
    std::string mois = o.date.substr(0, 4) + o.date.substr(5, 2);
    std::set<std::pair<std::string, std::string>> postes;
    std::map<std::string, host::Monnaie> engageDansLaCommande;  // by budget line
    ResultatPg lignes = c.lancer("lignes", {o.ident, o.projet});
    for (int i = 0; i < PQntuples(lignes.get()); ++i) {
      auto col = [&](int k) { return texte(lignes, i, k); };
      host::Monnaie ht = montant(col(1));
      std::string ligneBudget = col(2), budget = col(3);
      host::Monnaie veng = montant(col(4));
      std::string projet = col(5), code = col(6), poste = col(7);
      std::string ident = fmt::format("{:010d}", ++dernier);
      c.lancer("lien", {ident, budget, projet, code, ligneBudget, o.ident, o.numero, datePg(o.date),
                        reelPg(std::strtod(col(0).c_str(), nullptr)), ht.text(), datePg(o.dateMaj),
                        o.heureMaj, ligneBudget + "|GAPECOM|" + o.numero});
      ++liens;
      auto [r, v, avt] = figuresDe(montant(col(8)), col(9));
      if (auto deja = engageDansLaCommande.find(ligneBudget); deja != engageDansLaCommande.end()) {
        veng = deja->second;
      }
      engageDansLaCommande[ligneBudget] = veng + ht;
      c.lancer("engage", {(veng + ht).text(), r + ";" + r + ";" + r, v + ";" + v + ";" + v,
                          reelPg(std::clamp(avt, 0.0, 100.0)), ligneBudget});
      host::Monnaie dejaEngage = ligneResultat(projet, poste, mois);
      c.lancer("resultatEngage", {(dejaEngage + ht).text(), projet, poste, mois});
      postes.insert({projet, poste});
    }
    // The budget row of the current month of each post the order touched.
    for (const auto& [projet, poste] : postes) {
      host::Monnaie budget, realise;
      ResultatPg r = c.lancer("budgetPoste", {projet, poste});
      for (int i = 0; i < PQntuples(r.get()); ++i) {
        budget += montant(texte(r, i, 0));
        std::string vrea = texte(r, i, 1);
        realise += montant(vrea.substr(0, vrea.find(';')));
      }
      ligneResultat(projet, poste, courant);
      host::Monnaie reste = budget - realise;
      c.lancer("resultatBudget", {budget.text(), realise.text(),
                                  (reste < host::Monnaie() ? host::Monnaie() : reste).text(),
                                  projet, poste, courant});
    }
    c.lancer("ecrireCompteur", {std::to_string(dernier)});
    c.exec("COMMIT");
  }
  return liens;
}

// ---- The comparison --------------------------------------------------------------------------

// The tables an imputation writes.
constexpr const char* kTablesEcrites[] = {"QUARVO", "AFLBUD", "AFRESU", "AFMOUV", "ZUMNDOC"};

// Every row of the tables an imputation writes, sorted, as text.
std::vector<std::string> tables(const fs::path& db) {
  Connexion c(db);
  std::vector<std::string> out;
  for (const char* table : kTablesEcrites) {
    sqlite3_stmt* st = c.prepare(fmt::format(R"(SELECT * FROM "{}")", table).c_str());
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::string ligne = table;
      for (int i = 0; i < sqlite3_column_count(st); ++i) ligne += '\t' + texte(st, i);
      out.push_back(std::move(ligne));
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The same on the server store, without the row key the store adds to every table (the order
// in which rows were inserted, which the floor need not follow).
std::vector<std::string> tablesPg(const std::string& adresse) {
  ConnexionPg c(adresse);
  std::vector<std::string> out;
  for (const char* table : kTablesEcrites) {
    ResultatPg cols = c.requete(
        "SELECT column_name FROM information_schema.columns WHERE table_schema = "
        "current_schema() AND table_name = $1 AND column_name <> '_cle' ORDER BY ordinal_position",
        {table});
    std::string liste;
    for (int i = 0; i < PQntuples(cols.get()); ++i) {
      liste += fmt::format("{}\"{}\"", liste.empty() ? "" : ", ", texte(cols, i, 0));
    }
    ResultatPg r = c.requete(fmt::format(R"(SELECT {} FROM "{}")", liste, table));
    for (int i = 0; i < PQntuples(r.get()); ++i) {
      std::string ligne = table;
      for (int k = 0; k < PQnfields(r.get()); ++k) ligne += '\t' + texte(r, i, k);
      out.push_back(std::move(ligne));
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The first row one state has and the other not, or "" when they are equal.
std::string ecart(const std::vector<std::string>& x, const std::vector<std::string>& y) {
  std::vector<std::string> seulement;
  std::set_symmetric_difference(x.begin(), x.end(), y.begin(), y.end(),
                                std::back_inserter(seulement));
  if (seulement.empty()) return "";
  std::string premier = seulement.front();
  return fmt::format("{} rows differ between the floor and the imputation, first: {}",
                     seulement.size(), premier);
}

// ---- The stores ------------------------------------------------------------------------------

// A store the benchmarks run on: the starting database of a size, a fresh copy of it for one
// run, and the floor and the comparison there.
struct Magasin {
  virtual ~Magasin() = default;
  virtual std::string depart(int64_t orders) = 0;
  virtual std::string copie(const std::string& depart, const std::string& nom) = 0;
  virtual int64_t plancher(const std::string& adresse) = 0;
  virtual std::vector<std::string> tables(const std::string& adresse) = 0;
};

struct MagasinSqlite : Magasin {
  std::string depart(int64_t orders) override { return base(orders).string(); }
  std::string copie(const std::string& depart, const std::string& nom) override {
    return ::copie(depart, nom + ".db").string();
  }
  int64_t plancher(const std::string& adresse) override { return ::plancher(adresse); }
  std::vector<std::string> tables(const std::string& adresse) override { return ::tables(adresse); }
};

// Databases of a cluster, named from its "postgres" database's address. Every database made
// is dropped when the store goes.
struct MagasinPg : Magasin {
  explicit MagasinPg(std::string cluster) : cluster_(std::move(cluster)) {}
  ~MagasinPg() override {
    try {
      for (const auto& nom : faites_)
        administrer("DROP DATABASE IF EXISTS \"" + nom + "\" WITH (FORCE)");
    } catch (const std::exception& e) {
      std::fprintf(stderr, "the bench's databases were not all dropped: %s\n", e.what());
    }
  }
  std::string adresse(const std::string& nom) const {
    size_t fin = std::min(cluster_.find('?'), cluster_.size());
    size_t debut = cluster_.rfind('/', fin);
    return cluster_.substr(0, debut + 1) + nom + cluster_.substr(fin);
  }
  void administrer(const std::string& sql) const { ConnexionPg(cluster_).exec(sql); }
  std::string nouvelle(const std::string& nom, const std::string& modele = "") {
    administrer("DROP DATABASE IF EXISTS \"" + nom + "\" WITH (FORCE)");
    administrer("CREATE DATABASE \"" + nom + "\"" +
                (modele.empty() ? "" : " TEMPLATE \"" + modele + "\" STRATEGY FILE_COPY"));
    faites_.insert(nom);
    return adresse(nom);
  }
  std::string depart(int64_t orders) override {
    const std::string nom = "quarvo_bench_base_" + std::to_string(orders);
    if (faites_.count(nom) == 0) remplir(nouvelle(nom), false, orders);
    return nom;
  }
  std::string copie(const std::string& depart, const std::string& nom) override {
    return nouvelle("quarvo_bench_" + nom, depart);
  }
  int64_t plancher(const std::string& adresse) override { return plancherPg(adresse); }
  std::vector<std::string> tables(const std::string& adresse) override { return tablesPg(adresse); }

  std::string cluster_;
  std::set<std::string> faites_;
};

// ---- The benchmarks --------------------------------------------------------------------------

// The process's processor time: on a busy machine, wall time also counts the time others took.
// On the server store it leaves out the server's own work.
double cpu() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Wall and processor time per piece of one run of `faire` on a fresh copy of the starting
// database.
struct Mesure {
  double secondes = 0;
  double cpu = 0;
};
template <typename Faire>
Mesure mesurer(benchmark::State& state, Magasin& magasin, const std::string& depart,
               const char* nom, Faire faire) {
  state.PauseTiming();
  std::string db = magasin.copie(depart, nom);
  state.ResumeTiming();
  auto t0 = Clock::now();
  double c0 = cpu();
  faire(db);
  Mesure m{std::chrono::duration<double>(Clock::now() - t0).count(), cpu() - c0};
  double pieces = static_cast<double>(state.range(0));
  m.secondes /= pieces;
  m.cpu /= pieces;
  state.counters["ms_per_piece"] = 1000.0 * m.secondes;
  state.counters["cpu_ms_per_piece"] = 1000.0 * m.cpu;
  return m;
}

// By store ("sqlite", "postgresql") and size.
std::map<std::pair<std::string, int64_t>, Mesure> plancherParPiece;
std::map<std::pair<std::string, int64_t>, Mesure> imputationParPiece;

void BM_Plancher(benchmark::State& state, const std::string& nomMagasin, Magasin* magasin) {
  const int64_t pieces = state.range(0);
  std::string depart = magasin->depart(pieces);
  for (auto _ : state) {
    plancherParPiece[{nomMagasin, pieces}] =
        mesurer(state, *magasin, depart, "plancher", [&](const std::string& db) {
          state.counters["links"] = static_cast<double>(magasin->plancher(db));
        });
  }
}

std::string programme;

// The imputation of the database at `adresse` in a child process: its own wall and processor
// time (without the process's start) and its peak memory; nullopt when it failed.
struct Enfant {
  double secondes = 0;
  double cpu = 0;
  double pointeMb = 0;
  double priveeMb = 0;
};
// The imputation's figures by store and size.
std::map<std::pair<std::string, int64_t>, Enfant> pointes;

std::optional<Enfant> imputerAPart(const std::string& adresse) {
  std::string commande = "'" + programme + "' '--imputer=" + adresse + "'";
  std::FILE* p = popen(commande.c_str(), "r");
  if (p == nullptr) return std::nullopt;
  Enfant e;
  bool lu = std::fscanf(p, "%lf %lf %lf %lf", &e.secondes, &e.cpu, &e.pointeMb, &e.priveeMb) == 4;
  bool reussi = pclose(p) == 0;
  if (!lu || !reussi) return std::nullopt;
  return e;
}

void BM_Imputation(benchmark::State& state, const std::string& nomMagasin, Magasin* magasin) {
  const int64_t pieces = state.range(0);
  std::string depart = magasin->depart(pieces);
  for (auto _ : state) {
    std::string imputee;
    std::optional<Enfant> enfant;
    Mesure m = mesurer(state, *magasin, depart, "imputation", [&](const std::string& db) {
      enfant = imputerAPart(db);
      imputee = db;
    });
    if (!enfant) {
      state.SkipWithError("the imputation's process failed");
      return;
    }
    // The child's own figures: the process's start is not the imputation's.
    m.secondes = enfant->secondes / static_cast<double>(pieces);
    m.cpu = enfant->cpu / static_cast<double>(pieces);
    state.counters["ms_per_piece"] = 1000.0 * m.secondes;
    state.counters["cpu_ms_per_piece"] = 1000.0 * m.cpu;
    state.counters["peak_MB"] = enfant->pointeMb;
    state.counters["private_MB"] = enfant->priveeMb;
    pointes[{nomMagasin, pieces}] = *enfant;
    if (auto it = pointes.find({nomMagasin, 2000}); pieces > 2000 && it != pointes.end()) {
      state.counters["peak_growth"] = enfant->pointeMb / it->second.pointeMb;
      state.counters["private_growth"] = enfant->priveeMb / it->second.priveeMb;
    }
    state.PauseTiming();
    // The floor must have written what the imputation wrote, or its time means nothing.
    std::string plancherDb = magasin->copie(depart, "plancher_controle");
    magasin->plancher(plancherDb);
    if (std::string e = ecart(magasin->tables(plancherDb), magasin->tables(imputee)); !e.empty()) {
      state.SkipWithError(e.c_str());
      return;
    }
    state.ResumeTiming();
    imputationParPiece[{nomMagasin, pieces}] = m;
    state.counters["pieces_per_s"] = 1.0 / m.secondes;
    if (auto it = plancherParPiece.find({nomMagasin, pieces}); it != plancherParPiece.end()) {
      state.counters["x_floor"] = m.secondes / it->second.secondes;
      state.counters["x_floor_cpu"] = m.cpu / it->second.cpu;
    }
    if (nomMagasin != "sqlite") {
      if (auto it = imputationParPiece.find({"sqlite", pieces}); it != imputationParPiece.end()) {
        state.counters["x_sqlite"] = m.secondes / it->second.secondes;
      }
    }
  }
}

// The same sizes for both, so that each imputation has its floor.
void tailles(benchmark::internal::Benchmark* b) {
  b->Arg(1000)
      ->Arg(2000)
      ->Arg(10000)
      ->Arg(20000)
      ->Arg(50000)
      ->Iterations(1)
      ->Unit(benchmark::kSecond)
      ->UseRealTime();
}

}  // namespace

int main(int argc, char** argv) {
  // The child: one imputation, its times and peak on one line.
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a.rfind("--imputer=", 0) != 0) continue;
    PointePrivee privee;
    auto t0 = Clock::now();
    double c0 = cpu();
    imputer(a.substr(10));
    std::printf("%.6f %.6f %.1f %.1f\n", std::chrono::duration<double>(Clock::now() - t0).count(),
                cpu() - c0, pointeMb(), privee.mb());
    return 0;
  }
  programme = fs::read_symlink("/proc/self/exe").string();
  benchmark::Initialize(&argc, argv);
  // Each store's floor, then its imputation, the embedded store first: the server store's
  // imputation is compared with the embedded one's of the same size.
  MagasinSqlite sqlite;
  std::optional<MagasinPg> postgresql;
  std::vector<std::pair<std::string, Magasin*>> magasins{{"sqlite", &sqlite}};
  if (const char* pg = std::getenv("QUARVO_BENCH_PG"); pg != nullptr && *pg != 0) {
    magasins.push_back({"postgresql", &postgresql.emplace(pg)});
  }
  for (const auto& [nom, magasin] : magasins) {
    benchmark::RegisterBenchmark(("BM_Plancher/" + nom).c_str(), BM_Plancher, nom, magasin)
        ->Apply(tailles);
    benchmark::RegisterBenchmark(("BM_Imputation/" + nom).c_str(), BM_Imputation, nom, magasin)
        ->Apply(tailles);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  postgresql.reset();  // drops its databases
  fs::remove_all(dossier());
  return 0;
}
