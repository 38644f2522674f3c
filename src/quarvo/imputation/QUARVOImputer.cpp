/*
 * Runs the interactive imputation screen: a selection tab, a proposal tab and a confirmation tab
 * over the session's work tables "M_EAPPR", "M_LAPPR" and "M_VAPPR". Moving from P1 to P2 runs
 * "DEPOINTER_PIECES" then "POINTER_PIECES", which fill those tables and the error list. The person
 * can open a piece's detail to split it, or toggle whether each piece is imputed. Validation calls
 * the imputation writer module. Every exit goes through "TERMINE", which empties the tables.
 * `vPointer_` ("O" once pointed, "N" once emptied) keeps pointing and emptying from running twice,
 * and `pieceOuverte_` with `repartitionOuverte_` detects a change made in the detail.
 */
#include "quarvo/imputation/QUARVOImputer.h"

#include "host/Execute.h"
#include "host/session/Session.h"
#include "host/ui/Ecran.h"
#include "quarvo/frame/Appels.h"
#include "quarvo/frame/PieceKinds.h"

namespace quarvo {

using namespace host;
using frame::appeler;

namespace {

// The seven bound fields of the selection, editable on P1 only (see onglets).
const char* const kBornes[] = {"BORNE1", "BORNE2", "BORNE3", "BORNE4",
                               "BORNE5", "BORNE6", "BORNE7"};

}  // namespace

QUARVOImputer::QUARVOImputer(Evt* evt)
    : Seletat(evt),
      vtypePiece_(chaine("VTYPE_PIECE", "Pièces", "T")),
      vnummin_(chaine("VNUMMIN", "Du numéro")),
      vnummax_(chaine("VNUMMAX", "Au numéro")),
      vexplications_(chaine("VEXPLICATIONS")),
      vpiece_(chaine("VPIECE", "Pièce")),
      mo_(chaine("MO")),
      an_(chaine("AN")),
      vDateFin_(date("V_DATE_FIN")),
      vPointer_(chaine("V_POINTER")),
      vOngletPrecedent_(chaine("V_ONGLETPRECEDENT")),
      vEComposant_(chaine("V_ECOMPOSANT")),
      vZumdev_(chaine("V_ZUMDEV")),
      vChoix_(chaine("V_CHOIX")),
      eappr_(this, "VOVOVA", "M_EAPPR", ""),
      erreurs_(this, "VOVOVA", "IMM_ERREUR", "") {
  // Each branch maps an event label to its method, so a label passed to executer or
  // appelerProcedure runs that method.
  nomBase("VOVOVA");
  nomEcran("IMPUTER");
  addBranch("INIT", [this](Evt* e) { init(e); });
  addBranch("AVANT_DEBUT", [this](Evt* e) { avant_debut(e); });
  addBranch("DEBUT", [this](Evt* e) { debut(e); });
  addBranch("DEBUT_ACTIVATION", [this](Evt* e) { debut_activation(e); });
  addBranch("BORNE(1,7)", [this](Evt* e) { borne__1__7(e); });
  addBranch("VDATEMIN", [this](Evt* e) { vdatemin(e); });
  addBranch("VDATEMAX", [this](Evt* e) { vdatemax(e); });
  addBranch("VNUMMIN", [this](Evt* e) { vnummin(e); });
  addBranch("VNUMMAX", [this](Evt* e) { vnummax(e); });
  addBranch("VAFFA_TOUTES", [this](Evt* e) { vaffa_toutes(e); });
  addBranch("VAFFA_CODE_CHOISIR", [this](Evt* e) { vaffa_code_choisir(e); });
  addBranch("RECULER", [this](Evt* e) { reculer(e); });
  addBranch("AVANCER", [this](Evt* e) { avancer(e); });
  addBranch("P1", [this](Evt* e) { p1(e); });
  addBranch("P2", [this](Evt* e) { p2(e); });
  addBranch("P3", [this](Evt* e) { p3(e); });
  addBranch("LST_LISTE_VIDE", [this](Evt* e) { lst_liste_vide(e); });
  addBranch("LST_LISTE_PLEINE", [this](Evt* e) { lst_liste_pleine(e); });
  addBranch("LST_SELECTION", [this](Evt* e) { lst_selection(e); });
  addBranch("LST_C5", [this](Evt* e) { lst_c5(e); });
  addBranch("VALIDATION", [this](Evt* e) { validation(e); });
  addBranch("APRES_VALIDATION", [this](Evt* e) { apres_validation(e); });
  addBranch("ABAND", [this](Evt* e) { aband(e); });
  addBranch("SORTIE_ECRAN", [this](Evt* e) { sortie_ecran(e); });
  addBranch("TERMINE", [this](Evt* e) { termine(e); });
  addBranch("DEPOINTER_PIECES", [this](Evt* e) { depointer_pieces(e); });
  addBranch("POINTER_PIECES", [this](Evt* e) { pointer_pieces(e); });
  addBranch("GERER_IMPUTATION", [this](Evt* e) { gerer_imputation(e); });
  addBranch("EXPORTER_LISTE_CSV", [this](Evt* e) { exporter_liste_csv(e); });
}

// Runs the branch named by the label with no parameters and returns the error code it left in
// erreurMethode. p2 ignores that code.
int QUARVOImputer::executer(const std::string& label) {
  EvtParamVal none;
  appelerProcedure("", "", "", label, &none, 0);
  return erreurMethode();
}

void QUARVOImputer::message(const std::string& number) {
  frame::messageOk(*this, vChoix_, number);
}

void QUARVOImputer::init(Evt* evt) {
  Seletat::init(evt);
}

// RECULER, VALID and TERMINE stay forbidden until onglets opens them for the tab reached. "LST"
// shows `eappr_` in the piece rank order.
void QUARVOImputer::avant_debut(Evt* evt) {
  Seletat::avant_debut(evt);
  for (const char* c : {"RECULER", "VALID", "TERMINE"}) interdire(c);
  // Tabs move with "AVANCER" and "RECULER" only: the pointing is never skipped.
  interdire("ONGLET");
  listeSur("LST", eappr_, {frame::kRangPiece});
  listeSur("LST_ERREUR", erreurs_);
}

void QUARVOImputer::debut(Evt* evt) {
  Seletat::debut(evt);
  // The work tables are the session's: the cancellation selection would share them.
  for (Automate* w : session().fenetresModales()) {
    if (w->nomAutomate() == "QUARVO-ANNULER") {
      frame::messageOk(*this, vChoix_, "19", {"d'annulation des imputations"});
      sortir();
      return;
    }
  }
  // The company record must be read before anything else. Without it there is no period, so the
  // screen shows message 14 and leaves.
  if (appeler(*this, "AFSOCI", "LECTURE_CODE", {val("SOCIETE")}) != 0) {
    message("14");
    sortir();
    return;
  }
  // MOIS_ANNEE holds the month in its first two characters and the year in the next four. A
  // shorter value leaves the missing part blank, Date::parse then fails, and the end date is an
  // empty Date.
  std::string mois = Execute::execute(*this, "I_AFSOCI.MOIS_ANNEE").value_or(Valeur()).toChaine();
  mo_.set(mois.size() >= 2 ? mois.substr(0, 2) : "");
  an_.set(mois.size() >= 6 ? mois.substr(2, 4) : "");
  auto premier = Date::parse("01/" + mo_.text() + "/" + an_.text());
  vDateFin_.set(premier ? premier->lastOfMonth() : Date());
  // No lower date by default. The upper date defaults to the last day of the company's month, and
  // vdatemax refuses to let it go empty.
  vdatemin_.set(Date());
  vdatemax_.set(vDateFin_.date());
  appeler(*this, "SYSASCII", "CONVERSION_CHEMIN", {val("[zumdev]"), ref(vZumdev_)});
  // OPTION8 set to "O" selects the alternative explanation text. The path is built on the
  // converted "[zumdev]" directory.
  bool option8 = Execute::execute(*this, "I_AFSOCI.OPTION8").value_or(Valeur()).toChaine() == "O";
  vexplications_.set(vZumdev_.text() + "DOVERUVA/FICSTAND/" +
                     (option8 ? "MEMO1B.TXT" : "MEMO1.TXT"));
  onglets("P1");
}

void QUARVOImputer::debut_activation(Evt*) {
  // Back from a piece's detail: a split confirmed there is part of the proposal, a change that
  // waits for the imputation.
  if (!pieceOuverte_.empty() && repartition(pieceOuverte_) != repartitionOuverte_) {
    ecran().setNonEnregistre(true);
  }
  // Cleared so that a later activation, without any detail opened, compares nothing.
  pieceOuverte_.clear();
  afficherListe("LST");
  afficherListe("LST_ERREUR");
}

std::string QUARVOImputer::repartition(const std::string& piece) {
  // The allocations of the piece's lines, and whether the piece is to be imputed.
  std::string texte;
  Table lignes(this, "VOVOVA", "M_LAPPR", "REPARTITION");
  Table allocations(this, "VOVOVA", "M_VAPPR", "REPARTITION");
  // Lines of the piece are selected by NUMERO against the piece key plus "|", the same criterion
  // the detail screen uses. Their allocations are found by "COMPOSANT|COMPOSANT_IDENT".
  lignes.chercher(3, "NUMERO", '/', Valeur::chaine(piece + "|"));
  lignes.ouvrir();
  while (lignes.lire(1) == 0) {
    allocations.chercher(3, "IDENT", '=',
                         Valeur::chaine(lignes.valeur("COMPOSANT").toChaine() + "|" +
                                        lignes.valeur("COMPOSANT_IDENT").toChaine()));
    allocations.ouvrir();
    while (allocations.lire(1) == 0) {
      // Each allocation adds "budget line=quantity;". Two allocations of 2 and 1 give
      // "L1=2;L2=1;", and the IMPUTATION flag follows, as in "L1=2;L2=1;O".
      texte += allocations.valeur("AFLBUD_IDENT").toChaine() + "=" +
               allocations.valeur("QTE").toChaine() + ";";
    }
  }
  Table entete(this, "VOVOVA", "M_EAPPR", "REPARTITION");
  if (entete.chercher(3, "IDENT", '=', Valeur::chaine(piece)) == 0) {
    texte += entete.valeur("IMPUTATION").toChaine();
  }
  return texte;
}

void QUARVOImputer::vdatemin(Evt*) {}

// An empty end date is refused with message 65 and the focus goes back to the field. An empty
// start date is accepted.
void QUARVOImputer::vdatemax(Evt* evt) {
  if (vdatemax_.date().empty()) {
    message("65");
    controler("VDATEMAX");
    rejeter(evt);
  }
}

void QUARVOImputer::vnummin(Evt*) {}
void QUARVOImputer::vnummax(Evt*) {}

void QUARVOImputer::vaffa_toutes(Evt* evt) {
  Seletat::vaffa_toutes(evt);
}

void QUARVOImputer::vaffa_code_choisir(Evt* evt) {
  Seletat::vaffa_code_choisir(evt);
}

// The bounds and dates are editable on P1 only. TERMINE is never enabled here; only validation
// enables it. The tab is recorded so that p2 can tell a return from P3.
void QUARVOImputer::onglets(const std::string& tab) {
  bool p1 = tab == "P1";
  for (const char* b : kBornes) p1 ? autoriser(b) : interdire(b);
  for (const char* c : {"VDATEMIN", "VDATEMAX"}) p1 ? autoriser(c) : interdire(c);
  if (tab == "P1") {
    autoriser("AVANCER");
    for (const char* c : {"RECULER", "VALID", "TERMINE"}) interdire(c);
  } else if (tab == "P2") {
    for (const char* c : {"RECULER", "AVANCER", "VALID"}) autoriser(c);
    interdire("TERMINE");
  } else {
    autoriser("RECULER");
    for (const char* c : {"AVANCER", "VALID", "TERMINE"}) interdire(c);
  }
  vOngletPrecedent_.set(tab);
}

void QUARVOImputer::reculer(Evt* evt) {
  std::string tab = ecran().onglet();
  // Only P2 and P3 have a tab before them. On P1 nothing happens, and a refused tab change rejects
  // the event.
  std::string cible = tab == "P2" ? "P1" : tab == "P3" ? "P2" : "";
  if (!cible.empty() && !demanderOnglet(cible)) rejeter(evt);
}

void QUARVOImputer::avancer(Evt* evt) {
  std::string tab = ecran().onglet();
  // On P3 there is no next tab, so AVANCER does nothing there.
  std::string cible = tab == "P1" ? "P2" : tab == "P2" ? "P3" : "";
  if (!cible.empty() && !demanderOnglet(cible)) rejeter(evt);
}

void QUARVOImputer::p1(Evt*) {
  onglets("P1");
}

void QUARVOImputer::p2(Evt* evt) {
  // Coming back from P3 keeps the proposal as it stands. Any other entry re-points the selection.
  if (vOngletPrecedent_.text() != "P3") {
    // Project choice "U" requires a project code. Without one the screen shows message 438.
    if (vaffaToutes_.text() == "U" && vaffaCode_.text().empty()) {
      message("438");
      controler("VAFFA_TOUTES");
      rejeter(evt);
      return;
    }
    if (!frame::messageOn(*this, vChoix_, "431")) {
      rejeter(evt);
      return;
    }
    // The order matters. Emptying sets `vPointer_` to "N", so the pointing runs again. Without it,
    // pointer_pieces would return early and keep the old proposal.
    executer("DEPOINTER_PIECES");
    executer("POINTER_PIECES");
  }
  onglets("P2");
  afficherListe("LST");
  afficherListe("LST_ERREUR");
}

void QUARVOImputer::p3(Evt*) {
  onglets("P3");
}

// A piece's detail can only be opened while the list has a row.
void QUARVOImputer::lst_liste_vide(Evt*) {
  interdire("GERER_IMPUTATION");
}

void QUARVOImputer::lst_liste_pleine(Evt*) {
  autoriser("GERER_IMPUTATION");
}

// The piece's own record is read first. If that read fails, the caption and the supplier read are
// skipped.
void QUARVOImputer::lst_selection(Evt*) {
  vEComposant_.assign(eappr_.valeur("COMPOSANT"));
  std::string composant = vEComposant_.text();
  std::string piece = eappr_.valeur("PIECE").toChaine();
  if (appeler(*this, composant, "LECTURE", {eappr_.valeur("COMPOSANT_IDENT")}) != 0) return;
  std::string type = Execute::execute(*this, "I_GAPEFAC.TYPE").value_or(Valeur()).toChaine();
  vpiece_.set(frame::legendePiece(composant, piece, type));
  // The supplier key is read from the component's own record, "I_<composant>.GCPFOUR_IDENT".
  appeler(*this, "GCPFOUR", "LECTURE",
          {Execute::execute(*this, "I_" + composant + ".GCPFOUR_IDENT").value_or(Valeur())});
}

void QUARVOImputer::lst_c5(Evt* evt) {
  std::string flag = eappr_.valeur("IMPUTATION").toChaine();
  // Only "O" or "N" is accepted in the imputation column.
  if (flag != "O" && flag != "N") {
    controler("LST_C5");
    rejeter(evt);
    return;
  }
  // A piece flagged in error cannot be set to impute. It is switched back to "N" with message 118
  // before the row is saved.
  if (flag == "O" && toEntier(eappr_.valeur("ERREUR")) != 0) {
    message("118");
    eappr_.ecrire("IMPUTATION", Valeur::chaine("N"));
  }
  eappr_.modifier();
  // The person's choice waits for the imputation: until then it is a change not saved.
  ecran().setNonEnregistre(true);
}

void QUARVOImputer::validation(Evt* evt) {
  // Declining confirmation 119 leaves everything editable and returns the focus to VALID.
  if (!frame::messageOn(*this, vChoix_, "119")) {
    controler("VALID");
    rejeter(evt);
    return;
  }
  // Once the writer has run, the proposal can no longer be changed or validated again. TERMINE,
  // enabled afterwards, is the way out.
  for (const char* c :
       {"LST", "GERER_IMPUTATION", "RECULER", "AVANCER", "ABAND", "VALID", "TERMINE"}) {
    interdire(c);
  }
  appelerModule("", "QUARVO", "QUARVO-IMPUTER_PIECES", nullptr);
  // The choices are now written, so leaving no longer counts as losing changes.
  ecran().setNonEnregistre(false);
  afficherListe("LST");
  autoriser("TERMINE");
}

void QUARVOImputer::apres_validation(Evt*) {}

// Abandoning takes the same exit as closing, so the work tables are emptied either way.
void QUARVOImputer::aband(Evt* evt) {
  sortie_ecran(evt);
}

void QUARVOImputer::sortie_ecran(Evt*) {
  // TERMINE empties the tables and leaves. The further sortir() comes after it.
  executer("TERMINE");
  sortir();
}

void QUARVOImputer::termine(Evt*) {
  viderTables();
  sortir(nullptr, 0);
}

// Closing the window also runs SORTIE_ECRAN, and so empties the work tables.
void QUARVOImputer::fermer() {
  executer("SORTIE_ECRAN");
}

void QUARVOImputer::viderTables() {
  // The proposal and the choices made on it are gone.
  ecran().setNonEnregistre(false);
  // The error rows go first, then each work table through its own Table handle named "VIDER".
  // Setting `vPointer_` to "N" lets the next P2 point again.
  erreurs_.supprimerTout();
  for (const char* t : {"M_EAPPR", "M_LAPPR", "M_VAPPR"}) {
    Table table(this, "VOVOVA", t, "VIDER");
    table.supprimerTout();
  }
  vPointer_.set("N");
}

void QUARVOImputer::depointer_pieces(Evt*) {
  // Nothing is emptied while nothing has been pointed.
  if (vPointer_.text() == "N") return;
  viderTables();
}

void QUARVOImputer::pointer_pieces(Evt*) {
  // The parameters are passed in the order the pointing module takes them: date range, piece kind,
  // an empty value, number range and project code.
  if (vPointer_.text() == "O") return;
  EvtParamRef pointage{ref(vdatemin_), ref(vdatemax_), ref(vtypePiece_), val(""),
                       ref(vnummin_),  ref(vnummax_),  ref(vaffaCode_)};
  appelerModule("", "QUARVO", "QUARVO-POINTER_PIECES", &pointage);
  vPointer_.set("O");
}

void QUARVOImputer::gerer_imputation(Evt*) {
  // A snapshot of the piece's proposal is taken before the detail opens, and debut_activation
  // compares against it on return.
  pieceOuverte_ = eappr_.valeur("IDENT").toChaine();
  repartitionOuverte_ = repartition(pieceOuverte_);
  EvtParamVal piece{eappr_.valeur("IDENT")};
  lancerModule("", "QUARVO", "QUARVO-IMPUTER1", &piece);
}

void QUARVOImputer::exporter_liste_csv(Evt* evt) {
  // Only the error list is exported, and the export's error code becomes this event's.
  EvtParamVal liste{val("LST_ERREUR")};
  Seletat::exporter_liste_csv(&liste);
  erreurMethode(liste.erreur(), evt);
}

}  // namespace quarvo
