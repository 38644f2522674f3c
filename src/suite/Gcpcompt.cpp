/*
 * Answers "LECTURE_SIMPLE": reads this table's settings row matching "GENRE" and "CLE" (parameters
 * 0 and 1) and returns its "VALEUR" through parameter 2.
 */
#include "suite/Gcpcompt.h"

#include "host/session/Session.h"

namespace quarvo::suite {

using namespace host;

Gcpcompt::Gcpcompt(Evt* evt) : TableInterface(evt) {
  addBranch("LECTURE_SIMPLE", [this](Evt* e) { lectureSimple(e); });
}

void Gcpcompt::lectureSimple(Evt* evt) {
  Field& result = chaine("P_VALEUR");
  evt->param(2, result, 1);
  result.set("");
  Reglages& reglages = session().reglages();
  const Row* config =
      reglages.premiere(table(), {{"GENRE", '=', Valeur::chaine(evt->valeur(0).toChaine())},
                                  {"CLE", '=', Valeur::chaine(evt->valeur(1).toChaine())}});
  if (config == nullptr) {
    erreurMethode(1, evt);
    return;
  }
  result.assign(reglages.valeur(table(), *config, "VALEUR"));
  // An empty value counts as not found, like a missing row.
  erreurMethode(result.text().empty() ? 1 : 0, evt);
}

}  // namespace quarvo::suite
