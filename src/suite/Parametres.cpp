/*
 * LECTURE reads into the interface record I_<table>. It reads by IDENT when parameter 0 is given,
 * otherwise the first row the session's settings hold for the table.
 */
#include "suite/Parametres.h"

#include "host/session/Session.h"

namespace quarvo::suite {

using namespace host;

Parametres::Parametres(Evt* evt) : TableInterface(evt) {
  addBranch("LECTURE", [this](Evt* e) { lecture(e); });
}

void Parametres::lecture(Evt* evt) {
  std::string ident = evt != nullptr ? evt->valeur(0).toChaine() : std::string();
  if (!ident.empty()) {
    erreurMethode(lireDans("IDENT", Valeur::chaine(ident)) ? 0 : 1, evt);
    return;
  }
  MemoryStore& record = session().memoire("I_" + table());
  // The record is cleared first, so a failed read leaves it empty.
  record.clear();
  const Row* row = session().reglages().premiere(table(), {});
  if (row == nullptr) {
    erreurMethode(1, evt);
    return;
  }
  record.remplacerPar(*row);
  erreurMethode(0, evt);
}

}  // namespace quarvo::suite
