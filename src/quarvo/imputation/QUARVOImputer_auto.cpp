/*
 * Runs the imputation with no screen. It reads the company's month, sets the selection to
 * everything up to the last day of that month, with all piece kinds and arbitration 1. It then
 * empties the session's work tables, runs the pointing module and then the writer, and leaves.
 */
#include "quarvo/imputation/QUARVOImputer_auto.h"

#include "host/session/Session.h"
#include "quarvo/frame/Appels.h"

namespace quarvo {

using namespace host;

QUARVOImputer_auto::QUARVOImputer_auto(Evt* evt)
    : Traitmnt(evt),
      vDateMin_(chaine("VDATEMIN")),
      vDateMax_(chaine("VDATEMAX")),
      vTypePiece_(chaine("VTYPE_PIECE")),
      vArbitrage_(entier("VARBITRAGE")),
      mo_(chaine("MO")),
      an_(chaine("AN")),
      vDebMo_(date("VDEBMO")),
      vFinMo_(date("VFINMO")),
      iAfsoci_(this, "VOVOVA", "I_AFSOCI", "") {
  nomBase("VOVOVA");
  addBranch("DEBUT", [this](Evt* e) { debut(e); });
  addBranch("FAIRE_SELECTION", [this](Evt* e) { faire_selection(e); });
  addBranch("FAIRE", [this](Evt* e) { faire(e); });
}

void QUARVOImputer_auto::debut(Evt* evt) {
  // Without a company record, the run stops with error 1.
  if (frame::appeler(*this, "AFSOCI", "LECTURE_CODE", {val("SOCIETE")}) != 0) {
    erreurMethode(1, evt);
    sortir(nullptr, 0);
    return;
  }
  std::string period = iAfsoci_.valeur("MOIS_ANNEE").toChaine();
  mo_.set(period.substr(0, 2));
  an_.set(period.size() >= 6 ? period.substr(2, 4) : "");
  auto first = Date::parse("01/" + mo_.text() + "/" + an_.text());
  vDebMo_.set(first ? *first : Date());
  // With an unreadable period, both bounds are empty Dates.
  vFinMo_.set(first ? first->lastOfMonth() : Date());
  appelerProcedure("", "", "", "FAIRE_SELECTION", evt, 0);
}

void QUARVOImputer_auto::faire_selection(Evt*) {
  vDateMin_.set("");
  vDateMax_.set(vFinMo_.text());
  vTypePiece_.set("T");
  vArbitrage_.set(int64_t{1});
}

void QUARVOImputer_auto::faire(Evt* evt) {
  // Emptied first so that the pointing starts from nothing, whatever an earlier run left behind.
  for (const char* work : {"M_EAPPR", "M_LAPPR", "M_VAPPR"}) session().memoire(work).clear();
  // The proposal goes to the imputation unseen: it is not marked with levels.
  EvtParamVal selection{vDateMin_.value(),
                        vDateMax_.value(),
                        vTypePiece_.value(),
                        vArbitrage_.value(),
                        val(""),
                        val(""),
                        val(""),
                        val(0)};
  // The pointing must fill the work tables before the writer reads them.
  lancerModule("", "QUARVO", "QUARVO-POINTER_PIECES", &selection);
  lancerModule("", "QUARVO", "QUARVO-IMPUTER_PIECES", nullptr);
  erreurMethode(0, evt);
  sortir(nullptr, 0);
}

}  // namespace quarvo
