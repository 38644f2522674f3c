/*
 * Writes error rows into "IMM_ERREUR", each numbered one above the highest existing IDENT with a
 * retry when the insert fails, and builds the message for a piece abandoned after write conflicts.
 */
#include "quarvo/frame/Erreurs.h"

#include "host/UException.h"
#include "host/session/Session.h"
#include "host/table/Database.h"
#include "host/table/Table.h"
#include "host/value/Identifiant.h"

namespace quarvo::frame {

using namespace host;

void ecrireErreur(Automate& owner, const std::string& composant, const std::string& code,
                  const std::string& desig, const std::string& cmt) {
  Table erreurs(&owner, "VOVOVA", "IMM_ERREUR", "ERREUR_LOT");
  for (int essai = 0; essai < 10; ++essai) {
    erreurs.effacerCriteres();
    // lire(4) with no criteria gives the row the new number follows. On an empty table, or a
    // failed read, numbering starts at identifiant(1). A failed insert, such as another writer
    // taking that number first, rereads and tries again, ten times at most.
    int64_t dernier = erreurs.lire(4) == 0 ? toEntier(erreurs.valeur("IDENT")) : 0;
    erreurs.preparer();
    erreurs.ecrire("IDENT", Valeur::chaine(identifiant(dernier + 1)));
    erreurs.ecrire("COMPOSANT", Valeur::chaine(composant));
    erreurs.ecrire("CODE", Valeur::chaine(code));
    erreurs.ecrire("DESIG", Valeur::chaine(desig));
    erreurs.ecrire("CMT", Valeur::chaine(cmt));
    if (erreurs.inserer() == 0) return;
  }
  throw UException("no free number for an error row of " + composant + " " + code);
}

std::string texteConflit(const std::string& cause) {
  // Without a newline, find returns npos and the whole cause is kept.
  std::string premiere = cause.substr(0, cause.find('\n'));
  return "d'autres traitements écrivaient les mêmes lignes au même moment, " +
         std::to_string(kReprisesMax + 1) + " essais (" + premiere +
         "). Relancez le traitement pour elle.";
}

void ecrireErreurConflit(Automate& owner, const std::string& composant, const std::string& code,
                         const std::string& desig, const std::string& cause) {
  Transaction tx(owner.session().db());
  ecrireErreur(owner, composant, code, desig, "Pièce non écrite : " + texteConflit(cause));
  tx.commit();
}

}  // namespace quarvo::frame
