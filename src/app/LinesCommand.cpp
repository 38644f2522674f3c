/*
 * Runs the budget-line and project views from the command line: the options are checked, the
 * control layer builds the view, and the view is written as compact JSON or as a printed table.
 */
#include "app/LinesCommand.h"

#include <ostream>

#include "app/Workspace.h"
#include "quarvo/control/Lignes.h"

namespace quarvo::app {

using namespace host;

int runLines(Session& session, const LinesOptions& o, std::ostream& out) {
  if (!o.level.empty()) {
    auto seuil = frame::niveauNomme(o.level);
    // Both an unknown level name and the level Ok are refused, since the filter keeps a level or
    // worse.
    if (!seuil || *seuil == frame::Niveau::Ok) {
      throw UsageError("--level expects attention, critical or overrun, not '" + o.level + "'");
    }
  }
  if (!o.project.empty() && !o.budget.empty()) {
    throw UsageError("give a project or --budget, not both");
  }
  control::VueLignes vue = control::vueLignes(session, {o.project, o.budget, o.level});
  // An error reported by the view becomes a usage error carrying its text.
  if (!vue.erreur.empty()) throw UsageError(vue.erreur);
  if (o.json) {
    // dump(-1) writes no indentation and no line breaks; invalid UTF-8 is replaced instead of
    // throwing.
    out << control::enJson(vue).dump(-1, ' ', false,
                                     nlohmann::ordered_json::error_handler_t::replace)
        << "\n";
    return 0;
  }
  control::imprimer(vue, o.colours, out);
  return 0;
}

int runProjects(Session& session, bool json, bool colours, std::ostream& out) {
  control::VueLignes vue = control::vueProjets(session);
  if (json) {
    out << control::projetsEnJson(vue).dump(-1, ' ', false,
                                            nlohmann::ordered_json::error_handler_t::replace)
        << "\n";
    return 0;
  }
  control::imprimerProjets(vue, colours, out);
  return 0;
}

}  // namespace quarvo::app
