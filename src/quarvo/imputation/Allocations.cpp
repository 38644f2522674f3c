/*
 * Sums allocated amounts ("HT" of "M_VAPPR") by budget line ("AFLBUD_IDENT"), either for the lines
 * of one piece or for every piece at once. Allocations with a zero quantity are skipped. Each
 * "M_LAPPR" line ties a piece line's "NUMERO" to the allocation key "COMPOSANT|COMPOSANT_IDENT".
 */
#include "quarvo/imputation/Allocations.h"

#include <unordered_map>

#include "host/table/Table.h"

namespace quarvo::imputation {

using namespace host;

std::map<std::string, Monnaie> allocationsParLigne(Automate& owner, const std::string& piece) {
  std::map<std::string, Monnaie> parLigne;
  Table lignes(&owner, "VOVOVA", "M_LAPPR", "ALLOCATIONS");
  Table allocations(&owner, "VOVOVA", "M_VAPPR", "ALLOCATIONS");
  lignes.chercher(3, "NUMERO", '/', Valeur::chaine(piece + "|"));
  lignes.ouvrir();
  while (lignes.lire(1) == 0) {
    allocations.chercher(3, "IDENT", '=',
                         Valeur::chaine(lignes.valeur("COMPOSANT").toChaine() + "|" +
                                        lignes.valeur("COMPOSANT_IDENT").toChaine()));
    allocations.ouvrir();
    while (allocations.lire(1) == 0) {
      // A zero-quantity allocation adds nothing even when its "HT" is not zero, so a budget line
      // appears in the map only through a nonzero quantity.
      if (toDouble(allocations.valeur("QTE")) == 0) continue;
      parLigne[allocations.valeur("AFLBUD_IDENT").toChaine()] +=
          toMonnaie(allocations.valeur("HT"));
    }
  }
  return parLigne;
}

std::map<std::string, std::map<std::string, Monnaie>> allocationsParPiece(Automate& owner) {
  // The piece of each piece line ("NUMERO" is the piece's key, "|", the line's rank), by the
  // line's key in "M_VAPPR".
  std::unordered_map<std::string, std::string> pieceDeLigne;
  Table lignes(&owner, "VOVOVA", "M_LAPPR", "ALLOCATIONS");
  lignes.effacerCriteres();
  lignes.ouvrir();
  while (lignes.lire(1) == 0) {
    std::string numero = lignes.valeur("NUMERO").toChaine();
    pieceDeLigne.emplace(
        lignes.valeur("COMPOSANT").toChaine() + "|" + lignes.valeur("COMPOSANT_IDENT").toChaine(),
        numero.substr(0, numero.rfind('|')));
  }
  std::map<std::string, std::map<std::string, Monnaie>> parPiece;
  Table allocations(&owner, "VOVOVA", "M_VAPPR", "ALLOCATIONS");
  allocations.effacerCriteres();
  allocations.ouvrir();
  while (allocations.lire(1) == 0) {
    if (toDouble(allocations.valeur("QTE")) == 0) continue;
    auto it = pieceDeLigne.find(allocations.valeur("IDENT").toChaine());
    // An allocation whose key matches no piece line is left out of every piece's sums.
    if (it == pieceDeLigne.end()) continue;
    parPiece[it->second][allocations.valeur("AFLBUD_IDENT").toChaine()] +=
        toMonnaie(allocations.valeur("HT"));
  }
  return parPiece;
}

}  // namespace quarvo::imputation
