/*
 * Answers "REGROUPEMENT_ACHAT": finds the "AFREGACH" grouping for a criterion and key and returns
 * its "AFPRES_IDENT" through parameter 5, with error 1 when the key is empty or no grouping
 * matches.
 */
#include "suite/Afpara.h"

#include "host/session/Session.h"

namespace quarvo::suite {

using namespace host;

Afpara::Afpara(Evt* evt) : TableInterface(evt) {
  addBranch("REGROUPEMENT_ACHAT", [this](Evt* e) { regroupementAchat(e); });
}

void Afpara::regroupementAchat(Evt* evt) {
  Field& service = chaine("P_PRESTATION");
  evt->param(5, service, 1);
  service.set("");
  int64_t criterion = toEntier(evt->valeur(0));
  // A criterion outside 1..3 counts as 0 and takes its key from parameter 1; otherwise from
  // criterion + 1, so criterion 2 reads parameter 3.
  if (criterion < 1 || criterion > 3) criterion = 0;
  std::string key = evt->valeur(criterion == 0 ? 1 : static_cast<int>(criterion) + 1).toChaine();
  if (key.empty()) {
    erreurMethode(1, evt);
    return;
  }
  Reglages& reglages = session().reglages();
  const Row* grouping = reglages.premiere("AFREGACH", {{"CRITERE", '=', Valeur::entier(criterion)},
                                                       {"CLE_IDENT", '=', Valeur::chaine(key)}});
  if (grouping == nullptr) {
    erreurMethode(1, evt);
    return;
  }
  service.assign(reglages.valeur("AFREGACH", *grouping, "AFPRES_IDENT"));
  erreurMethode(0, evt);
}

}  // namespace quarvo::suite
