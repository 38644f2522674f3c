#include "host/automate/Traitmnt.h"

#include "host/session/Session.h"

namespace quarvo::host {

void Traitmnt::executer(Evt* evt) {
  EvtParamVal none;
  Evt* e = evt != nullptr ? evt : &none;
  // The settings it reads are read once for its whole run.
  Reglages::Lot lot(session().reglages());
  for (const char* label : {"INIT", "DEBUT", "FAIRE"}) {
    if (termine()) break;
    raise(label, e);
  }
  sortir();
}

}  // namespace quarvo::host
