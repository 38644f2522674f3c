/*
 * Turns a code someone typed into the identifier the module works with. Each function runs
 * searches on one table through host::Table and returns a Nomme or PieceNommee whose erreur is
 * empty only when exactly one thing was found. ligneParCode hands the part before the last '/' to
 * budgetParCode, so an unknown or ambiguous budget comes back from it unchanged. Where both an
 * identifier and a code are accepted, the identifier is tried first, so a text that is both
 * resolves as the identifier.
 */
#include "quarvo/control/Codes.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "host/table/Table.h"

namespace quarvo::control {

using namespace host;

namespace {

// The identifiers of `rows`, with what tells them apart, for a message.
std::string liste(const std::vector<std::string>& rows) {
  // Puts ", " between rows and nothing before the first: {"A", "B"} gives "A, B", and no rows give
  // an empty string.
  std::string out;
  for (const auto& r : rows) out += (out.empty() ? "" : ", ") + r;
  return out;
}

}  // namespace

// A project is named only by its code, so once a row with that code exists the code itself is the
// answer; a non-zero return from chercher is read as "not found".
Nomme projetParCode(const std::string& code) {
  Table projets(nullptr, "VOVOVA", "AFAFFA", "CODES");
  if (projets.chercher(3, "CODE", '=', Valeur::chaine(code)) != 0) {
    return Nomme{{}, "no project has the code '" + code + "'"};
  }
  return {code, {}};
}

Nomme budgetParCode(const std::string& texte) {
  Table budgets(nullptr, "VOVOVA", "AFEBUD", "CODES");
  if (budgets.chercher(3, "IDENT", '=', Valeur::chaine(texte)) == 0) return {texte, {}};
  std::vector<std::string> trouves;
  budgets.chercher(3, "PIECE", '=', Valeur::chaine(texte));
  budgets.ouvrir();
  while (budgets.lire(1) == 0) {
    // Each match is kept as "IDENT (project CODE)", so one list serves both the ambiguity message
    // and, when there is a single match, the answer.
    trouves.push_back(budgets.valeur("IDENT").toChaine() + " (project " +
                      budgets.valeur("AFAFFA_CODE").toChaine() + ")");
  }
  if (trouves.empty()) return Nomme{{}, "no budget has the code or identifier '" + texte + "'"};
  if (trouves.size() > 1) {
    return Nomme{{},
                 "the code '" + texte + "' names " + std::to_string(trouves.size()) +
                     " budgets: give one of their identifiers: " + liste(trouves)};
  }
  // The identifier is cut back out of its display text at the first space: "B7 (project AFF001)"
  // gives "B7".
  return {trouves.front().substr(0, trouves.front().find(' ')), {}};
}

Nomme ligneParCode(const std::string& texte) {
  Table lignes(nullptr, "VOVOVA", "AFLBUD", "CODES");
  if (lignes.chercher(3, "IDENT", '=', Valeur::chaine(texte)) == 0) return {texte, {}};
  // The last '/' splits the text, so everything before it, slashes included, is taken as the
  // budget's code or identifier: "BU26-0001/3" gives budget "BU26-0001" and number "3".
  auto barre = texte.rfind('/');
  if (barre == std::string::npos) {
    return Nomme{{},
                 "no budget line has the identifier '" + texte +
                     "' (a line is also named BUDGET/N: its budget's code, then its number)"};
  }
  Nomme nomme = budgetParCode(texte.substr(0, barre));
  if (!nomme.trouve()) return nomme;
  const std::string& budget = nomme.ident;
  std::string numero = texte.substr(barre + 1);
  // The key joins the resolved budget identifier, not the code typed, to the number with '|':
  // identifier X and "3" search "X|3". An empty number skips this search and falls through to the
  // listing.
  if (!numero.empty() &&
      lignes.chercher(3, "NUMERO", '=', Valeur::chaine(budget + "|" + numero)) == 0) {
    return {lignes.valeur("IDENT").toChaine(), {}};
  }
  // What the budget has: its numbered lines by number, the others (made by the imputation or the
  // import, with no number after the "|") by identifier.
  std::vector<std::string> numerotees;
  std::vector<std::string> sansNumero;
  lignes.chercher(3, "NUMERO", '/', Valeur::chaine(budget + "|"));
  lignes.ouvrir();
  while (lignes.lire(1) == 0) {
    // Each NUMERO read here is taken to begin with the budget identifier and '|'; what follows is
    // the line's number, which is empty for lines without one.
    std::string n = lignes.valeur("NUMERO").toChaine().substr(budget.size() + 1);
    std::string desig = lignes.valeur("DESIG").toChaine();
    (n.empty() ? sansNumero : numerotees)
        .push_back((n.empty() ? lignes.valeur("IDENT").toChaine() : n) + " (" + desig + ")");
  }
  std::string message = numero.empty() ? "'" + texte + "' gives no line number"
                                       : "budget " + budget + " has no line " + numero;
  if (!numerotees.empty()) message += "; its lines by number: " + liste(numerotees);
  if (!sansNumero.empty()) {
    message += "; lines without a number, by identifier: " + liste(sansNumero);
  }
  return Nomme{{}, message};
}

PieceNommee pieceNommee(const std::string& kindText, const std::string& numero) {
  struct Sorte {
    const char* table;
    const char* code;
  };
  static constexpr Sorte kSortes[] = {{"GAPECOM", "CF"}, {"GAPEBL", "BF"}, {"GAPEFAC", "FF"}};
  // Upper-cased first, so "cf", "Cf" and "CF" all select GAPECOM, and the table names match in any
  // case the same way.
  std::string kind = kindText;
  std::transform(kind.begin(), kind.end(), kind.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  const Sorte* sorte = nullptr;
  for (const auto& k : kSortes) {
    if (kind == k.table || kind == k.code) sorte = &k;
  }
  PieceNommee p;
  if (sorte == nullptr) {
    p.erreur = "unknown piece kind '" + kindText + "': give GAPECOM, GAPEBL, GAPEFAC or CF, BF, FF";
    // Setting sorteInconnue lets a caller tell a bad kind apart from a missing piece, since both
    // leave erreur set.
    p.sorteInconnue = true;
    return p;
  }
  Table entete(nullptr, "GESCOM", sorte->table, "CODES");
  // The identifier is searched first and the document number only when that fails; the header
  // values read below come from whichever search found the row.
  if (entete.chercher(3, "IDENT", '=', Valeur::chaine(numero)) != 0 &&
      entete.chercher(3, "NUMERO_DOC", '=', Valeur::chaine(numero)) != 0) {
    p.erreur =
        std::string("no ") + sorte->table + " piece has the identifier or number '" + numero + "'";
    return p;
  }
  p.table = sorte->table;
  p.ident = entete.valeur("IDENT").toChaine();
  p.numero = entete.valeur("NUMERO_DOC").toChaine();
  return p;
}

}  // namespace quarvo::control
