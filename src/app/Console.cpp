/*
 * Shared helpers for the commands: printTable prints one heading row above the body rows as a
 * single aligned table, and findPiece turns a piece kind and identifier into a PieceArg, throwing
 * UsageError when no piece matches.
 */
#include "app/Console.h"

#include <ostream>

#include "app/Workspace.h"
#include "host/Texte.h"
#include "quarvo/control/Codes.h"

namespace quarvo::app {

using namespace host;

void printTable(std::ostream& out, const TextRow& heading, const std::vector<TextRow>& rows) {
  std::vector<TextRow> all{heading};
  all.insert(all.end(), rows.begin(), rows.end());
  out << tableauAligne(all);
}

PieceArg findPiece(const std::string& kind, const std::string& ident) {
  control::PieceNommee p = control::pieceNommee(kind, ident);
  if (!p.trouve()) throw UsageError(p.erreur);
  return {p.table, p.ident, p.numero};
}

}  // namespace quarvo::app
