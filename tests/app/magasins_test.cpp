// The program on each store: the same work gives the same tables, the same report and the same
// demo, whichever store holds the database.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "host/table/Bases.h"
#include "support/Programme.h"
#include "support/TestSession.h"

namespace quarvo {
namespace {

namespace fs = std::filesystem;

// A dump without the columns that hold the time of a run (test::horodatage).
std::string sansHorodatage(const std::string& dump) {
  std::vector<bool> garder;
  std::string out;
  size_t debut = 0;
  for (bool entete = true; debut < dump.size(); entete = false) {
    size_t fin = dump.find('\n', debut);
    if (fin == std::string::npos) fin = dump.size();
    std::string ligne = dump.substr(debut, fin - debut);
    debut = fin + 1;
    size_t colonne = 0, pos = 0;
    std::string gardee;
    while (true) {
      size_t tab = ligne.find('\t', pos);
      std::string champ =
          ligne.substr(pos, tab == std::string::npos ? std::string::npos : tab - pos);
      if (entete) garder.push_back(!test::horodatage(champ));
      if (colonne >= garder.size() || garder[colonne]) gardee += champ + '\t';
      ++colonne;
      if (tab == std::string::npos) break;
      pos = tab + 1;
    }
    out += gardee + '\n';
  }
  return out;
}

// The parameter names the store compared with the embedded one.
class MagasinsTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    numero_ = std::to_string(std::random_device{}());
    dir_ = fs::temp_directory_path() / ("quarvo-magasins-" + numero_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    for (const auto& nom : bases_) test::supprimerBasePg(nom);
    fs::remove_all(dir_);
  }
  // A new empty database of the store under test.
  std::string base(const std::string& suffixe) {
    bases_.push_back("quarvo_magasins_" + numero_ + "_" + suffixe);
    return test::nouvelleBasePg(bases_.back());
  }
  // Runs quarvo on `db`: its output, the test failing when it does not end well.
  std::string quarvo(const std::string& db, const std::vector<std::string>& args) {
    fs::path journal = dir_ / "journal.txt";
    int code = test::executer(db, args, journal);
    std::string sortie = test::lire(journal);
    EXPECT_EQ(code, 0) << args.front() << ": " << sortie;
    return sortie;
  }
  std::string numero_;
  fs::path dir_;
  std::vector<std::string> bases_;
};

TEST_P(MagasinsTest, TheSameWorkGivesTheSameTablesAndReport) {
  const std::string fichier = (dir_ / "q.db").string();
  const std::string serveur = base("travail");
  std::map<std::string, std::string> vu;
  for (const std::string& db : {fichier, serveur}) {
    SCOPED_TRACE(db);
    const std::string sortie = (dir_ / (db == fichier ? "sqlite" : "serveur")).string();
    quarvo(db, {"init", "--demo"});
    quarvo(db, {"gen", "--projects", "3", "--pieces", "30", "--lines", "3"});
    quarvo(db, {"impute"});
    quarvo(db, {"--out", sortie, "report", "--export", sortie + "/suivi.txt"});
    std::string tables;
    for (const char* t : {"AFLBUD", "QUARVO", "AFRESU", "AFMOUV", "ZUMNDOC", "GAPECOM"}) {
      tables += sansHorodatage(quarvo(db, {"dump", t}));
    }
    std::string cle = db == fichier ? "sqlite" : "serveur";
    vu[cle + " tables"] = tables;
    vu[cle + " report"] = test::lire(sortie + "/suivi.txt");
    EXPECT_NE(quarvo(db, {"check"}).find("matches its links"), std::string::npos);
  }
  EXPECT_GT(vu["sqlite tables"].size(), 10000u);
  EXPECT_EQ(vu["serveur tables"], vu["sqlite tables"]);
  EXPECT_GT(vu["sqlite report"].size(), 1000u);
  EXPECT_EQ(vu["serveur report"], vu["sqlite report"]);
}

// The demo builds its database at the address given, its files in the folder, and refuses a
// database that holds anything.
TEST_P(MagasinsTest, TheDemoRunsOnAnEmptyDatabaseOfTheServerOnly) {
  const std::string db = base("demo");
  std::string sortie = quarvo(db, {"demo", "--dir", (dir_ / "demo").string()});
  EXPECT_NE(sortie.find("quarvo --db '" + db + "' check"), std::string::npos) << sortie;
  EXPECT_TRUE(fs::exists(dir_ / "demo" / "suivi_achats.pdf"));
  EXPECT_FALSE(fs::exists(dir_ / "demo" / "quarvo.db"));
  fs::path journal = dir_ / "encore.txt";
  EXPECT_EQ(test::executer(db, {"demo", "--dir", (dir_ / "encore").string()}, journal), 2);
  EXPECT_NE(test::lire(journal).find("is not empty"), std::string::npos);
}

// A copy to the server and back gives every table as it was, row for row; a copy onto a
// database that holds anything is refused and writes nothing.
TEST_P(MagasinsTest, ACopyToTheServerAndBackKeepsEveryTable) {
  const std::string depart = (dir_ / "depart.db").string();
  const std::string retour = (dir_ / "retour.db").string();
  const std::string serveur = base("copie");
  quarvo(depart, {"init", "--demo"});
  quarvo(depart, {"gen", "--projects", "2", "--pieces", "20", "--lines", "2"});
  quarvo(depart, {"impute"});
  EXPECT_NE(quarvo(depart, {"copy", "--to", serveur}).find("row(s) copied into"),
            std::string::npos);
  quarvo(serveur, {"copy", "--to", retour});
  std::vector<std::string> tables = test::Lecture(depart).tables();
  ASSERT_GT(tables.size(), 50u);
  for (const auto& t : tables) {
    std::string avant = quarvo(depart, {"dump", t});
    EXPECT_EQ(quarvo(serveur, {"dump", t}), avant) << t;
    EXPECT_EQ(quarvo(retour, {"dump", t}), avant) << t;
  }
  fs::path journal = dir_ / "refus.txt";
  EXPECT_EQ(test::executer(depart, {"copy", "--to", serveur}, journal), 2);
  EXPECT_NE(test::lire(journal).find("is not empty"), std::string::npos) << test::lire(journal);
}

// Outputs where none is named go beside a database file; a server's database has no folder, so
// they go to the current one (or to --out).
TEST_P(MagasinsTest, OutputsOfAServerDatabaseGoToTheCurrentFolder) {
  const std::string db = base("sorties");
  quarvo(db, {"init", "--demo"});
  const std::string commande =
      "cd '" + dir_.string() + "' && QUARVO_DATA_DIR=" + QUARVO_SOURCE_DIR + "/db " +
      QUARVO_BINARY + " --db '" + db + "' report --from 01/01/2026 >journal.txt 2>&1";
  ASSERT_EQ(std::system(commande.c_str()), 0) << test::lire(dir_ / "journal.txt");
  EXPECT_TRUE(fs::exists(dir_ / "VOVOVA" / "demo.$so" / "IMPETAT1.pdf"))
      << test::lire(dir_ / "journal.txt");
}

// A connection lost in the middle of a job ends the command with exit 2, saying so, and leaves
// no piece half-written: the figures agree with the links afterwards.
TEST_P(MagasinsTest, ALostConnectionEndsTheJobWithNothingHalfWritten) {
  const std::string db = base("perdue");
  quarvo(db, {"init", "--demo"});
  quarvo(db, {"gen", "--projects", "5", "--pieces", std::to_string(800 / test::kReduction),
              "--lines", "3"});
  fs::path journal = dir_ / "imputation.txt";
  pid_t pid = test::lancer(db, {"impute"}, journal);
  ASSERT_GT(pid, 0);
  // Once the job has written links, every connection to its database is cut by the server.
  auto admin = host::ouvrirBase(db, false);
  auto debut = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - debut < std::chrono::seconds(60)) {
    auto liens = admin->interroger(R"(SELECT count(*) FROM "QUARVO")");
    if (std::stoll(liens.at(0).at(0)) > 50) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  admin->interroger(
      "SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
      "WHERE datname = current_database() AND pid <> pg_backend_pid()");
  int code = test::attendre(pid);
  const std::string sortie = test::lire(journal);
  if (code == 0) GTEST_SKIP() << "the job ended before its connection was cut";
  EXPECT_EQ(code, 2) << sortie;
  EXPECT_NE(sortie.find("connection to the PostgreSQL database was lost"), std::string::npos)
      << sortie;
  EXPECT_NE(quarvo(db, {"check"}).find("matches its links"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Postgres, MagasinsTest, ::testing::Values("postgresql"));

}  // namespace
}  // namespace quarvo
