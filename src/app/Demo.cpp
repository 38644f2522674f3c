/*
 * Builds the demo and walks the user through it. runDemo first checks that a server database is
 * empty, then replaces the demo folder, creates and seeds the workspace, and opens one scoped
 * session that every later step shares. It then prints seven numbered steps, each calling another
 * command's entry point (analyse, impute, check, cancel, import, report) or a local helper. The
 * steps' order matters: the imputation runs before the budget lines are printed and checked, so
 * both show its effect. Failures are thrown rather than returned, so the function only returns 0.
 */
#include "app/Demo.h"

#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <ostream>

#include "app/AnalyseCommand.h"
#include "app/Console.h"
#include "app/FiguresCommand.h"
#include "app/ImportCommand.h"
#include "app/ImputeCommand.h"
#include "app/ReportCommand.h"
#include "app/Workspace.h"
#include "host/UException.h"
#include "host/automate/Automate.h"
#include "host/table/Bases.h"
#include "host/table/Champ.h"
#include "host/table/Table.h"
#include "host/ui/TerminalDriver.h"
#include "web/Utilisateurs.h"

namespace quarvo::app {

using namespace host;
namespace fs = std::filesystem;

namespace {

// A demo folder may be replaced only when a demo made it (it holds the marker file) or it is
// empty: a folder of the user's is never removed.
constexpr const char* kMarker = ".quarvo-demo";

// Throws when the path is a file, or a non-empty folder without the marker. Otherwise it empties
// the folder's contents and keeps the folder itself. It then creates the folder if needed and
// writes the marker, so that the next demo may replace it.
void prepareFolder(const fs::path& dir) {
  if (fs::exists(dir)) {
    if (!fs::is_directory(dir)) throw UsageError(dir.string() + " exists and is not a folder");
    // An existing empty folder without the marker is accepted, so "--dir ." in a fresh empty
    // folder works.
    if (!fs::exists(dir / kMarker) && !fs::is_empty(dir)) {
      throw UsageError(dir.string() + " exists and is not a QUARVO demo folder; choose --dir");
    }
    // Emptied rather than removed: it may be the folder the user is in ("--dir .").
    for (const auto& entree : fs::directory_iterator(dir)) fs::remove_all(entree.path());
  }
  // Creates missing parents too; it does nothing for a folder that is already there.
  fs::create_directories(dir);
  std::ofstream(dir / kMarker) << "made by quarvo demo; the folder is replaced by the next demo\n";
}

// What the downstream-chaining automaton gives back: the type code and identifier of the piece it
// found, and its outcome, which runDemo reads as found when it is 0.
struct Lookup {
  std::string typeCible;
  std::string identCible;
  int outcome;
};

// The four fields are the automaton's parameters, passed by address. After executer, TYPE_CIBLE
// and IDENT_CIBLE hold what it wrote, read back with text(). The fields are locals, so they must
// stay alive until those reads. TYPE "-2" is the supplier-order code, as kindName shows.
Lookup chainingOf(Session& s, const std::string& orderIdent) {
  Field type("TYPE", "", "", 4, Kind::Chaine, Valeur::chaine("-2"), nullptr);
  Field ident("IDENT", "", "", 4, Kind::Chaine, Valeur::chaine(orderIdent), nullptr);
  Field typeCible("TYPE_CIBLE", "", "", 4, Kind::Chaine, Valeur::chaine("0"), nullptr);
  Field identCible("IDENT_CIBLE", "", "", 4, Kind::Chaine, Valeur::chaine(""), nullptr);
  EvtParamRef evt({&type, &ident, &typeCible, &identCible});
  AutomatePtr a = s.creer("QUARVO-EXISTE_CHAINAGE_AVAL", &evt);
  a->executer(&evt);
  return {typeCible.text(), identCible.text(), a->outcome()};
}

// When the piece is not found (chercher not 0), this falls back to "table ident", for example
// "GAPEBL X". Otherwise it gives the document number and creation date.
std::string describe(Session&, const std::string& table, const std::string& ident) {
  Table t(nullptr, "GESCOM", table, "DEMO");
  if (t.chercher(3, "IDENT", '=', Valeur::chaine(ident)) != 0) return table + " " + ident;
  return "no. " + t.valeur("NUMERO_DOC").toChaine() + " of " +
         t.valeur("DATE_CREATION").toChaine() + " (identifier " + ident + ")";
}

// Same type codes as TYPE_CIBLE in chainingOf; any other code reads as "piece".
const char* kindName(const std::string& typeCode) {
  if (typeCode == "-3") return "goods-received note";
  if (typeCode == "-4") return "supplier invoice";
  if (typeCode == "-2") return "supplier order";
  return "piece";
}

// Committed, realised and remaining figures of a project's budget lines.
void printLines(std::ostream& out, const std::string& project) {
  // Selects the project's lines by AFAFFA_IDENT. VREA and VRAF are read through Champ and only
  // their first element is shown; the other columns are read directly. The three-space indent
  // lines the rows up under the step's text.
  Table lines(nullptr, "VOVOVA", "AFLBUD", "DEMO");
  lines.chercher(3, "AFAFFA_IDENT", '=', Valeur::chaine(project));
  lines.ouvrir();
  std::vector<TextRow> rows;
  while (lines.lire(1) == 0) {
    Champ vrea("VREA", lines);
    Champ vraf("VRAF", lines);
    rows.push_back({"   " + lines.valeur("IDENT").toChaine(), lines.valeur("DESIG").toChaine(),
                    lines.valeur("VBUD_D").toChaine(), lines.valeur("VENG").toChaine(),
                    vrea.at(0).text(), vraf.at(0).text(), lines.valeur("AVT").toChaine()});
  }
  printTable(
      out, {"   Line", "Designation", "Budget", "Committed", "Realised", "Remaining", "Progress %"},
      rows);
}

}  // namespace

int runDemo(const std::string& dirText, const std::string& base, std::ostream& out,
            std::ostream& err) {
  fs::path dir(dirText);
  // A base that is not a file address is a server database. It must already be empty, which is
  // checked before the folder is touched, so a refusal leaves the folder as it was.
  const bool serveur = !baseFichier(base);
  if (serveur && !ouvrirBase(base, false)->tableNames().empty()) {
    throw UsageError("database " + base +
                     " is not empty: the demo builds its data in an empty one");
  }
  prepareFolder(dir);
  // On a server the database is the address itself; otherwise it is a file inside the demo folder.
  fs::path file = serveur ? fs::path(base) : dir / "quarvo.db";
  // The commands shown are typed into a shell: an address with its options is quoted.
  const std::string cite = serveur ? "'" + file.string() + "'" : file.string();
  // The demo data is seeded before the session starts, so every step works on it.
  auto ws = Workspace::init(file);
  ws->seedDemo();
  // The last argument is whether stderr is a terminal.
  TerminalDriver ui(err, {}, isatty(STDERR_FILENO) != 0);
  Session& s = ws->startSession(ui, "DEMO", "demo");
  Session::Scope scope(s);
  // The demo's user signs in to the web server with a password of its own, made afresh for
  // every demo database and shown once below; its rights are the demo data's.
  std::string motDePasse = web::motDePasseAleatoire();
  // Any result other than Fait stops the demo before anything is printed.
  if (web::ajouterUtilisateur("demo", motDePasse) != web::Issue::Fait) {
    throw UException("the demo's user could not be added");
  }

  out << "QUARVO demo: a small company with projects, budgets and purchases was created in "
      << file.string() << ".\n\n";
  out << "1. Has a supplier order been carried forward into a later piece?\n";
  Table orders(nullptr, "GESCOM", "GAPECOM", "DEMO");
  orders.ouvrir();
  int shown = 0;
  // lire is tried before the count is checked, so at most four orders are described.
  while (orders.lire(1) == 0 && shown < 4) {
    std::string ident = orders.valeur("IDENT").toChaine();
    Lookup l = chainingOf(s, ident);
    out << "   Order " << describe(s, "GAPECOM", ident) << ": ";
    if (l.outcome == 0) {
      // Maps the target's type code to its table: "-3" gives GAPEBL, "-4" gives GAPEFAC, and
      // anything else gives GAPECOM.
      const auto* table = l.typeCible == "-3"   ? "GAPEBL"
                          : l.typeCible == "-4" ? "GAPEFAC"
                                                : "GAPECOM";
      out << "carried forward into " << kindName(l.typeCible) << " "
          << describe(s, table, l.identCible) << ".\n";
    } else {
      out << "not carried forward yet (no downstream piece).\n";
    }
    ++shown;
  }
  out << "   (from the command line: quarvo --db " << cite
      << " run QUARVO-EXISTE_CHAINAGE_AVAL -2 <order> 0 \"\")\n";

  out << "\n2. Can order CF26000001 be carried into the accounting link?\n";
  runAnalyse(s, "CF", "CF26000001", out);

  out << "\n3. Automatic imputation: every piece up to the end of the current month is pointed to\n"
         "   the budget lines of its project, then linked.\n";
  runImpute(s, ImputeOptions{}, out);
  out << "   Budget lines of project AFF001 afterwards:\n";
  printLines(out, "0000000011");

  out << "\n4. Do the committed and realised figures match the links behind them?\n";
  runCheck(s, std::nullopt, false, false, out);

  out << "\n5. The credit note AV26000001 is withdrawn from its budget line:\n";
  runCancel(s, "FF", "AV26000001", out);

  out << "\n6. Import of purchase pieces from text files (samples with a few faulty lines):\n";
  ImportOptions files;
  // Each sample is copied into the demo folder (overwriting an earlier copy), and its option is
  // pointed at the copy, so the import reads the folder's file.
  for (auto [kind, target] :
       {std::pair{"df", &files.df}, {"cf", &files.cf}, {"bf", &files.bf}, {"ff", &files.ff}}) {
    fs::path sample = dataDir() / "demo" / (std::string(kind) + "_achats.txt");
    fs::path copy = dir / sample.filename();
    fs::copy_file(sample, copy, fs::copy_options::overwrite_existing);
    *target = copy.string();
  }
  // Counts the four piece tables in the order of the message below. For example, 3 orders before
  // and 5 after prints "2 order(s)".
  auto pieces = [] {
    std::vector<int64_t> n;
    for (const char* table : {"GAPEDEV", "GAPECOM", "GAPEBL", "GAPEFAC"}) {
      Table t(nullptr, "GESCOM", table, "DEMO");
      n.push_back(t.compter());
    }
    return n;
  };
  auto before = pieces();
  runImport(s, files, out);
  auto after = pieces();
  out << "   The faulty pieces above were refused; the sound ones were created and linked: "
      << after[0] - before[0] << " quote request(s), " << after[1] - before[1] << " order(s), "
      << after[2] - before[2] << " goods-received note(s), " << after[3] - before[3]
      << " invoice(s).\n";

  out << "\n7. The purchase follow-up report of the demo projects, printed and exported:\n";
  // The report files are written into the demo folder; their paths are printed as returned.
  ReportPaths report = reportDemo(s, dir);
  out << "   printed:  " << report.pdf.string() << "\n   exported: " << report.exported.string()
      << "\n";

  out << "\nThe database stays in " << file.string() << "; look at it with for example\n"
      << "   quarvo --db " << cite << " dump AFLBUD\n"
      << "   quarvo --db " << cite << " check\n";
  out << "The web sign-in password of user demo is " << motDePasse
      << " (shown only this once; quarvo user password demo changes it).\n";
  // The page, as this very program serves it.
  std::error_code ec;
  // Reads the running program's path through /proc; on any error the command shown falls back to
  // plain "quarvo".
  fs::path programme = fs::read_symlink("/proc/self/exe", ec);
  out << "\nTo work in a browser, serve the page:\n   "
      << (ec ? std::string("quarvo") : programme.string()) << " --db " << cite
      << " serve\nthen open http://127.0.0.1:8080/ and sign in as demo with the password above.\n";
  return 0;
}

}  // namespace quarvo::app
