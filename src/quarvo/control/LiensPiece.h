// From a purchasing piece to the budget lines it is linked to, as `quarvo where` prints it and
// the server gives it (`/api/links`): each link's project, budget, line, designation, quantity
// and amount, then the piece's lines that no link covers (their service has no link of the piece
// on a line of their project) and why.
//
// REQUIRES: a session current on the calling thread (Session::Scope).
#pragma once

#include <iosfwd>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "host/session/Session.h"
#include "quarvo/control/Codes.h"

namespace quarvo::control {

struct LienDePiece {
  std::string projet;
  std::string budget;  // the budget's code
  std::string ligne;   // the budget line's identifier
  std::string numero;  // its place in the budget
  std::string designation;
  double qte = 0;
  std::string qteTexte;  // as stored
  std::string montant;
};

struct LigneNonLiee {
  std::string numero;
  std::string article;
  double qte = 0;
  std::string montant;
  std::string raison;
};

struct LiensPiece {
  PieceNommee piece;  // its `erreur` says why nothing else is set
  std::vector<LienDePiece> liens;
  std::vector<LigneNonLiee> nullePart;
};

// `kind` and `numero` as pieceNommee takes them.
LiensPiece liensPiece(host::Session& session, const std::string& kind, const std::string& numero);
nlohmann::ordered_json enJson(const LiensPiece& vue);
void imprimer(const LiensPiece& vue, std::ostream& out);

}  // namespace quarvo::control
