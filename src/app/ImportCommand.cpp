#include "app/ImportCommand.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <set>

#include "app/Console.h"
#include "app/PiloteEcran.h"
#include "app/Workspace.h"
#include "host/TexteTabule.h"
#include "host/automate/Automate.h"
#include "host/table/Table.h"
#include "host/ui/ModeleEcran.h"
#include "quarvo/control/Positions.h"
#include "quarvo/import/ImportKinds.h"
#include "quarvo/import/QUARVOImporter_auto.h"
#include "quarvo/import/TourImport.h"

namespace quarvo::app {

using namespace host;
namespace fs = std::filesystem;

CLI::App* addImportCommand(CLI::App& cli, ImportOptions& o) {
  auto* import = cli.add_subcommand(
      "import", "Import purchase pieces from tab-separated text files (format EXCEL1)");
  import->add_option("--df", o.df, "File of supplier quote requests");
  import->add_option("--cf", o.cf, "File of supplier orders");
  import->add_option("--bf", o.bf, "File of goods-received notes");
  import->add_option("--ff", o.ff, "File of supplier invoices and credit notes");
  import->add_flag("--check-only", o.checkOnly, "Control the files without importing them");
  auto* automatic = import->add_flag(
      "--auto", o.automatique,
      "Import the default files of the import settings (AFPARA IMPORT_03..06) unattended");
  for (const char* name : {"--df", "--cf", "--bf", "--ff", "--check-only"}) {
    automatic->excludes(name);
  }
  return import;
}

namespace {

// The piece table each import kind creates its pieces in, in the order of the kinds.
constexpr std::array<const char*, 4> kTablesPieces{"GAPEDEV", "GAPECOM", "GAPEBL", "GAPEFAC"};

// The document numbers a file names (its "NUMERO_DOC" column); none when it cannot be read (the
// import itself says why).
std::set<std::string> numerosDuFichier(const std::string& chemin) {
  std::set<std::string> numeros;
  std::ifstream in(chemin, std::ios::binary);
  std::string enregistrement;
  size_t lignes = 0;
  if (!lireEnregistrementTsv(in, enregistrement, lignes)) return numeros;
  auto entete = cellulesTsv(enregistrement);
  auto colonne = std::find(entete.begin(), entete.end(), "NUMERO_DOC");
  if (colonne == entete.end()) return numeros;
  auto rang = static_cast<size_t>(colonne - entete.begin());
  while (lireEnregistrementTsv(in, enregistrement, lignes)) {
    auto cellules = cellulesTsv(enregistrement);
    if (rang < cellules.size() && !cellules[rang].empty()) numeros.insert(cellules[rang]);
  }
  return numeros;
}

// How many of `numeros` are pieces of `table`.
size_t existantes(const char* table, const std::set<std::string>& numeros) {
  Table pieces(nullptr, "GESCOM", table, "IMPORT");
  size_t n = 0;
  for (const auto& numero : numeros) {
    if (pieces.chercher(3, "NUMERO_DOC", '=', Valeur::chaine(numero)) == 0) ++n;
  }
  return n;
}

// The error rows this run wrote (the session kept their keys), one table row each.
std::vector<TextRow> erreursDuPassage(Session& session) {
  std::vector<TextRow> rows;
  auto* inserees = session.insertions("IMM_ERREUR");
  if (inserees == nullptr) return rows;
  Table err(nullptr, "VOVOVA", "IMM_ERREUR", "COMMANDE");
  for (const auto& ligne : inserees->lignes) {
    // A row written by a piece rolled back is not there: it was never an error of the run.
    if (err.chercher(3, "IDENT", '=', Valeur::chaine(ligne.front())) != 0) continue;
    rows.push_back({err.valeur("COMPOSANT").toChaine(), err.valeur("CODE").toChaine(),
                    err.valeur("CMT").toChaine()});
  }
  return rows;
}

int64_t erreursEnTout() {
  Table err(nullptr, "VOVOVA", "IMM_ERREUR", "COMMANDE");
  err.effacerCriteres();
  return err.compter();
}

int importAuto(Session& session, std::ostream& out) {
  auto tour = import::tourImport();
  if (!tour) {
    out << "another import kept the database past the wait: nothing was imported\n";
    return 1;
  }
  fs::path report = QUARVOImporter_auto::cheminRapport(session.societe(), Date::today());
  std::error_code ec;
  auto sizeBefore = fs::exists(report, ec) ? fs::file_size(report, ec) : 0;
  // The files the settings name, as the automatic import reads them.
  std::vector<std::string> cherches;
  bool present = false;
  Table reglages(nullptr, "VOVOVA", "AFPARA", "IMPORT_AUTO");
  for (const auto& sorte : import::kSortesImport) {
    if (reglages.chercher(3, "CODE", '=', Valeur::chaine(sorte.parametre)) != 0) continue;
    if (reglages.valeur("PARAM1").toChaine() != "O") continue;
    std::string chemin = reglages.valeur("PARAM2").toChaine();
    if (chemin.empty()) continue;
    cherches.push_back(chemin);
    present = present || fs::is_regular_file(chemin, ec);
  }
  session.suivreInsertions("QUARVO", control::colonnesLiensSuivies());
  EvtParamVal none;
  int outcome = session.appelerModule("QUARVO-IMPORTER_AUTO", &none);
  session.executerEnAttente();
  control::imprimerLignesPassees(session, out);
  auto sizeAfter = fs::exists(report, ec) ? fs::file_size(report, ec) : 0;
  if (outcome != 0) {
    out << "errors were found but the report " << report.string()
        << " could not be written: they stay in the error table\n";
    return 1;
  }
  if (!present) {
    // Nothing to do is not a fault for an unattended job.
    if (cherches.empty()) {
      out << "nothing to import: no kind of piece is switched on with a file in the import "
             "settings (AFPARA IMPORT_03 to IMPORT_06)\n";
    } else {
      out << "nothing to import: none of the files the import settings name exists (looked for:";
      for (const auto& c : cherches) out << " " << c;
      out << ")\n";
    }
    if (sizeAfter != sizeBefore) {
      out << "error rows left by earlier imports were written to " << report.string() << "\n";
    }
    return 0;
  }
  if (sizeAfter != sizeBefore) {
    out << "errors were found: report written to " << report.string() << "\n";
    return 1;
  }
  out << "import done without error (no report written)\n";
  return 0;
}

}  // namespace

int runImport(Session& session, const ImportOptions& o, std::ostream& out) {
  if (o.automatique) return importAuto(session, out);
  const std::array<std::pair<const char*, std::string>, 4> files{{{"V_FICHIER_DF", o.df},
                                                                  {"V_FICHIER_CF", o.cf},
                                                                  {"V_FICHIER_BF", o.bf},
                                                                  {"V_FICHIER_FF", o.ff}}};
  if (std::all_of(files.begin(), files.end(), [](const auto& f) { return f.second.empty(); })) {
    throw UsageError("name at least one file (--df, --cf, --bf, --ff) or use --auto");
  }
  // The pieces already there are counted once no other import can be creating them.
  auto tour = import::tourImport();
  if (!tour) {
    out << "another import kept the database past the wait: nothing was imported\n";
    return 1;
  }
  session.suivreInsertions("IMM_ERREUR");
  session.suivreInsertions("QUARVO", control::colonnesLiensSuivies());
  std::array<std::set<std::string>, 4> numeros;
  std::array<size_t, 4> dejaLa{};
  for (size_t k = 0; k < files.size(); ++k) {
    if (files[k].second.empty()) continue;
    numeros[k] = numerosDuFichier(files[k].second);
    dejaLa[k] = existantes(kTablesPieces[k], numeros[k]);
  }
  UiDriver& terminal = session.ui();
  ModeleEcran model(session, &terminal, true);
  if (model.ouvrir("QUARVO-IMPORTER") != ModeleEcran::Ouverture::Ouverte) {
    throw UsageError("the import window could not be opened");
  }
  PiloteEcran window(model, terminal);
  // Exactly the files given: a kind not given is emptied of its default file.
  for (const auto& [field, path] : files) {
    if (!window.actif(field)) {
      if (path.empty()) continue;
      out << "the import of " << std::string(field).substr(10)
          << " files is switched off in the settings (AFPARA): " << path << " is not imported\n";
      continue;
    }
    if (!window.saisir(field, path)) {
      throw UsageError("the import window refuses " + path + ": " + window.refus());
    }
  }
  window.saisir("V_MODE", o.checkOnly ? "0" : "1");
  window.presser("VALIDATION");
  if (window.ouverte()) {
    out << "the files were refused: nothing was imported\n";
    model.fermerTout();
    return 1;
  }
  // The window has closed: its error flags are read from what it held when it closed.
  int64_t errors = 0;
  for (const char* field : {"V_ERREUR_DF", "V_ERREUR_CF", "V_ERREUR_BF", "V_ERREUR_FF"}) {
    auto it = model.champsFermes().find(field);
    if (it != model.champsFermes().end() && it->second != "0") ++errors;
  }
  // The window shows its error list when the control found errors, and only then.
  bool listeMontree = errors != 0;
  if (model.resultatFerme() != 0) ++errors;
  // The window's error list shows every row waiting for the automatic report; this run's own are
  // said apart, as the pieces it created.
  std::vector<TextRow> erreurs = erreursDuPassage(session);
  int64_t anciennes = erreursEnTout() - static_cast<int64_t>(erreurs.size());
  if (!erreurs.empty() && anciennes == 0 && listeMontree) {
    out << "Errors of this run: " << erreurs.size() << ", the error list above\n";
  } else if (!erreurs.empty()) {
    out << "Errors of this run: " << erreurs.size() << "\n";
    printTable(out, {"Kind", "Piece", "Error"}, erreurs);
  }
  if (anciennes > 0) {
    out << anciennes
        << " error row(s) of earlier runs still wait in the error list for the next automatic "
           "import's report\n";
  }
  if (!o.checkOnly) {
    size_t crees = 0;
    size_t deja = 0;
    for (size_t k = 0; k < files.size(); ++k) {
      if (numeros[k].empty()) continue;
      crees += existantes(kTablesPieces[k], numeros[k]) - dejaLa[k];
      deja += dejaLa[k];
    }
    out << "Pieces created: " << crees << "; already there, left as they were: " << deja << "\n";
    control::imprimerLignesPassees(session, out);
  }
  if (errors == 0 && erreurs.empty()) {
    out << (o.checkOnly ? "control done without error\n" : "import done without error\n");
  }
  return errors == 0 && erreurs.empty() ? 0 : 1;
}

}  // namespace quarvo::app
