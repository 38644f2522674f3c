/*
 * Builds the pointing that the imputation reads afterwards: for each purchase piece of the
 * selection, it proposes the budget lines its lines belong to. `faire` runs one pass per kind of
 * piece, orders, then receipts, then invoices. Each pass selects headers by date and number, and
 * each piece is handled in a transaction of its own. That piece gets a header row in "M_EAPPR",
 * one row per article line in "M_LAPPR", and one row per suitable budget line in "M_VAPPR".
 * Members pass state to each other through session fields rather than arguments: the current
 * component names, the analysis state, the ventilation count and the error flag. `marquerNiveaux`
 * can then mark the pieces that would push a budget line to a critical level.
 */
#include "quarvo/imputation/QUARVOPointer_pieces.h"

#include <algorithm>
#include <map>

#include "host/Execute.h"
#include "host/session/Session.h"
#include "host/table/Database.h"
#include "quarvo/frame/Appels.h"
#include "quarvo/frame/Apports.h"
#include "quarvo/frame/PieceKinds.h"
#include "quarvo/frame/Position.h"
#include "quarvo/imputation/Allocations.h"

namespace quarvo {

using namespace host;
using frame::appeler;

namespace {

// Aliases for the three selections, so that each pointing branch passes only the kind of piece it
// handles.
const frame::SorteSelection& kCommandes = frame::kCommandesSelection;
const frame::SorteSelection& kReceptions = frame::kReceptionsSelection;
const frame::SorteSelection& kFactures = frame::kFacturesSelection;

}  // namespace

// The header and line tables are opened under the contexts "CTX_GAPECOM", "CTX_GAPLCOM" and so on,
// because `entete`, `ligne` and `tableParContexte` reach them by those names. "VNIVEAUX" defaults
// to 1, so by default the proposal is marked with levels.
QUARVOPointer_pieces::QUARVOPointer_pieces(Evt* evt)
    : Traitmnt(evt),
      vDateMin_(chaine("VDATEMIN")),
      vDateMax_(chaine("VDATEMAX")),
      vTypePiece_(chaine("VTYPE_PIECE")),
      vArbitrage_(entier("VARBITRAGE")),
      vNumMin_(chaine("VNUMMIN")),
      vNumMax_(chaine("VNUMMAX")),
      vAffaCode_(chaine("VAFFA_CODE")),
      vNiveaux_(entier("VNIVEAUX", "", 1)),
      mo_(chaine("MO")),
      an_(chaine("AN")),
      vDateFin_(date("V_DATE_FIN")),
      vEtatPiece_(chaine("V_ETAT_PIECE")),
      vEComposant_(chaine("V_ECOMPOSANT")),
      vLComposant_(chaine("V_LCOMPOSANT")),
      vSecanCode_(chaine("V_SECAN_CODE")),
      vErreur_(entier("V_ERREUR")),
      vNbVentil_(declare(Kind::Simple, "V_NB_VENTIL", "", Valeur::simple(0))),
      vFlag_(entier("V_FLAG")),
      vJauge1_(dbl("V_JAUGE1")),
      vJauge2_(dbl("V_JAUGE2")),
      vCritereAchat_(chaine("V_CRITERE_ACHAT")),
      vPrestationIdent_(chaine("V_PRESTATION_IDENT")),
      vAflbudIdent_(chaine("V_AFLBUD_IDENT")),
      quarvo2_(this, "VOVOVA", "QUARVO", "QUARVO2"),
      gapecom_(this, "GESCOM", "GAPECOM", "CTX_GAPECOM"),
      gapebl_(this, "GESCOM", "GAPEBL", "CTX_GAPEBL"),
      gapefac_(this, "GESCOM", "GAPEFAC", "CTX_GAPEFAC"),
      gaplcom_(this, "GESCOM", "GAPLCOM", "CTX_GAPLCOM"),
      gaplbl_(this, "GESCOM", "GAPLBL", "CTX_GAPLBL"),
      gaplfac_(this, "GESCOM", "GAPLFAC", "CTX_GAPLFAC"),
      iAfpara_(this, "VOVOVA", "I_AFPARA", ""),
      iAfsoci_(this, "VOVOVA", "I_AFSOCI", ""),
      afebud_(this, "VOVOVA", "AFEBUD", ""),
      aflbud_(this, "VOVOVA", "AFLBUD", ""),
      iAfaffa_(this, "VOVOVA", "I_AFAFFA", ""),
      iGcpartic_(this, "VOVOVA", "I_GCPARTIC", ""),
      iAfpres_(this, "VOVOVA", "I_AFPRES", ""),
      eappr_(this, "VOVOVA", "M_EAPPR", ""),
      lappr_(this, "VOVOVA", "M_LAPPR", ""),
      vappr_(this, "VOVOVA", "M_VAPPR", "") {
  // The eight selection parameters are bound by value, so nothing is returned to the caller
  // through them.
  lierParametres(evt, {{&vDateMin_, 0},
                       {&vDateMax_, 0},
                       {&vTypePiece_, 0},
                       {&vArbitrage_, 0},
                       {&vNumMin_, 0},
                       {&vNumMax_, 0},
                       {&vAffaCode_, 0},
                       {&vNiveaux_, 0}});
  nomBase("VOVOVA");
  addBranch("DEBUT", [this](Evt* e) { debut(e); });
  addBranch("FAIRE", [this](Evt* e) { faire(e); });
  addBranch("POINTER_PIECES_CF", [this](Evt* e) { pointer_pieces_cf(e); });
  addBranch("POINTER_PIECES_BF", [this](Evt* e) { pointer_pieces_bf(e); });
  addBranch("POINTER_PIECES_FF", [this](Evt* e) { pointer_pieces_ff(e); });
  addBranch("CREER_EAPPR", [this](Evt* e) { creer_eappr(e); });
  addBranch("CREER_LAPPR", [this](Evt* e) { creer_lappr(e); });
  addBranch("MODIFIER_LAPPR", [this](Evt* e) { modifier_lappr(e); });
  addBranch("MODIFIER_EAPPR", [this](Evt* e) { modifier_eappr(e); });
  addBranch("POINTER_BUDGETS", [this](Evt* e) { pointer_budgets(e); });
  addBranch("POINTER_PRESTATION", [this](Evt* e) { pointer_prestation(e); });
  addBranch("CREER_VAPPR", [this](Evt* e) { creer_vappr(e); });
  addBranch("CREER_AFLBUD", [this](Evt* e) { creer_aflbud(e); });
}

// Evaluates "CTX_<header component>.<column>". If the evaluation yields nothing, the result is an
// empty value, so a missing column reads as empty or zero rather than failing.
Valeur QUARVOPointer_pieces::entete(const std::string& column) {
  auto v = Execute::execute(*this, "CTX_" + vEComposant_.text() + "." + column);
  return v ? *v : Valeur();
}

Valeur QUARVOPointer_pieces::ligne(const std::string& column) {
  auto v = Execute::execute(*this, "CTX_" + vLComposant_.text() + "." + column);
  return v ? *v : Valeur();
}

// Runs one of this module's branches. Success is read from the error code that the branch leaves,
// and each branch resets that code to 0 before it works.
bool QUARVOPointer_pieces::appelInterne(const std::string& label, Evt* evt) {
  appelerProcedure("", "", "", label, evt, 0);
  return erreurMethode() == 0;
}

// The key of a piece in "M_EAPPR" is the header component, a bar, then the piece identifier, for
// instance "GAPEFAC|" followed by the invoice's identifier. `modifier_eappr` finds the row again
// by this same key.
std::string QUARVOPointer_pieces::clePiece() {
  return vEComposant_.text() + "|" + entete("IDENT").toChaine();
}

std::string QUARVOPointer_pieces::cleLigne() {
  return vEComposant_.text() + "|" + ligne("NUMERO").toChaine();
}

// If the company cannot be read, the run stops with error 1 before any piece is selected.
void QUARVOPointer_pieces::debut(Evt* evt) {
  if (appeler(*this, "AFSOCI", "LECTURE_CODE", {val("SOCIETE")}) != 0) {
    erreurMethode(1, evt);
    sortir(nullptr, 0);
    return;
  }
  // The purchase criterion stays "0" unless parameter "MACHAT" exists with PARAM3 equal to 1. In
  // that case PARAM1 becomes the criterion that `prestationDeLArticle` passes to the grouping
  // call.
  vCritereAchat_.set("0");
  if (appeler(*this, "AFPARA", "LECTURE_CODE", {val("MACHAT")}) == 0 &&
      toEntier(iAfpara_.valeur("PARAM3")) == 1) {
    vCritereAchat_.assign(iAfpara_.valeur("PARAM1"));
  }
  // "MOIS_ANNEE" holds two month digits followed by four year digits. If it is shorter than six
  // characters, the year is empty and the date does not parse, so `vDateFin_` is empty and
  // `pointerPiece` applies no end-of-month bound.
  std::string period = iAfsoci_.valeur("MOIS_ANNEE").toChaine();
  mo_.set(period.substr(0, 2));
  an_.set(period.size() >= 6 ? period.substr(2, 4) : "");
  auto first = Date::parse("01/" + mo_.text() + "/" + an_.text());
  vDateFin_.set(first ? first->lastOfMonth() : Date());
  // The work tables are read by key: piece, piece line, budget allocation.
  session().memoire("M_EAPPR").setKey({"IDENT"});
  session().memoire("M_LAPPR").setKey({"NUMERO"});
  session().memoire("M_VAPPR").setKey({"IDENT"});
}

// Each of the three pointing branches returns at once unless the piece-type parameter is "T" or
// its own letter. Levels are marked only after all three passes, because `marquerNiveaux` needs
// the whole proposal.
void QUARVOPointer_pieces::faire(Evt* evt) {
  appelerProcedure("", "", "", "POINTER_PIECES_CF", evt, 0);
  appelerProcedure("", "", "", "POINTER_PIECES_BF", evt, 0);
  appelerProcedure("", "", "", "POINTER_PIECES_FF", evt, 0);
  if (vNiveaux_.entier() == 1) marquerNiveaux();
  erreurMethode(0, evt);
  sortir(nullptr, 0);
}

// Pieces are replayed in rank order, and a budget line's consumption carries over from one piece
// to the next. If a line budgets 1000, already holds 700 through its links, and the first piece
// adds 250, the second piece's addition is measured from 950.
void QUARVOPointer_pieces::marquerNiveaux() {
  frame::Seuils seuils = frame::seuilsDe(session().societe());
  // A piece's downstream pieces, read once however many times the proposal asks.
  frame::PiecesAvalLues lues;
  frame::PiecesAval aval = lues.fonction();
  // Per budget line touched: its budget, and its consumption with its links, then with what the
  // proposal adds to it piece after piece.
  struct Ligne {
    Monnaie budget;
    frame::Consommation consommation;
  };
  std::map<std::string, Ligne> lignes;
  const auto allocations = imputation::allocationsParPiece(*this);
  Table pieces(this, "VOVOVA", "M_EAPPR", "NIVEAUX");
  pieces.effacerCriteres();
  // If the work table cannot be opened sorted by rank, it is read in stored order, and the levels
  // then follow that order.
  if (!pieces.ouvrirTrie({frame::kRangPiece})) pieces.ouvrir();
  while (pieces.lire(1) == 0) {
    // Pieces refused by the pointing ("IMPUTATION" "N") will not be imputed, so they add nothing
    // to any line.
    if (pieces.valeur("IMPUTATION").toChaine() != "O") continue;
    std::string composant = pieces.valeur("COMPOSANT").toChaine();
    std::string ident = pieces.valeur("COMPOSANT_IDENT").toChaine();
    frame::Niveau pire = frame::Niveau::Ok;
    auto siennes = allocations.find(pieces.valeur("IDENT").toChaine());
    if (siennes == allocations.end()) continue;
    for (const auto& [ligne, ht] : siennes->second) {
      auto it = lignes.find(ligne);
      if (it == lignes.end()) {
        // The first time a budget line is touched, its consumption is seeded with the line's
        // existing links. Later pieces are then measured against what the line truly holds.
        it = lignes.emplace(ligne, Ligne{frame::budgetDe(ligne), frame::Consommation(aval)}).first;
        for (const auto& l : frame::liensDe(ligne)) it->second.consommation.ajouter(l);
      }
      Monnaie gain = it->second.consommation.ajouter({composant, ident, ht});
      frame::Position apres =
          frame::position(it->second.budget, it->second.consommation.total(), seuils);
      // Only a piece that actually adds something counts here (a gain of zero is left unmarked).
      // The piece takes the worst level reached on any of its lines.
      if (gain > Monnaie() && apres.niveau >= frame::Niveau::Critique) {
        pire = std::max(pire, apres.niveau);
      }
    }
    // Pieces that stay below critical are left untouched, so their "NIVEAU" keeps whatever it held
    // before.
    if (pire == frame::Niveau::Ok) continue;
    pieces.ecrire("NIVEAU", Valeur::chaine(frame::nomNiveau(pire)));
    pieces.modifier();
  }
}

void QUARVOPointer_pieces::pointer_pieces_cf(Evt* evt) {
  pointerPieces(evt, kCommandes);
}
void QUARVOPointer_pieces::pointer_pieces_bf(Evt* evt) {
  pointerPieces(evt, kReceptions);
}
void QUARVOPointer_pieces::pointer_pieces_ff(Evt* evt) {
  pointerPieces(evt, kFactures);
}

// Sets the current kind of piece in members and session fields before any header is read.
// `entete`, `ligne`, `clePiece` and the creation branches all depend on these values.
void QUARVOPointer_pieces::pointerPieces(Evt* evt, const Sorte& sorte) {
  if (vTypePiece_.text() != "T" && vTypePiece_.text() != sorte.lettre) return;
  sorte_ = &sorte;
  entete_ = tableParContexte(std::string("CTX_") + sorte.entete);
  lignes_ = tableParContexte(std::string("CTX_") + sorte.lignes);
  appeler(*this, "COMMUN", "BOITE_AFFICHER_TITRE", {val(sorte.titre)});
  vJauge1_.set(0.0);
  vJauge2_.set(0.0);
  vEComposant_.set(sorte.entete);
  vLComposant_.set(sorte.lignes);

  Table& header = *entete_;
  header.effacerCriteres();
  // The creation date must fall between the minimum and maximum dates. Document-number bounds are
  // added only when given, and an empty bound means no limit on that side.
  header.ajouterCritere("DATE_CREATION", '+', vDateMin_.value(), 'D');
  header.ajouterCritere("DATE_CREATION", '-', vDateMax_.value(), 'D');
  header.verrouiller('E');
  if (!vNumMin_.text().empty()) header.ajouterCritere("NUMERO_DOC", '+', vNumMin_.value(), 'A');
  if (!vNumMax_.text().empty()) header.ajouterCritere("NUMERO_DOC", '-', vNumMax_.value(), 'A');
  // The gauge's total is the number of selected headers. `pointerPiece` advances its count once
  // per header, including headers it then skips.
  vJauge2_.set(static_cast<double>(header.compter()));
  header.ouvrir();
  while (header.lire(1) == 0) {
    // One piece at a time, each in a transaction of its own: its cancellation, analysis and
    // any budget line created for it are kept together, and reads need no lock of their own.
    Transaction piece(session().db());
    // The commit runs even when `pointerPiece` returns early, so a skipped piece's transaction
    // simply ends with nothing written.
    pointerPiece(evt, sorte, header);
    piece.commit();
  }
  appeler(*this, "COMMUN", "BOITE_SORTIR");
}

void QUARVOPointer_pieces::pointerPiece(Evt* evt, const Sorte& sorte, Table& header) {
  bool option8 = iAfsoci_.valeur("OPTION8").toChaine() == "O";
  appeler(*this, "COMMUN", "BOITE_AFFICHER_LIBELLE",
          {val(std::string(sorte.libelle) + header.valeur("NUMERO_DOC").toChaine())});
  vJauge1_.set(vJauge1_.dbl() + 1);
  appeler(*this, "COMMUN", "BOITE_AFFICHER_JAUGE", {vJauge1_.value(), vJauge2_.value()});

  // Unvalidated pieces are pointed only when the company's "OPTION8" is "O".
  if (!option8 && header.valeur("VALIDEE").toChaine() != "1") return;
  Date created = toDate(header.valeur("DATE_CREATION"));
  // Pieces created after the end of the company's current month are left out, and so are all
  // pieces when that end date is unknown.
  if (!vDateFin_.date().empty() && vDateFin_.date() < created) return;
  std::string ident = header.valeur("IDENT").toChaine();
  std::string headerProject = header.valeur("SECAN_CODE").toChaine();
  // With a project filter, a piece whose header carries a project must match it exactly. A header
  // without a project qualifies if any of its lines carries the project.
  if (!vAffaCode_.text().empty()) {
    if (!headerProject.empty()) {
      if (headerProject != vAffaCode_.text()) return;
    } else {
      vFlag_.set(int64_t{0});
      lignes_->chercher(3, "NUMERO", '/', Valeur::chaine(ident + "|"));
      lignes_->ouvrir();
      while (lignes_->lire(1) == 0) {
        std::string code = lignes_->valeur("SECAN_CODE").toChaine();
        if (!code.empty() && code == vAffaCode_.text()) {
          vFlag_.set(int64_t{1});
          break;
        }
      }
      if (vFlag_.entier() == 0) return;
    }
  }

  // Linked before and unchanged since: nothing to do. A piece changed since it was linked is
  // pointed again; its old links are cancelled by the writer, in the transaction that writes the
  // new ones, so that the pointing (and a proposal abandoned after it) changes nothing.
  quarvo2_.effacerCriteres();
  quarvo2_.ajouterCritere("COMPOSANT", '=', Valeur::chaine(sorte.entete));
  quarvo2_.ajouterCritere("COMPOSANT_IDENT", '=', Valeur::chaine(ident));
  quarvo2_.verrouiller('E');
  // Only the piece's first link is compared. A piece is skipped when that link's stamp
  // (modification date followed by time) equals the header's current stamp.
  if (quarvo2_.lire(3) == 0) {
    std::string linked =
        toDate(quarvo2_.valeur("DATE_MAJ")).text() + quarvo2_.valeur("HEURE_MAJ").toChaine();
    std::string current =
        toDate(header.valeur("DATE_MAJ")).text() + header.valeur("HEURE_MAJ").toChaine();
    if (linked == current) return;
  }

  // "ANALYSER" is called in mode 1 and writes the piece's state back into `vEtatPiece_`. Any value
  // other than "0" makes `pointer_budgets` refuse every line of the piece.
  vEtatPiece_.set("0");
  appeler(*this, "QUARVO", "ANALYSER",
          {val(sorte.entete), val(ident), val(1), val(""), ref(vEtatPiece_)});

  // If the header row cannot be prepared, the piece gets no rows at all, so no line is written
  // under a missing header.
  if (!appelInterne("CREER_EAPPR", evt)) return;
  eappr_.inserer();

  // A piece's lines are those whose number starts with the piece identifier followed by a bar.
  lignes_->chercher(3, "NUMERO", '/', Valeur::chaine(ident + "|"));
  lignes_->ouvrir();
  while (lignes_->lire(1) == 0) {
    Valeur article = lignes_->valeur("GCPARTIC_IDENT");
    // Lines without an article, or whose article cannot be read, get no row, so they never count
    // as errors.
    if (article.toChaine().empty()) continue;
    if (appeler(*this, "GCPARTIC", "LECTURE", {article}) != 0) continue;
    // The cached service is cleared for every line, because it depends on the article just read.
    prestation_.reset();
    // The line's own project, when it has one, overrides the header's.
    vSecanCode_.set(headerProject);
    std::string lineProject = lignes_->valeur("SECAN_CODE").toChaine();
    if (!lineProject.empty()) vSecanCode_.set(lineProject);
    if (!appelInterne("CREER_LAPPR", evt)) continue;
    lappr_.inserer();
    // `pointer_budgets` leaves the number of suitable budget lines in `vNbVentil_`, and
    // `MODIFIER_LAPPR` then marks the line in error unless that number is exactly 1.
    appelerProcedure("", "", "", "POINTER_BUDGETS", evt, 0);
    if (appelInterne("MODIFIER_LAPPR", evt)) lappr_.modifier();
  }
  // The header row is updated after all its lines, so its error flag reflects every line.
  if (appelInterne("MODIFIER_EAPPR", evt)) eappr_.modifier();
}

// Clears the piece's error flag, which `modifier_lappr` raises for each faulty line and
// `modifier_eappr` finally writes.
void QUARVOPointer_pieces::creer_eappr(Evt* evt) {
  erreurMethode(0, evt);
  vErreur_.set(int64_t{0});
  eappr_.preparer();
  Monnaie ht = toMonnaie(entete("HT"));
  // Credit invoices (type "A") are recorded with a negative amount, so an amount of 100 is stored
  // as -100.
  if (vEComposant_.text() == "GAPEFAC" && entete("TYPE").toChaine() == "A") ht = -ht;
  eappr_.ecrire("IDENT", Valeur::chaine(clePiece()));
  eappr_.ecrire("COMPOSANT", vEComposant_.value());
  // The rank stored here is what `marquerNiveaux` sorts the proposal by.
  eappr_.ecrire(frame::kRangPiece, Valeur::entier(frame::rangPiece(vEComposant_.text())));
  eappr_.ecrire("COMPOSANT_IDENT", entete("IDENT"));
  eappr_.ecrire("PIECE", entete("NUMERO_DOC"));
  eappr_.ecrire("DATE_PIECE", Valeur::date(toDate(entete("DATE_CREATION"))));
  eappr_.ecrire("HT", Valeur::monnaie(ht));
  eappr_.ecrire("DATE_MAJ", Valeur::date(toDate(entete("DATE_MAJ"))));
  eappr_.ecrire("HEURE_MAJ", entete("HEURE_MAJ"));
  // Every piece starts as to be imputed. Only `modifier_eappr` turns this to "N", and it does so
  // only when a line is in error.
  eappr_.ecrire("IMPUTATION", Valeur::chaine("O"));
  eappr_.ecrire("ERREUR", Valeur::entier(0));
}

void QUARVOPointer_pieces::creer_lappr(Evt* evt) {
  erreurMethode(0, evt);
  lappr_.preparer();
  lappr_.ecrire("NUMERO", Valeur::chaine(cleLigne()));
  lappr_.ecrire("COMPOSANT", vLComposant_.value());
  lappr_.ecrire("COMPOSANT_IDENT", ligne("IDENT"));
  lappr_.ecrire("GCPARTIC_CODE", ligne("GCPARTIC_CODE"));
  lappr_.ecrire("DESIG", ligne("DESIG"));

  // What the line contributes: the rule every path that links a piece shares.
  auto colonneEntete = [this](const std::string& c) { return entete(c); };
  auto colonneLigne = [this](const std::string& c) { return ligne(c); };
  // Unit price, quantities and amount come from the same `frame::apportLigne` rule that the links
  // screen uses in `partDeLaPiece`. The proposal and a manual link therefore value a line alike.
  frame::ApportLigne apport = frame::apportLigne(
      frame::enteteAchat(vEComposant_.text(), colonneEntete), frame::ligneAchat(colonneLigne));
  lappr_.ecrire("PUHT", Valeur::monnaie(apport.puht));
  lappr_.ecrire("QTE", Valeur::dbl(apport.qte));
  lappr_.ecrire("QTT", Valeur::dbl(apport.qtt));
  lappr_.ecrire("HT", Valeur::monnaie(apport.ht));
  lappr_.ecrire("SECAN_CODE", vSecanCode_.value());
  lappr_.ecrire("ERREUR", Valeur::entier(0));
}

// Leaves in `vNbVentil_` the number of budget lines the current line could go to. A count of 0
// (refused analysis, unknown project, no suitable line) or of 2 or more puts the line in error.
void QUARVOPointer_pieces::pointer_budgets(Evt*) {
  // A piece the analysis refused is not pointed, and its lines are in error.
  if (vEtatPiece_.text() != "0") {
    vNbVentil_.set(0.0);
    return;
  }
  vNbVentil_.set(0.0);
  // The project code is the line's own or the header's. If no project has that code, nothing is
  // found.
  if (appeler(*this, "AFAFFA", "LECTURE_CODE", {vSecanCode_.value()}) != 0) return;
  bool arbitrage = vArbitrage_.entier() == 1;
  afebud_.chercher(3, "AFAFFA_IDENT", '=', iAfaffa_.valeur("IDENT"));
  afebud_.ouvrir();
  while (afebud_.lire(1) == 0) {
    // Closed budgets ("C") are not pointed to.
    if (afebud_.valeur("CODE_ETAT").toChaine() == "C") continue;
    // The lines of a budget are those whose number starts with the budget identifier followed by a
    // bar. `creer_aflbud` writes that same prefix.
    aflbud_.chercher(3, "NUMERO", '/', Valeur::chaine(afebud_.valeur("IDENT").toChaine() + "|"));
    aflbud_.ouvrir();
    while (aflbud_.lire(1) == 0) {
      std::string service = aflbud_.valeur("AFPRES_IDENT").toChaine();
      if (service.empty()) continue;
      // A service is read once per run. The set is never cleared, so a service found once is not
      // read again.
      if (servicesLus_.count(service) == 0) {
        if (appeler(*this, "AFPRES", "LECTURE", {val(service)}) != 0) continue;
        servicesLus_.insert(service);
      }
      if (!appelInterne("POINTER_PRESTATION", nullptr)) continue;
      vNbVentil_.set(vNbVentil_.dbl() + 1);
      // The ventilation is counted even when its row cannot be inserted.
      if (appelInterne("CREER_VAPPR", nullptr)) vappr_.inserer();
      // Under arbitration, the first suitable line of a budget wins and the rest are not looked
      // at.
      if (arbitrage && vNbVentil_.dbl() == 1) break;
    }
    if (!arbitrage) continue;
    // Under arbitration with no suitable line, a line for the article's service is created in this
    // budget, and the count is forced to 1 so the piece's line is not in error.
    if (vNbVentil_.dbl() == 0) {
      appelerProcedure("", "", "", "CREER_AFLBUD", nullptr, 0);
      vNbVentil_.set(1.0);
      if (appelInterne("CREER_VAPPR", nullptr)) vappr_.inserer();
    }
    // Under arbitration, only the first budget that is not closed is considered. Without
    // arbitration, every open budget of the project is scanned and each match counts.
    return;
  }
}

// The grouping call is made at most once per line, and a failed call is cached as no service.
// `vPrestationIdent_` is reset from the cache on every call, because `creer_aflbud` passes that
// field to the service read.
std::optional<std::string> QUARVOPointer_pieces::prestationDeLArticle() {
  if (!prestation_) {
    vPrestationIdent_.set("");
    int rc = appeler(*this, "AFPARA", "REGROUPEMENT_ACHAT",
                     {vCritereAchat_.value(), iGcpartic_.valeur("IDENT"),
                      iGcpartic_.valeur("GCPCRIT1_IDENT"), iGcpartic_.valeur("GCPCRIT2_IDENT"),
                      iGcpartic_.valeur("GCPCRIT3_IDENT"), ref(vPrestationIdent_)});
    prestation_ = rc == 0 ? std::optional<std::string>(vPrestationIdent_.text()) : std::nullopt;
  }
  vPrestationIdent_.set(prestation_->value_or(""));
  return *prestation_;
}

// Gives error 0 only when the article's service is the one of the budget line under the cursor. A
// line without a grouping service never matches.
void QUARVOPointer_pieces::pointer_prestation(Evt* evt) {
  erreurMethode(0, evt);
  auto service = prestationDeLArticle();
  bool suits = service && *service == aflbud_.valeur("AFPRES_IDENT").toChaine();
  erreurMethode(suits ? 0 : 1, evt);
}

// `pointer_budgets` raises the count before this runs, so the first ventilation sees 1 and takes
// the line's quantity and amount. Later ventilations carry 0 for both but still copy "QTT". With a
// quantity of 5 and an amount of 100 split over two lines, the rows hold 5/100 and 0/0.
void QUARVOPointer_pieces::creer_vappr(Evt* evt) {
  erreurMethode(0, evt);
  bool first = vNbVentil_.dbl() <= 1;
  Valeur qte = first ? lappr_.valeur("QTE") : Valeur::dbl(0.0);
  vappr_.preparer();
  // The identifier is built from the piece line, not the budget line, so every ventilation of one
  // line has the same "IDENT".
  vappr_.ecrire("IDENT", Valeur::chaine(vLComposant_.text() + "|" + ligne("IDENT").toChaine()));
  vappr_.ecrire("COMPOSANT", vLComposant_.value());
  vappr_.ecrire("COMPOSANT_IDENT", ligne("IDENT"));
  vappr_.ecrire("AFAFFA_IDENT", iAfaffa_.valeur("IDENT"));
  vappr_.ecrire("AFEBUD_IDENT", afebud_.valeur("IDENT"));
  vappr_.ecrire("AFLBUD_IDENT", aflbud_.valeur("IDENT"));
  vappr_.ecrire("QTE", Valeur::dbl(toDouble(qte)));
  vappr_.ecrire("HT", Valeur::monnaie(first ? toMonnaie(lappr_.valeur("HT")) : Monnaie()));
  vappr_.ecrire("QTT", Valeur::dbl(toDouble(lappr_.valeur("QTT"))));
  vappr_.ecrire("QTE0", Valeur::dbl(toDouble(qte)));
}

// Refuses to create a line without a grouping service, or when that service cannot be read. The
// identifier comes from the "AFLBUD" counter, and the refusal, numbering failure or insert result
// becomes the branch's error code.
void QUARVOPointer_pieces::creer_aflbud(Evt* evt) {
  erreurMethode(0, evt);
  auto service = prestationDeLArticle();
  if (!service || appeler(*this, "AFPRES", "LECTURE", {ref(vPrestationIdent_)}) != 0) {
    erreurMethode(1, evt);
    return;
  }
  Field& ident = vAflbudIdent_;
  if (!frame::numeroter(*this, "VOVOVA", "AFLBUD", ident)) {
    erreurMethode(1, evt);
    return;
  }
  aflbud_.preparer();
  aflbud_.ecrire("IDENT", ident.value());
  // The "NUMERO" prefix ties the new line to its budget, so later scans in `pointer_budgets` find
  // it.
  aflbud_.ecrire("NUMERO", Valeur::chaine(afebud_.valeur("IDENT").toChaine() + "|"));
  aflbud_.ecrire("AFEBUD_IDENT", afebud_.valeur("IDENT"));
  aflbud_.ecrire("AFAFFA_IDENT", afebud_.valeur("AFAFFA_IDENT"));
  aflbud_.ecrire("AFAFFA_CODE", afebud_.valeur("AFAFFA_CODE"));
  aflbud_.ecrire("DATE_DEBUT", afebud_.valeur("DATE_DEBUT"));
  aflbud_.ecrire("DATE_FIN", afebud_.valeur("DATE_FIN"));
  aflbud_.ecrire("AFEBUD_PIECE", afebud_.valeur("PIECE"));
  aflbud_.ecrire("AFPRES_IDENT", iAfpres_.valeur("IDENT"));
  aflbud_.ecrire("AFPRES_CODE", iAfpres_.valeur("CODE"));
  aflbud_.ecrire("DESIG", iAfpres_.valeur("DESIG"));
  aflbud_.ecrire("UNITE", iAfpres_.valeur("UNITE"));
  aflbud_.ecrire("APPRO", Valeur::chaine("A"));
  erreurMethode(aflbud_.inserer(), evt);
}

// Positions `lappr_` on the line's own row, so that `modifier()` in `pointerPiece` updates that
// row.
void QUARVOPointer_pieces::modifier_lappr(Evt* evt) {
  erreurMethode(0, evt);
  if (lappr_.chercher(3, "NUMERO", '=', Valeur::chaine(cleLigne())) != 0) {
    erreurMethode(1, evt);
    return;
  }
  // Exactly one ventilation is the only accepted outcome. The error also flags the whole piece
  // through `vErreur_`.
  if (vNbVentil_.dbl() != 1) {
    lappr_.ecrire("ERREUR", Valeur::entier(1));
    vErreur_.set(int64_t{1});
  }
}

// A piece with any line in error is marked "N", so it is neither imputed nor counted in the
// levels.
void QUARVOPointer_pieces::modifier_eappr(Evt* evt) {
  erreurMethode(0, evt);
  if (eappr_.chercher(3, "IDENT", '=', Valeur::chaine(clePiece())) != 0) {
    erreurMethode(1, evt);
    return;
  }
  eappr_.ecrire("ERREUR", vErreur_.value());
  if (vErreur_.entier() != 0) eappr_.ecrire("IMPUTATION", Valeur::chaine("N"));
}

}  // namespace quarvo
