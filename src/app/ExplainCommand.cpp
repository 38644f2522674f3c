/*
 * Prints a budget line's explanation as text, or as JSON with invalid UTF-8 replaced, and returns
 * 1 when the explanation records a gap.
 */
#include "app/ExplainCommand.h"

#include <ostream>

#include "app/Workspace.h"
#include "quarvo/control/Explication.h"

namespace quarvo::app {

int runExplain(host::Session& session, const std::string& ident, bool json, std::ostream& out) {
  control::Explication e = control::expliquer(session, ident);
  if (!e.erreur.empty()) throw UsageError(e.erreur);
  if (json) {
    out << e.donnees.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
  } else {
    out << e.texte;
  }
  return e.ecarts ? 1 : 0;
}

}  // namespace quarvo::app
