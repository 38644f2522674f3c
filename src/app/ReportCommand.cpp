/*
 * Drives the purchase follow-up report's selection screen without a user. The options are checked
 * first, then typed into the screen's fields so that each field's handler runs, and the OK button
 * is pressed once per export file and once for the PDF. Before each press, VSORTIE picks the
 * export (0) or the print (1), and the target file is removed, so that its presence afterwards
 * with a non-zero size shows that this press wrote it. The first failure skips the outputs that
 * follow, and the paths actually written are handed back through ReportPaths.
 */
#include "app/ReportCommand.h"

#include <ostream>
#include <sstream>

#include "app/Codes.h"
#include "app/PiloteEcran.h"
#include "app/Workspace.h"
#include "host/automate/Automate.h"
#include "host/automate/Edition_etat.h"
#include "host/automate/Seletat.h"
#include "host/table/Table.h"
#include "host/ui/ModeleEcran.h"

namespace quarvo::app {

using namespace host;
namespace fs = std::filesystem;

namespace {

std::string date(const std::string& option, const std::string& text) {
  auto d = Date::parse(text);
  // Both an unparsable text and an empty parsed date are refused.
  if (!d || d->empty()) throw UsageError(option + " expects a date dd/mm/yyyy, not '" + text + "'");
  return d->text();
}

// A file counts as written only if it exists with a non-zero size; the error_code keeps both calls
// from throwing.
bool ecrit(const fs::path& file) {
  std::error_code ec;
  return fs::exists(file, ec) && fs::file_size(file, ec) > 0;
}

}  // namespace

int runReport(Session& session, const ReportOptions& o, std::ostream& out, ReportPaths* paths) {
  Session::Scope scope(session);
  // Empty keeps the screen's defaults; otherwise the value must be exactly five characters, each 0
  // or 1, e.g. "11010".
  if (!o.options.empty() &&
      (o.options.size() != 5 || o.options.find_first_not_of("01") != std::string::npos)) {
    throw UsageError(
        "--options expects five 0/1 characters (page per project, lines, pieces, "
        "recapitulation 1, recapitulation 2), not '" +
        o.options + "'");
  }
  bool criterionKnown = false;
  // The criterion is checked against Seletat's own list of codes.
  for (const auto& [code, label] : Seletat::criteres()) criterionKnown |= code == o.criterion;
  if (!criterionKnown) throw UsageError("unknown --criterion '" + o.criterion + "'");
  if (!o.project.empty() && !o.budget.empty()) {
    throw UsageError("give --project or --budget, not both");
  }
  std::string state = o.states;
  std::string closed;
  // The states split at the first colon: "NC:O" gives state NC with closed O, while "C" has no
  // closed part.
  if (auto colon = state.find(':'); colon != std::string::npos) {
    closed = state.substr(colon + 1);
    state = state.substr(0, colon);
  }
  if (!state.empty() && state != "T" && state != "A" && state != "NC" && state != "NA" &&
      state != "C") {
    throw UsageError("--states expects T, A, NC, NA or C (with :O for closed budgets), not '" +
                     o.states + "'");
  }
  // Called only for its check of the project code.
  if (!o.project.empty()) projetParCode(o.project);
  std::string budgetProject;
  std::string budgetIdent;
  if (!o.budget.empty()) {
    // The budget brings its project, because the screen needs the project code typed before the
    // budget identifier.
    budgetIdent = budgetParCode(o.budget);
    Table budget(nullptr, "VOVOVA", "AFEBUD", "REPORT");
    budget.chercher(3, "IDENT", '=', Valeur::chaine(budgetIdent));
    budgetProject = budget.valeur("AFAFFA_CODE").toChaine();
  }

  UiDriver& terminal = session.ui();
  ModeleEcran model(session, &terminal, true);
  if (model.ouvrir("QUARVO-SELETAT1") != ModeleEcran::Ouverture::Ouverte) {
    throw UsageError("the report screen QUARVO-SELETAT1 could not be opened");
  }
  PiloteEcran screen(model, terminal);
  // Typed as a person types them: each field's handler runs (the criterion enables the
  // recapitulations, the print options follow their rules).
  auto poser = [&](const std::string& field, const std::string& value) {
    if (!screen.saisir(field, value)) {
      throw UsageError("the report screen refuses " + field + " = '" + value +
                       "': " + screen.refus());
    }
  };
  if (!o.from.empty()) poser("VDATEMIN", date("--from", o.from));
  if (!o.to.empty()) poser("VDATEMAX", date("--to", o.to));
  if (!o.project.empty()) {
    poser("VAFFA_CHOIX", "A");
    poser("VAFFA_CODE", o.project);
  }
  if (!o.budget.empty()) {
    poser("VAFFA_CHOIX", "B");
    poser("VAFFA_CODE", budgetProject);
    poser("VAFEBUD_IDENT", budgetIdent);
  }
  poser("VCLASSEMENT", o.criterion);
  if (!o.options.empty()) {
    const char* names[] = {"VFOLIO", "VCORPS", "VCORPS2", "VRECAP1", "VRECAP2"};
    for (size_t i = 0; i < 5; ++i) poser(names[i], std::string(1, o.options[i]));
  }
  if (!state.empty()) {
    poser("VETAT", state);
    // State C sets the closed flag VCLOS2 and the other states set VCLOS; any closed part other
    // than O types N.
    poser(state == "C" ? "VCLOS2" : "VCLOS", closed == "O" ? "O" : "N");
  }
  poser("VPERIO_ANT", o.beforePeriod ? "1" : "0");
  if (o.levels) poser("VNIVEAUX", "1");

  ReportPaths done;
  int rc = 0;
  // For each export, the screen's current VFICHIER is read back after any typing, which is the
  // saved file when the entry is empty, and the old file is removed before the press.
  for (const auto& exportFile : o.exports) {
    if (rc != 0) break;
    if (!exportFile.empty()) poser("VFICHIER", exportFile);
    fs::path file = screen.valeur("VFICHIER");
    std::error_code ec;
    fs::remove(file, ec);
    poser("VSORTIE", "0");
    if (!screen.presser("VALID") || !ecrit(file)) {
      rc = 1;
    } else {
      if (done.exported.empty()) done.exported = file;
      out << "report exported to " << file.string() << "\n";
    }
  }
  // The print runs when asked for, or when no export was asked for, and only if every export
  // succeeded.
  if (rc == 0 && (o.print || o.exports.empty())) {
    // An empty --print path means the default destination of IMPETAT1.
    fs::path pdf = o.print && !o.print->empty() ? fs::path(*o.print)
                                                : Edition_etat::destination(session, "IMPETAT1");
    Edition_etat::Destination destination(session, pdf);
    std::error_code ec;
    fs::remove(pdf, ec);
    poser("VSORTIE", "1");
    if (!screen.presser("VALID") || !ecrit(pdf)) {
      rc = 1;
    } else {
      done.pdf = pdf;
      out << "report printed to " << pdf.string() << "\n";
    }
  }
  // All screens are closed before the paths are handed back, whether or not an output failed.
  model.fermerTout();
  if (paths != nullptr) *paths = done;
  return rc;
}

ReportPaths reportDemo(Session& session, const fs::path& dir) {
  Session::Scope scope(session);
  ReportOptions o;
  // The year is the last four characters of a six-character MOIS_ANNEE, e.g. "032026" gives 2026;
  // the fixed year stays when the company or that value is missing.
  std::string year = "2026";
  Table company(nullptr, "VOVOVA", "AFSOCI", "REPORT");
  if (company.chercher(3, "CODE", '=', Valeur::chaine(session.societe())) == 0) {
    std::string mois = company.valeur("MOIS_ANNEE").toChaine();
    if (mois.size() == 6) year = mois.substr(2);
  }
  o.from = "01/01/" + year;
  o.to = "31/12/" + year;
  o.criterion = "AFCLIE";
  o.options = "11111";
  o.print = (dir / "suivi_achats.pdf").string();
  o.exports = {(dir / "suivi_achats.xlsx").string()};
  std::ostringstream quiet;
  ReportPaths paths;
  // The messages go to a discarded stream and the return code is not checked; the returned paths
  // show which outputs were written.
  runReport(session, o, quiet, &paths);
  return paths;
}

}  // namespace quarvo::app
