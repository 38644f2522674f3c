// Two jobs on one database at once, and a database that cannot be written, with the real
// program: two imputations of the same selection started together, an import beside an
// imputation, each many times over; a dry run; a read-only database and a write lock held by
// another program. Nothing is doubled, each summary counts what its own job wrote, nothing
// fails without a word, and what cannot be done is left undone whole.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/table/Bases.h"
#include "host/table/Database.h"
#include "host/table/PgConnexion.h"
#include "support/Programme.h"
#include "support/TestSession.h"

namespace quarvo {
namespace {

using namespace test;

// What two jobs must leave whatever their interleaving: link rows by their key (their
// identifiers depend on which job numbered them first), every budget line, the pieces and the
// counters' final values.
std::vector<std::string> resultat(const fs::path& db) {
  Lecture l(db);
  std::vector<std::string> out;
  for (const char* sql : {"SELECT \"CLE_COMPO\", \"AFEBUD_IDENT\", \"AFLBUD_IDENT\", "
                          "\"COMPOSANT\", \"COMPOSANT_IDENT\", \"QTE\", \"QTT\", \"HT\" "
                          "FROM \"QUARVO\"",
                          "SELECT \"IDENT\", \"NUMERO\", \"AFPRES_IDENT\", \"VENG\", \"VREA\", "
                          "\"VRAF\", \"HRAF\", \"AVT\" FROM \"AFLBUD\"",
                          "SELECT \"NUMERO_DOC\", \"HT\", \"SOLDEE\", \"VALIDEE\" FROM \"GAPECOM\"",
                          "SELECT COUNT(*) FROM \"QUARVO\"", "SELECT COUNT(*) FROM \"GAPLCOM\""}) {
    for (auto& row : l.lignes(sql)) out.push_back(row);
  }
  std::sort(out.begin(), out.end());
  EXPECT_EQ(l.erreur(), "");
  return out;
}

// "link rows written: N new" of an imputation's summary; -1 when there is none.
int64_t liensEcrits(const std::string& journal) {
  std::smatch m;
  static const std::regex summary("link rows written: ([0-9]+) new");
  return std::regex_search(journal, m, summary) ? std::stoll(m[1]) : -1;
}

// Every table, every column, every row: the database as it is, byte for byte of its values.
std::vector<std::string> toutesLesLignes(const fs::path& db) {
  Lecture l(db);
  std::vector<std::string> out;
  for (const auto& table : l.tables()) {
    for (auto& row : l.lignes("SELECT * FROM \"" + table + "\"")) out.push_back(table + '\t' + row);
  }
  std::sort(out.begin(), out.end());
  return out;
}

void sql(const fs::path& db, const std::string& script) {
  auto base = host::ouvrirBase(db, false);
  EXPECT_NO_THROW(base->execScript(script)) << script;
}

using ConcurrenceTest = EssaiProgramme;

TEST_F(ConcurrenceTest, TwoImputationsStartedTogetherLinkEveryPieceOnce) {
  preparer(
      {{"init", "--demo"},
       {"gen", "--projects", "20", "--pieces", std::to_string(300 / kReduction), "--lines", "3"}});
  fs::path ref = copie("seul");
  ASSERT_EQ(executer(ref / "q.db", {"impute"}, ref / "journal.txt"), 0);
  const auto attendu = resultat(ref / "q.db");
  const int64_t liens = liensEcrits(lire(ref / "journal.txt"));
  ASSERT_GT(liens, 0) << lire(ref / "journal.txt");

  for (int essai = 0; essai < 4; ++essai) {
    SCOPED_TRACE("run " + std::to_string(essai + 1));
    fs::path d = copie("ensemble");
    pid_t a = lancer(d / "q.db", {"impute"}, d / "a.txt");
    pid_t b = lancer(d / "q.db", {"impute"}, d / "b.txt");
    ASSERT_EQ(attendre(a), 0) << lire(d / "a.txt");
    ASSERT_EQ(attendre(b), 0) << lire(d / "b.txt");
    EXPECT_EQ(premieres(differences(attendu, resultat(d / "q.db"))), "");
    // Each summary counts its own rows: together, what one job alone writes.
    EXPECT_EQ(liensEcrits(lire(d / "a.txt")) + liensEcrits(lire(d / "b.txt")), liens)
        << lire(d / "a.txt") << lire(d / "b.txt");
    EXPECT_EQ(executer(d / "q.db", {"check"}, d / "check.txt"), 0) << lire(d / "check.txt");
  }
}

TEST_F(ConcurrenceTest, AnImportBesideAnImputationDoublesNothing) {
  preparer(
      {{"init", "--demo"},
       {"gen", "--projects", "20", "--pieces", std::to_string(200 / kReduction), "--lines", "3"}});
  std::ofstream(dir_ / "cf.txt", std::ios::binary) << fichierCommandes(150 / kReduction);
  fs::path ref = copie("seul", {"cf.txt"});
  ASSERT_EQ(executer(ref / "q.db", {"import", "--cf", (ref / "cf.txt").string()}, ref / "i.txt"), 0)
      << lire(ref / "i.txt");
  ASSERT_EQ(executer(ref / "q.db", {"impute"}, ref / "m.txt"), 0) << lire(ref / "m.txt");
  const auto attendu = resultat(ref / "q.db");

  for (int essai = 0; essai < 3; ++essai) {
    SCOPED_TRACE("run " + std::to_string(essai + 1));
    fs::path d = copie("ensemble", {"cf.txt"});
    pid_t import = lancer(d / "q.db", {"import", "--cf", (d / "cf.txt").string()}, d / "i.txt");
    pid_t impute = lancer(d / "q.db", {"impute"}, d / "m.txt");
    ASSERT_EQ(attendre(import), 0) << lire(d / "i.txt");
    ASSERT_EQ(attendre(impute), 0) << lire(d / "m.txt");
    EXPECT_EQ(premieres(differences(attendu, resultat(d / "q.db"))), "");
    EXPECT_EQ(executer(d / "q.db", {"check"}, d / "check.txt"), 0) << lire(d / "check.txt");
  }
}

TEST_F(ConcurrenceTest, AReviewedImputationCountsItsOwnLinksNotAnImportsBesideIt) {
  preparer({{"init", "--demo"}});
  std::ofstream(dir_ / "cf.txt", std::ios::binary) << fichierCommandes(600 / kReduction);
  std::ofstream(dir_ / "revue.txt") << "answer 1\npress VALID\nanswer Oui\n";
  // The demo's own orders only: the imported ones are numbered after them.
  const std::vector<std::string> revue{
      "impute", "--review", "--kind", "C", "--numbers", "CF26000001:CF26000009", "--script", ""};
  auto lancerRevue = [&revue](const fs::path& d) {
    std::vector<std::string> args = revue;
    args.back() = (d / "revue.txt").string();
    return lancer(d / "q.db", args, d / "r.txt");
  };
  auto resume = [](const fs::path& journal) {
    std::smatch m;
    std::string texte = lire(journal);
    static const std::regex ligne("Link rows written: [^\n]*");
    return std::regex_search(texte, m, ligne) ? m.str() : "(no summary) " + texte;
  };
  fs::path ref = copie("seule", {"cf.txt", "revue.txt"});
  ASSERT_EQ(attendre(lancerRevue(ref)), 0) << lire(ref / "r.txt");
  const std::string attendu = resume(ref / "r.txt");
  ASSERT_EQ(attendu, "Link rows written: 4 new (linked amount 6570.00)");

  for (int essai = 0; essai < 3; ++essai) {
    SCOPED_TRACE("run " + std::to_string(essai + 1));
    fs::path d = copie("ensemble", {"cf.txt", "revue.txt"});
    pid_t import = lancer(d / "q.db", {"import", "--cf", (d / "cf.txt").string()}, d / "i.txt");
    pid_t imputation = lancerRevue(d);
    ASSERT_EQ(attendre(imputation), 0) << lire(d / "r.txt");
    ASSERT_EQ(attendre(import), 0) << lire(d / "i.txt");
    EXPECT_EQ(resume(d / "r.txt"), attendu);
  }
}

TEST_F(ConcurrenceTest, AnImportWaitsForAnotherOneThenGivesUpSayingSo) {
  preparer({{"init", "--demo"}});
  std::ofstream(dir_ / "cf.txt", std::ios::binary) << fichierCommandes(5);
  fs::path d = copie("tour", {"cf.txt"});
  const std::vector<std::string> import{"--wait", "1", "import", "--cf", (d / "cf.txt").string()};
  {
    // Another program's import holds the database's turn past the wait.
    auto autre = host::ouvrirBase(d / "q.db", false);
    host::VerrouNomme tour(*autre, "import", std::chrono::milliseconds(0));
    ASSERT_TRUE(tour.tenu());
    EXPECT_EQ(executer(d / "q.db", import, d / "i.txt"), 1) << lire(d / "i.txt");
    std::string journal = lire(d / "i.txt");
    EXPECT_NE(journal.find("Une autre importation est en cours sur cette base : attente de sa fin "
                           "(au plus 1 s)"),
              std::string::npos)
        << journal;
    EXPECT_NE(journal.find("another import kept the database past the wait: nothing was imported"),
              std::string::npos)
        << journal;
    EXPECT_TRUE(fs::exists(d / "cf.txt"));
  }
  // Given back (as when the other program ends), the turn is this import's.
  EXPECT_EQ(executer(d / "q.db", import, d / "i.txt"), 0) << lire(d / "i.txt");
  EXPECT_NE(lire(d / "i.txt").find("Pieces created: 5;"), std::string::npos) << lire(d / "i.txt");
}

TEST_F(ConcurrenceTest, ADryRunWritesNothingEvenForAChangedLinkedPiece) {
  preparer({{"init", "--demo"}, {"impute"}});
  fs::path d = copie("apercu");
  // A linked order changed since it was linked, and a service without a line in its budget, for
  // which the pointing under arbitration makes one.
  sql(d / "q.db",
      "UPDATE \"GAPECOM\" SET \"HEURE_MAJ\" = '23:59:59' WHERE \"IDENT\" = '0000000401';"
      "DELETE FROM \"AFLBUD\" WHERE \"IDENT\" = '0000000214'");
  const auto avant = toutesLesLignes(d / "q.db");
  ASSERT_EQ(executer(d / "q.db", {"impute", "--from", "01/01/2026", "--arbitration", "--dry-run"},
                     d / "apercu.txt"),
            0)
      << lire(d / "apercu.txt");
  EXPECT_NE(lire(d / "apercu.txt").find("CF26000001"), std::string::npos) << lire(d / "apercu.txt");
  EXPECT_EQ(premieres(differences(avant, toutesLesLignes(d / "q.db"))), "");
}

TEST_F(ConcurrenceTest, ADatabaseThatCannotBeWrittenEndsTheCommandAndLosesNothing) {
  preparer({{"init", "--demo"}});
  std::ofstream(dir_ / "cf.txt", std::ios::binary) << fichierCommandes(20);

  // Another program holds the write lock past the wait.
  fs::path d = copie("verrou", {"cf.txt"});
  const auto avant = toutesLesLignes(d / "q.db");
  auto autre = host::ouvrirBase(d / "q.db", false);
  auto verrou = std::make_unique<host::Transaction>(*autre);
  for (const std::vector<std::string>& commande :
       {std::vector<std::string>{"--wait", "1", "import", "--cf", (d / "cf.txt").string()},
        std::vector<std::string>{"--wait", "1", "impute"}}) {
    SCOPED_TRACE(commande[2]);
    EXPECT_EQ(executer(d / "q.db", commande, d / "journal.txt"), 2) << lire(d / "journal.txt");
    std::string journal = lire(d / "journal.txt");
    EXPECT_NE(journal.find("quarvo: the database cannot be written"), std::string::npos) << journal;
    EXPECT_EQ(journal.find("sans erreur"), std::string::npos) << journal;
    EXPECT_EQ(journal.find("done"), std::string::npos) << journal;
  }
  verrou.reset();  // rolled back: the other program wrote nothing
  autre.reset();
  EXPECT_TRUE(fs::exists(d / "cf.txt"));
  EXPECT_EQ(premieres(differences(avant, toutesLesLignes(d / "q.db"))), "");

  // A database the user may read but not write. (Run as root, the commands run as "nobody", for
  // whom the file is read-only.)
  fs::path r = copie("lecture", {"cf.txt"});
  const auto intacte = toutesLesLignes(r / "q.db");
  // The folder stays open to all: SQLite keeps its shared-memory index beside the file.
  fs::permissions(r, fs::perms::all);
  fs::permissions(r / "q.db",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  if (geteuid() == 0) {
    // Another user must be able to run the program from where it was built.
    std::string essai = "runuser -u nobody -- test -x '" + std::string(QUARVO_BINARY) +
                        "' -a -r '" + std::string(QUARVO_SOURCE_DIR) + "/db/schema.sql' -a -r '" +
                        (r / "q.db").string() + "'";
    if (std::system(essai.c_str()) != 0) {
      GTEST_SKIP() << "the user nobody cannot run " << QUARVO_BINARY << " from its folder";
    }
  }
  for (const std::vector<std::string>& commande :
       {std::vector<std::string>{"import", "--cf", (r / "cf.txt").string()},
        std::vector<std::string>{"impute"}}) {
    SCOPED_TRACE(commande[0]);
    int code = geteuid() == 0 ? executerEnTantQue("nobody", r / "q.db", commande, dir_ / "ro.txt")
                              : executer(r / "q.db", commande, dir_ / "ro.txt");
    EXPECT_EQ(code, 2) << lire(dir_ / "ro.txt");
    EXPECT_NE(lire(dir_ / "ro.txt").find("quarvo: "), std::string::npos) << lire(dir_ / "ro.txt");
  }
  EXPECT_TRUE(fs::exists(r / "cf.txt"));
  EXPECT_EQ(premieres(differences(intacte, toutesLesLignes(r / "q.db"))), "");
}

// The same jobs on a server database, where writers do not take turns but run at once, each
// holding only the rows it locked: what they leave must be what the same work done in turn
// leaves, whatever their interleaving.
class EcrivainsTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    // Programs that wait for each other's locks on the clock: the sanitizer build's program,
    // some forty times slower, would wait past the server's lock timeout.
    if (kReduction > 1) GTEST_SKIP() << "real programs at once: not in the sanitizer build";
    numero_ = std::to_string(std::random_device{}());
    dir_ = fs::temp_directory_path() / ("quarvo-ecrivains-" + numero_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    if (dir_.empty()) return;
    for (const auto& nom : bases_) supprimerBasePg(nom);
    if (HasFailure()) {
      std::printf("journals kept in %s\n", dir_.c_str());
    } else {
      fs::remove_all(dir_);
    }
  }
  // A new database of the cluster, made by running `commandes` on it.
  std::string preparee(const std::string& nom,
                       const std::vector<std::vector<std::string>>& commandes) {
    bases_.push_back("quarvo_ecrivains_" + numero_ + "_" + nom);
    std::string db = nouvelleBasePg(bases_.back());
    for (const auto& args : commandes) {
      EXPECT_EQ(executer(db, args, dir_ / "preparation.txt"), 0) << lire(dir_ / "preparation.txt");
    }
    return db;
  }
  fs::path fichier(const std::string& nom, const std::string& contenu) {
    std::ofstream(dir_ / nom, std::ios::binary) << contenu;
    return dir_ / nom;
  }
  // Waits until `n` connections of database `db` wait for a row lock (up to 60 s); false if
  // they never did. Asked on a connection of its own, outside any transaction, so that each
  // question sees the server as it is.
  static bool attendreVerrous(const std::string& db, int n) {
    host::PgConnexion y(db);
    for (int i = 0; i < 600; ++i) {
      host::PgResultat r = y.executer(
          "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
          "AND wait_event_type = 'Lock'");
      if (std::stoi(std::string(r.texte(0, 0))) >= n) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  std::string numero_;
  fs::path dir_;
  std::vector<std::string> bases_;
};

TEST_P(EcrivainsTest, FourJobsAtOnceLeaveWhatTheSameJobsInTurnLeave) {
  const std::vector<std::vector<std::string>> depart{
      {"init", "--demo"}, {"gen", "--projects", "10", "--pieces", "120", "--lines", "3"}};
  const std::string commandes = fichierCommandes(60);
  // In turn: the import, then the imputation (a second of each finds nothing left to do).
  std::string seul = preparee("seul", depart);
  ASSERT_EQ(
      executer(seul, {"import", "--cf", fichier("cf.txt", commandes).string()}, dir_ / "i.txt"), 0)
      << lire(dir_ / "i.txt");
  ASSERT_EQ(executer(seul, {"impute"}, dir_ / "m.txt"), 0) << lire(dir_ / "m.txt");
  const auto attendu = resultat(seul);
  ASSERT_GT(attendu.size(), 100u);

  // At once: two imports of the same orders (each its own copy of the file, which a clean
  // import deletes) and two imputations, on overlapping projects and budget lines.
  std::string db = preparee("ensemble", depart);
  std::vector<std::pair<pid_t, fs::path>> jobs;
  for (const char* nom : {"a", "b"}) {
    fs::path f = fichier(std::string(nom) + ".txt", commandes);
    fs::path journal = dir_ / (std::string("import-") + nom + ".log");
    jobs.emplace_back(lancer(db, {"import", "--cf", f.string()}, journal), journal);
    journal = dir_ / (std::string("impute-") + nom + ".log");
    jobs.emplace_back(lancer(db, {"impute"}, journal), journal);
  }
  for (auto& [pid, journal] : jobs) EXPECT_EQ(attendre(pid), 0) << journal << ": " << lire(journal);
  EXPECT_EQ(premieres(differences(attendu, resultat(db))), "");
  EXPECT_EQ(executer(db, {"check"}, dir_ / "check.txt"), 0) << lire(dir_ / "check.txt");
  // The second import waited for the first, and said so.
  bool attente = false;
  for (const char* nom : {"a", "b"}) {
    attente = attente || lire(dir_ / (std::string("import-") + nom + ".log"))
                                 .find("Une autre importation est en cours") != std::string::npos;
  }
  EXPECT_TRUE(attente) << lire(dir_ / "import-a.log") << lire(dir_ / "import-b.log");
}

TEST_P(EcrivainsTest, TwoSavesOfOneLineAtOnceEachAddTheirLink) {
  std::string db = preparee("lien", {{"init", "--demo"}});
  // The masonry line: one document adds its order, the other its invoice; both change the
  // line's figures (committed and realised).
  const std::string ligne = "0000000213";
  const std::vector<std::pair<std::string, std::string>> saisies{{"CF26000003", "P1"},
                                                                 {"FF26000002", "P3"}};
  // The test holds the line, so that both documents reach their save before either goes on.
  host::PgConnexion x(db);
  x.executer("BEGIN");
  x.executer("SELECT 1 FROM \"AFLBUD\" WHERE \"IDENT\" = $1 FOR UPDATE", {ligne});
  std::vector<std::pair<pid_t, fs::path>> documents;
  for (const auto& [piece, onglet] : saisies) {
    fs::path script = fichier(piece + ".txt", "tab " + onglet + "\nnew LST\ncell LST 1 LST_C1 " +
                                                  piece + "\npress B_VALID_DOC\nclose\n");
    fs::path journal = dir_ / (piece + ".log");
    documents.emplace_back(lancer(db, {"link", ligne, "--script", script.string()}, journal),
                           journal);
  }
  EXPECT_TRUE(attendreVerrous(db, 2));
  x.executer("COMMIT");
  for (auto& [pid, journal] : documents) {
    EXPECT_EQ(attendre(pid), 0) << journal << ": " << lire(journal);
  }
  // Both links are on the line, and the line's figures count both (check recomputes them).
  Lecture l(db);
  EXPECT_EQ(premieres(l.lignes("SELECT \"PIECE\" FROM \"QUARVO\" WHERE \"AFLBUD_IDENT\" = '" +
                               ligne + "' ORDER BY \"PIECE\"")),
            "CF26000003\nFF26000002\n");
  EXPECT_EQ(executer(db, {"check"}, dir_ / "check.txt"), 0) << lire(dir_ / "check.txt");
}

TEST_P(EcrivainsTest, ALockOrderInversionIsADeadlockAndThePieceIsWrittenAgain) {
  const std::vector<std::vector<std::string>> depart{
      {"init", "--demo"}, {"gen", "--projects", "4", "--pieces", "24", "--lines", "3"}};
  std::string seul = preparee("seul", depart);
  ASSERT_EQ(executer(seul, {"impute"}, dir_ / "seul.txt"), 0) << lire(dir_ / "seul.txt");
  const auto attendu = resultat(seul);
  // A budget line B every piece of which has a line before it: the piece that reaches B first
  // holds its line A < B when it waits for B.
  std::string b;
  {
    Lecture l(seul);
    auto lignes = l.lignes(
        "SELECT q.\"AFLBUD_IDENT\" FROM \"QUARVO\" q JOIN (SELECT \"COMPOSANT\", "
        "\"COMPOSANT_IDENT\", MIN(\"AFLBUD_IDENT\") AS m FROM \"QUARVO\" GROUP BY "
        "\"COMPOSANT\", \"COMPOSANT_IDENT\") p ON p.\"COMPOSANT\" = q.\"COMPOSANT\" AND "
        "p.\"COMPOSANT_IDENT\" = q.\"COMPOSANT_IDENT\" GROUP BY q.\"AFLBUD_IDENT\" "
        "HAVING MAX(p.m) < q.\"AFLBUD_IDENT\" ORDER BY 1");
    ASSERT_FALSE(lignes.empty()) << l.erreur();
    b = lignes.front();
  }

  std::string db = preparee("inversion", depart);
  host::PgConnexion x(db);
  x.executer("BEGIN");
  x.executer("SELECT 1 FROM \"AFLBUD\" WHERE \"IDENT\" = $1 FOR UPDATE", {b});
  pid_t imputation = lancer(db, {"impute"}, dir_ / "impute.log");
  ASSERT_TRUE(attendreVerrous(db, 1)) << lire(dir_ / "impute.log");
  // The other order: every line before B, one of which the imputation holds. The server finds
  // the cycle and undoes the imputation's piece (it waited first), which gives its lines back.
  EXPECT_NO_THROW(
      x.executer("SELECT 1 FROM \"AFLBUD\" WHERE \"IDENT\" < $1 ORDER BY \"IDENT\" "
                 "FOR UPDATE",
                 {b}));
  x.executer("COMMIT");
  ASSERT_EQ(attendre(imputation), 0) << lire(dir_ / "impute.log");
  // The piece was written again: nothing is missing, nothing in error.
  EXPECT_EQ(premieres(differences(attendu, resultat(db))), "");
  EXPECT_EQ(executer(db, {"check"}, dir_ / "check.txt"), 0) << lire(dir_ / "check.txt");
  EXPECT_EQ(lire(dir_ / "impute.log").find("IN ERROR"), std::string::npos)
      << lire(dir_ / "impute.log");
  host::PgConnexion y(db);
  host::PgResultat r =
      y.executer("SELECT deadlocks FROM pg_stat_database WHERE datname = current_database()");
  EXPECT_GE(std::stoi(std::string(r.texte(0, 0))), 1);
}

INSTANTIATE_TEST_SUITE_P(Postgres, EcrivainsTest, ::testing::Values("postgresql"));

}  // namespace
}  // namespace quarvo
