#include "app/Codes.h"

#include <vector>

#include "app/Workspace.h"
#include "host/table/Table.h"

namespace quarvo::app {

using namespace host;

namespace {

// The identifiers of `rows`, with what tells them apart, for a message.
std::string liste(const std::vector<std::string>& rows) {
  std::string out;
  for (const auto& r : rows) out += (out.empty() ? "" : ", ") + r;
  return out;
}

}  // namespace

std::string projetParCode(const std::string& code) {
  Table projets(nullptr, "VOVOVA", "AFAFFA", "CODES");
  if (projets.chercher(3, "CODE", '=', Valeur::chaine(code)) != 0) {
    throw UsageError("no project has the code '" + code + "'");
  }
  return code;
}

std::string budgetParCode(const std::string& texte) {
  Table budgets(nullptr, "VOVOVA", "AFEBUD", "CODES");
  if (budgets.chercher(3, "IDENT", '=', Valeur::chaine(texte)) == 0) return texte;
  std::vector<std::string> trouves;
  budgets.chercher(3, "PIECE", '=', Valeur::chaine(texte));
  budgets.ouvrir();
  while (budgets.lire(1) == 0) {
    trouves.push_back(budgets.valeur("IDENT").toChaine() + " (project " +
                      budgets.valeur("AFAFFA_CODE").toChaine() + ")");
  }
  if (trouves.empty()) throw UsageError("no budget has the code or identifier '" + texte + "'");
  if (trouves.size() > 1) {
    throw UsageError("the code '" + texte + "' names " + std::to_string(trouves.size()) +
                     " budgets: give one of their identifiers: " + liste(trouves));
  }
  return trouves.front().substr(0, trouves.front().find(' '));
}

std::string ligneParCode(const std::string& texte) {
  Table lignes(nullptr, "VOVOVA", "AFLBUD", "CODES");
  if (lignes.chercher(3, "IDENT", '=', Valeur::chaine(texte)) == 0) return texte;
  auto barre = texte.rfind('/');
  if (barre == std::string::npos) {
    throw UsageError("no budget line has the identifier '" + texte +
                     "' (a line is also named BUDGET/N: its budget's code, then its number)");
  }
  std::string budget = budgetParCode(texte.substr(0, barre));
  std::string numero = texte.substr(barre + 1);
  if (!numero.empty() &&
      lignes.chercher(3, "NUMERO", '=', Valeur::chaine(budget + "|" + numero)) == 0) {
    return lignes.valeur("IDENT").toChaine();
  }
  // What the budget has: its numbered lines by number, the others (made by the imputation or the
  // import, with no number after the "|") by identifier.
  std::vector<std::string> numerotees;
  std::vector<std::string> sansNumero;
  lignes.chercher(3, "NUMERO", '/', Valeur::chaine(budget + "|"));
  lignes.ouvrir();
  while (lignes.lire(1) == 0) {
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
  throw UsageError(message);
}

}  // namespace quarvo::app
