#include "quarvo/imputation/Allocations.h"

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
      if (toDouble(allocations.valeur("QTE")) == 0) continue;
      parLigne[allocations.valeur("AFLBUD_IDENT").toChaine()] +=
          toMonnaie(allocations.valeur("HT"));
    }
  }
  return parLigne;
}

}  // namespace quarvo::imputation
