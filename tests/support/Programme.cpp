/*
 * Runs the quarvo program as a separate process and inspects the databases it leaves. lancer
 * starts it with its output in a log, attendre and tuer collect its end, and executer joins the
 * two. Lecture reads tables through its own connection as tab-separated, sortable text; etat,
 * parPiece and differences build on it to compare whole database states. EssaiProgramme gives each
 * test a temporary folder holding a start database built by preparer, which copie duplicates for
 * each run, and fichierCommandes generates an order file to import.
 */
#include "support/Programme.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

#include "host/table/Bases.h"

extern char** environ;

namespace quarvo::test {

// Starts `quarvo --db DB ARGS...` with its output (stdout and stderr) in `journal`.
pid_t lancer(const fs::path& db, const std::vector<std::string>& args, const fs::path& journal,
             const std::vector<std::string>& devant) {
  // The prefix words in devant come first, so runuser and env can wrap the program. mots must
  // outlive posix_spawn, because argv points into its strings.
  std::vector<std::string> mots = devant;
  for (const char* mot : {QUARVO_BINARY, "--db"}) mots.emplace_back(mot);
  mots.push_back(db.string());
  mots.insert(mots.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& m : mots) argv.push_back(m.data());
  argv.push_back(nullptr);

  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  // QUARVO_DATA_DIR is added only when the caller's environment lacks it, so an explicit setting
  // wins.
  auto donnees = [](const std::string& e) { return e.rfind("QUARVO_DATA_DIR=", 0) == 0; };
  if (std::none_of(env.begin(), env.end(), donnees)) {
    env.push_back(std::string("QUARVO_DATA_DIR=") + QUARVO_SOURCE_DIR + "/db");
  }
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard input reads /dev/null, so a prompt gets end of file instead of waiting. stdout
  // truncates the log and stderr is duplicated onto it, keeping both streams in one file.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, journal.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  // posix_spawn takes a path and does not search for the program, so the first word must be a full
  // path: either the binary or /usr/sbin/runuser. A failed spawn gives -1.
  int rc = posix_spawn(&pid, mots.front().c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// Waits for `pid`: its exit code, or 128 + the signal that ended it.
int attendre(pid_t pid) {
  int status = 0;
  // waitpid is retried when a signal interrupts it; any other failure gives -1.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // A process ended by SIGKILL, signal 9, gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int executer(const fs::path& db, const std::vector<std::string>& args, const fs::path& journal) {
  pid_t pid = lancer(db, args, journal);
  return pid < 0 ? -1 : attendre(pid);
}

int executerEnTantQue(const std::string& utilisateur, const fs::path& db,
                      const std::vector<std::string>& args, const fs::path& journal) {
  // runuser keeps the environment it is given with -p... it resets it otherwise: the data folder
  // goes on the command line's environment through env.
  pid_t pid = lancer(db, args, journal,
                     {"/usr/sbin/runuser", "-u", utilisateur, "--", "/usr/bin/env",
                      std::string("QUARVO_DATA_DIR=") + QUARVO_SOURCE_DIR + "/db"});
  return pid < 0 ? -1 : attendre(pid);
}

// Kills `pid` with SIGKILL at `moment` unless it ends before; reaps it either way.
Coup tuer(pid_t pid, Clock::time_point moment) {
  int status = 0;
  // Polls every millisecond without blocking. A process that ends before the moment is reaped and
  // reported as not killed.
  while (Clock::now() < moment) {
    if (waitpid(pid, &status, WNOHANG) == pid) return {false, Clock::now()};
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // One last check after the deadline, then the kill and a blocking reap. The flag is true only if
  // SIGKILL is what ended the process, since it may exit on its own just before the signal
  // arrives.
  if (waitpid(pid, &status, WNOHANG) == pid) return {false, Clock::now()};
  kill(pid, SIGKILL);
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return {WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL, Clock::now()};
}

std::string lire(const fs::path& file) {
  // A file that cannot be opened reads as empty text.
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Columns whose value is the time of day or the date of a run, not a result of it: the update
// stamps of pieces and links. Two uninterrupted runs of the same job differ only in these.
bool horodatage(const std::string& colonne) {
  return colonne == "DATE_MAJ" || colonne == "HEURE_MAJ";
}

std::string autreProgramme(const fs::path& db, const std::string& sql, bool creer) {
  try {
    // The script runs in one transaction on its own connection. On success this returns empty
    // text; otherwise it returns the script followed by the error.
    auto base = host::ouvrirBase(db, creer);
    host::Transaction tx(*base);
    base->execScript(sql);
    tx.commit();
    return "";
  } catch (const std::exception& e) {
    return sql + ": " + e.what();
  }
}

Lecture::Lecture(const fs::path& db) {
  try {
    db_ = host::ouvrirBase(db, false);
  } catch (const std::exception& e) {
    // A failed open leaves db_ null: lignes then returns nothing and colonnes reports no table.
    erreur_ = db.string() + ": " + e.what();
  }
}

Lecture::~Lecture() = default;

// Each row's values are joined by tabs. An error is kept in erreur_, replacing any earlier one.
std::vector<std::string> Lecture::lignes(const std::string& sql) {
  std::vector<std::string> out;
  if (!db_) return out;
  try {
    for (const auto& valeurs : db_->interroger(sql)) {
      std::string ligne;
      for (size_t i = 0; i < valeurs.size(); ++i) {
        if (i > 0) ligne += '\t';
        ligne += valeurs[i];
      }
      out.push_back(std::move(ligne));
    }
  } catch (const std::exception& e) {
    erreur_ = sql + ": " + e.what();
  }
  return out;
}

std::string Lecture::colonnes(const std::string& table) {
  std::string liste;
  host::TableStore* store = db_ ? db_->store(table) : nullptr;
  if (store == nullptr) {
    // An unknown table records the error and returns an empty list, which also makes the SELECT
    // built from it fail.
    erreur_ = "no table " + table;
    return liste;
  }
  // Timestamp columns are left out so that two runs of the same job compare equal. Other nulls
  // read as \N, keeping a null text column apart from an empty one.
  for (const auto& info : store->schema().columns()) {
    if (horodatage(info.name)) continue;
    const std::string c = "\"" + info.name + "\"";
    // Real numbers keep the text form every store gives them (a cast would give the server's
    // own); no date is empty text on every store.
    std::string lue = info.kind == host::ColKind::Real ? c
                      : info.kind == host::ColKind::Date
                          ? "coalesce(CAST(" + c + " AS TEXT), '')"
                          : "coalesce(CAST(" + c + " AS TEXT), '\\N')";
    liste += (liste.empty() ? "" : ", ") + lue;
  }
  return liste;
}

std::vector<std::string> Lecture::tables() {
  return db_ ? db_->tableNames() : std::vector<std::string>{};
}

// Every row of every table (pieces, lines, links, budgets, results, counters, staging...), as
// "TABLE<tab>values", sorted.
std::vector<std::string> etat(const fs::path& db, std::string& erreur) {
  Lecture l(db);
  std::vector<std::string> out;
  for (const auto& table : l.tables()) {
    for (auto& ligne : l.lignes("SELECT " + l.colonnes(table) + " FROM \"" + table + "\"")) {
      out.push_back(table + '\t' + ligne);
    }
  }
  // The rows are sorted so that differences can compare two states with set_difference, which
  // needs sorted input.
  std::sort(out.begin(), out.end());
  erreur = l.erreur();
  return out;
}

// The rows of `table` by the piece they belong to (`cle`, an SQL expression on the table).
ParPiece parPiece(const fs::path& db, const std::string& table, const std::string& cle) {
  Lecture l(db);
  ParPiece out;
  for (auto& ligne :
       l.lignes("SELECT " + cle + ", " + l.colonnes(table) + " FROM \"" + table + "\"")) {
    // The key is taken up to the first tab, so the key expression's value must hold none. Each
    // piece's rows are then sorted.
    auto tab = ligne.find('\t');
    out[ligne.substr(0, tab)].push_back(ligne.substr(tab + 1));
  }
  for (auto& [piece, rows] : out) std::sort(rows.begin(), rows.end());
  return out;
}

int64_t compter(const fs::path& db, const std::string& sql) {
  Lecture l(db);
  auto rows = l.lignes(sql);
  // Returns -1 when the query gives no row or fails; otherwise the first column of the first row
  // as a number.
  return rows.empty() ? -1 : std::stoll(rows.front());
}

// The rows of one state missing from the other: "-" those only in `a`, "+" those only in `b`.
std::vector<std::string> differences(const std::vector<std::string>& a,
                                     const std::vector<std::string>& b) {
  std::vector<std::string> moins, plus, out;
  // Both inputs must already be sorted, as etat leaves them. A row repeated in a counts against
  // each copy in b.
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(moins));
  std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::back_inserter(plus));
  for (auto& r : moins) out.push_back("- " + r);
  for (auto& r : plus) out.push_back("+ " + r);
  return out;
}

std::string premieres(const std::vector<std::string>& rows, size_t n) {
  std::string out;
  for (size_t i = 0; i < rows.size() && i < n; ++i) out += rows[i] + "\n";
  // With 5 rows and n = 2, the two rows are followed by "... 3 more".
  if (rows.size() > n) out += "... " + std::to_string(rows.size() - n) + " more\n";
  return out;
}

void EssaiProgramme::SetUp() {
  std::random_device rd;
  // The test's name, cut to 24 characters, plus a random number keeps the folders of concurrent
  // runs apart.
  dir_ =
      fs::temp_directory_path() /
      ("quarvo-" +
       std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()).substr(0, 24) +
       "-" + std::to_string(rd()));
  fs::create_directories(dir_);
}

void EssaiProgramme::TearDown() {
  // A failed run keeps its databases for a look.
  if (HasFailure()) {
    std::printf("databases kept in %s\n", dir_.c_str());
  } else {
    fs::remove_all(dir_);
  }
}

void EssaiProgramme::preparer(const std::vector<std::vector<std::string>>& commandes) {
  for (const auto& args : commandes) {
    // Every command runs on the same depart.db and overwrites the log each time. The log is shown
    // on the first nonzero exit.
    ASSERT_EQ(executer(dir_ / "depart.db", args, dir_ / "depart.txt"), 0)
        << lire(dir_ / "depart.txt");
  }
}

fs::path EssaiProgramme::copie(const std::string& nom, const std::vector<std::string>& fichiers) {
  fs::path dossier = dir_ / nom;
  // Removing the folder first lets a name be reused, since copy_file refuses an existing target by
  // default.
  fs::remove_all(dossier);
  fs::create_directories(dossier);
  fs::copy_file(dir_ / "depart.db", dossier / "q.db");
  // The write-ahead log can hold committed changes not yet in the main file, so the copy takes it
  // too when it exists.
  if (fs::exists(dir_ / "depart.db-wal")) {
    fs::copy_file(dir_ / "depart.db-wal", dossier / "q.db-wal");
  }
  for (const auto& f : fichiers) fs::copy_file(dir_ / f, dossier / f);
  return dossier;
}

// Each piece has four lines: three article lines and a delivery line with an empty article and
// zero figures.
std::string fichierCommandes(int pieces) {
  struct Fournisseur {
    const char* code;
    const char* articles[3];
  };
  static const Fournisseur fournisseurs[] = {
      {"ELECDIS", {"CABLE-3G2.5", "TABLEAU-ELEC", "TUBE-PER16"}},
      {"HYDROSAN", {"TUBE-PER16", "ROBINET-EQ", "CABLE-3G2.5"}},
      {"BATIMACO", {"MACO-HEURE", "MACO-HEURE", "ROBINET-EQ"}},
      {"LOCAPRO", {"NACELLE-JOUR", "NACELLE-JOUR", "TABLEAU-ELEC"}}};
  static const char* budgets[][2] = {{"AFF001", "BU26-0001"}, {"AFF002", "MANUEL"}};
  std::string out =
      "NUMERO_DOC\tDATE_CREATION\tFOURNISSEUR\tAFFAIRE\tBUDGET\tARTICLE\tDESIG\tQTE\tPUHT\t"
      "TAUX_REMISE\tTAUX_TVA\tREFERENCE\tORIGINE\tDEMANDEUR\tSOLDE\n";
  char date[16];
  for (int p = 0; p < pieces; ++p) {
    // The supplier changes with every piece. The job alternates every four pieces: AFF001 with
    // budget BU26-0001, then AFF002 with MANUEL.
    const Fournisseur& f = fournisseurs[p % 4];
    const char* affaire = budgets[(p / 4) % 2][0];
    const char* budget = budgets[(p / 4) % 2][1];
    // The day p % 28 + 1 runs from 1 to 28 and the month p % 11 + 2 from 2 to 12, so every date is
    // valid.
    std::snprintf(date, sizeof date, "%02d/%02d/2026", p % 28 + 1, p % 11 + 2);
    // For p = 0 the number is CF27000000: 1000000 + p keeps six digits once the leading 1 is cut.
    std::string debut = "CF27" + std::to_string(1000000 + p).substr(1) + '\t' + date + '\t' +
                        f.code + '\t' + affaire + '\t';
    std::string fin = "\tRéf. " + std::to_string(p) + "\t\t" + (p % 3 == 0 ? "TECH01" : "") + '\t' +
                      (p % 5 == 0 ? "1" : "0") + '\n';
    for (int l = 0; l < 3; ++l) {
      // Every seventh piece leaves the budget off its third line. For p = 0 and l = 0, the line
      // has QTE 1, PUHT 10,25 and discount 0.
      out += debut + (l == 2 && p % 7 == 0 ? "" : budget) + '\t' + f.articles[l] + "\t\t" +
             std::to_string(1 + (p + l) % 5) + '\t' + std::to_string(10 + p % 50) + ",25\t" +
             std::to_string(p % 4 * 5) + "\t20" + fin;
    }
    out += debut + "\t\tLivraison sur chantier\t0\t0\t0\t0" + fin;
  }
  return out;
}

}  // namespace quarvo::test
