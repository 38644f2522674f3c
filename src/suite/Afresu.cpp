#include "suite/Afresu.h"

#include <vector>

#include "host/UException.h"
#include "host/session/Session.h"
#include "host/table/Champ.h"

namespace quarvo::suite {

using namespace host;

namespace {
// Positions `t` on the results row of the key, created when missing.
void positionner(Table& t, const Valeur& project, const Valeur& post, const Valeur& period,
                 const std::string& type) {
  t.effacerCriteres();
  t.ajouterCritere("AFAFFA_IDENT", '=', project);
  t.ajouterCritere("AFPOST_CODE", '=', post);
  t.ajouterCritere("ANNEE_MOIS", '=', period);
  t.ajouterCritere("TYPE", '=', Valeur::chaine(type));
  if (t.lire(3) == 0) return;
  t.preparer();
  t.ecrire("AFAFFA_IDENT", project);
  t.ecrire("AFPOST_CODE", post);
  t.ecrire("ANNEE_MOIS", period);
  t.ecrire("TYPE", Valeur::chaine(type));
  if (t.inserer() == 0) return;
  // Another writer made the row meanwhile (the insert waited for its commit): that one is it.
  t.ouvrir();
  if (t.lire(3) != 0) {
    throw UException("the results row of " + project.toChaine() + " " + post.toChaine() + " " +
                     period.toChaine() + " can be neither read nor made");
  }
}
}  // namespace

Afresu::Afresu(Evt* evt) : Interface2(evt) {
  addBranch("MAJ_AFRESU", [this](Evt* e) { majAfresu(e); });
  addBranch("CALCUL_RAF_D", [this](Evt* e) { calculRafD(e); });
}

void Afresu::majAfresu(Evt* evt) {
  Table records(this, nomBase(), "M_RESU1", "");
  Table results(this, nomBase(), "AFRESU", "RESULTATS");
  results.verrouiller('E');  // read to be changed
  // The records are taken before they are applied: a transaction undone while applying them
  // is run again from its start, which makes its records again.
  struct Mouvement {
    Valeur projet, poste, periode;
    std::string type;
    Monnaie engage;
  };
  std::vector<Mouvement> mouvements;
  records.ouvrir();
  while (records.lire(1) == 0) {
    std::string type = records.valeur("TYPE").toChaine();
    mouvements.push_back({records.valeur("AFAFFA_IDENT"), records.valeur("AFPOST_CODE"),
                          records.valeur("ANNEE_MOIS"), type.empty() ? "D" : type,
                          toMonnaie(records.valeur("VENG"))});
  }
  records.effacerCriteres();
  records.supprimerTout();
  for (const auto& m : mouvements) {
    positionner(results, m.projet, m.poste, m.periode, m.type);
    Champ committed("VENG", results);
    committed.set(committed.monnaie() - m.engage);
    results.modifier();
  }
  erreurMethode(0, evt);
}

void Afresu::calculRafD(Evt* evt) {
  Valeur project = evt->valeur(0);
  Valeur post = evt->valeur(1);
  // The results row first, locked: two writers recomputing it add up the lines one after the
  // other, the second seeing what the first committed.
  Table results(this, nomBase(), "AFRESU", "RESULTATS");
  results.verrouiller('E');
  positionner(results, project, post, evt->valeur(2), "D");
  Table lines(this, nomBase(), "AFLBUD", "LIGNES");
  Reglages& reglages = session().reglages();
  Monnaie budget;
  Monnaie realised;
  lines.effacerCriteres();
  lines.ajouterCritere("AFAFFA_IDENT", '=', project);
  lines.ouvrir();
  while (lines.lire(1) == 0) {
    const Row* service =
        reglages.premiere("AFPRES", {{"IDENT", '=', lines.valeur("AFPRES_IDENT")}});
    if (service == nullptr) continue;
    if (reglages.valeur("AFPRES", *service, "POSTE_ACHAT").toChaine() != post.toChaine()) continue;
    budget += toMonnaie(lines.valeur("VBUD_D"));
    realised += Champ("VREA", lines).at(0);
  }
  results.ecrire("VBUD_D", Valeur::monnaie(budget));
  results.ecrire("VREA", Valeur::monnaie(realised));
  Monnaie rest = budget - realised;
  results.ecrire("VRAF_D", Valeur::monnaie(rest < Monnaie() ? Monnaie() : rest));
  results.modifier();
  erreurMethode(0, evt);
}

}  // namespace quarvo::suite
