/*
 * Finds a piece's links with control::liensPiece, turning an unknown piece into a UsageError
 * carrying its message, then prints JSON or text.
 */
#include "app/WhereCommand.h"

#include <ostream>

#include "app/Workspace.h"
#include "quarvo/control/LiensPiece.h"

namespace quarvo::app {

int runWhere(host::Session& session, const std::string& kind, const std::string& number, bool json,
             std::ostream& out) {
  control::LiensPiece vue = control::liensPiece(session, kind, number);
  if (!vue.piece.trouve()) throw UsageError(vue.piece.erreur);
  if (json) {
    // dump(-1) writes one line with no indentation. The replace handler substitutes invalid UTF-8
    // rather than throwing.
    out << control::enJson(vue).dump(-1, ' ', false,
                                     nlohmann::ordered_json::error_handler_t::replace)
        << "\n";
  } else {
    control::imprimer(vue, out);
  }
  return 0;
}

}  // namespace quarvo::app
