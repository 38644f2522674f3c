// The codes people type for what a view works on, each resolved to the identifier the module
// works with: a project by its code ("AFF001"), a budget by its code ("BU26-0001", the budget's
// "PIECE") or its identifier, a budget line by its identifier or as CODE/N (its budget's code or
// identifier, then its place in the budget: the number after the "|" of its "NUMERO"), a
// purchasing piece by its kind and its number or identifier. What names nothing, or more than one
// thing, is an outcome whose text names what was typed and, when it is ambiguous, the identifiers
// to type instead: the command line turns it into a usage error, the server into a 404 or 400.
//
// REQUIRES: a session current on the calling thread (Session::Scope): the codes are read in its
// database.
#pragma once

#include <string>

namespace quarvo::control {

// What a code names: its identifier, or why it names nothing.
struct Nomme {
  std::string ident;
  std::string erreur;  // empty when found
  bool trouve() const { return erreur.empty(); }
};

// The project's code, checked.
Nomme projetParCode(const std::string& code);
// The budget's identifier.
Nomme budgetParCode(const std::string& texte);
// The budget line's identifier.
Nomme ligneParCode(const std::string& texte);

// A purchasing piece named by its kind and its number.
struct PieceNommee {
  std::string table;           // "GAPECOM", "GAPEBL", "GAPEFAC"
  std::string ident;           // header "IDENT"
  std::string numero;          // header "NUMERO_DOC"
  std::string erreur;          // empty when found
  bool sorteInconnue = false;  // the kind names no kind of piece (rather than no such piece)
  bool trouve() const { return erreur.empty(); }
};

// `kind` is the header table or its short code (CF, BF, FF), in any case; `numero` the piece's
// identifier or document number.
PieceNommee pieceNommee(const std::string& kind, const std::string& numero);

}  // namespace quarvo::control
