/*
 * Builds the budget-line view and the project summary from one walk. vueLignes checks the request,
 * reads the budgets it selects, groups them by project code in map order and fetches each budget's
 * lines with lignesDuBudget. It adds every non-heading line into the budget's Totaux and then the
 * budget's into the project's, before any level filter drops lines, so totals always cover the
 * whole budget. The renderers turn these totals into positions again with frame::position.
 * vueProjets reuses vueLignes with an empty request and clears the lines for the per-project JSON
 * and table.
 */
#include "quarvo/control/Lignes.h"

#include <map>
#include <ostream>
#include <sstream>

#include "host/Texte.h"
#include "host/table/Table.h"
#include "quarvo/control/Codes.h"

namespace quarvo::control {

using namespace host;
using ojson = nlohmann::ordered_json;

void Totaux::ajouter(const LigneVue& l) {
  // Headings carry no figures and are skipped; only the first realised figure enters the totals.
  if (l.titre) return;
  budget += l.budget;
  engage += l.engage;
  realise += l.realise[0];
  consomme += l.position.consomme;
}

void Totaux::ajouter(const Totaux& t) {
  budget += t.budget;
  engage += t.engage;
  realise += t.realise;
  consomme += t.consomme;
}

namespace {

ojson consommation(const frame::Position& p) {
  // The percentage is parsed back from its printed form, and a percentage that tests false gives
  // JSON null, matching the text.
  return p.pourcentage ? ojson(std::stod(pourcent(p.pourcentage))) : ojson();
}

ojson totauxEnJson(const Totaux& t, const frame::Seuils& seuils) {
  // Totals have no stored position, so balance and level are recomputed from summed budget and
  // consumed: budget 1000 and consumed 900 give a balance of 100 and the level the thresholds
  // assign to 90 %.
  frame::Position p = frame::position(t.budget, t.consomme, seuils);
  return {{"budget", montant(t.budget)},        {"committed", montant(t.engage)},
          {"realised", montant(t.realise)},     {"consumed", montant(t.consomme)},
          {"balance", montant(p.solde)},        {"consumption", consommation(p)},
          {"level", frame::nomNiveau(p.niveau)}};
}

ojson ligneEnJson(const LigneVue& l) {
  ojson j = {{"ident", l.ident},
             {"number", l.numero},
             {"designation", l.designation},
             {"service", l.service},
             {"heading", l.titre}};
  if (l.titre) return j;
  const frame::Position& p = l.position;
  j["budget"] = montant(l.budget);
  j["committed"] = montant(l.engage);
  j["realised"] = montant(l.realise[0]);
  j["consumed"] = montant(p.consomme);
  j["balance"] = montant(p.solde);
  j["consumption"] = consommation(p);
  j["level"] = frame::nomNiveau(p.niveau);
  j["remaining"] = montant(l.reste[0]);
  j["progress"] = l.avancement;
  return j;
}

ojson seuilsEnJson(const frame::Seuils& seuils) {
  return {{"attention", seuils.attention},
          {"critical", seuils.critique},
          {"overrun", seuils.depassement}};
}

// The level word, in colour on a terminal: it is the last cell of its line.
std::string enCouleur(const std::string& ligne, bool couleurs) {
  if (!couleurs) return ligne;
  static const std::map<std::string, std::string> teintes{
      {"attention", "\033[33m"}, {"critical", "\033[31m"}, {"overrun", "\033[1;31m"}};
  // Only a line ending in a level word is coloured, and none of the three words ends another, so
  // the map's order does not matter. In the project table the last cell is the worst line's level,
  // so that is the one coloured.
  for (const auto& [mot, teinte] : teintes) {
    if (ligne.size() >= mot.size() &&
        ligne.compare(ligne.size() - mot.size(), mot.size(), mot) == 0) {
      return ligne.substr(0, ligne.size() - mot.size()) + teinte + mot + "\033[0m";
    }
  }
  return ligne;
}

void imprimerEnCouleur(const std::vector<std::vector<std::string>>& rows, bool couleurs,
                       std::ostream& out) {
  std::istringstream lignes(tableauAligne(rows));
  for (std::string ligne; std::getline(lignes, ligne);) out << enCouleur(ligne, couleurs) << "\n";
}

std::vector<std::string> figures(const Totaux& t, const frame::Seuils& seuils) {
  frame::Position p = frame::position(t.budget, t.consomme, seuils);
  // Seven cells, from Budget to Level, to follow the four leading cells of a total row.
  return {montant(t.budget),         montant(t.engage), montant(t.realise),
          montant(t.consomme),       montant(p.solde),  pourcent(p.pourcentage),
          frame::nomNiveau(p.niveau)};
}

void imprimerSeuils(const frame::Seuils& seuils, std::ostream& out) {
  out << "Levels: attention from " << seuils.attention << " %, critical from " << seuils.critique
      << " %, overrun above " << seuils.depassement << " % of the line's budget consumed.\n";
}

}  // namespace

VueLignes vueLignes(Session& session, const DemandeLignes& demande) {
  VueLignes vue;
  std::optional<frame::Niveau> seuil;
  if (!demande.niveau.empty()) {
    seuil = frame::niveauNomme(demande.niveau);
    // A level that is unknown and "ok" are both refused, since filtering at ok would keep every
    // line.
    if (!seuil || *seuil == frame::Niveau::Ok) {
      vue.erreur = "the level is attention, critical or overrun, not '" + demande.niveau + "'";
      return vue;
    }
  }
  vue.filtree = seuil.has_value();
  // The checks run in this order, so a request with both a project and a budget is refused before
  // either code is looked up.
  if (!demande.projet.empty() && !demande.budget.empty()) {
    vue.erreur = "give a project or a budget, not both";
    return vue;
  }
  if (!demande.projet.empty()) {
    Nomme p = projetParCode(demande.projet);
    if (!p.trouve()) {
      vue.erreur = p.erreur;
      return vue;
    }
  }
  std::string budgetVoulu;
  if (!demande.budget.empty()) {
    Nomme b = budgetParCode(demande.budget);
    if (!b.trouve()) {
      vue.erreur = b.erreur;
      return vue;
    }
    budgetVoulu = b.ident;
  }
  vue.seuils = frame::seuilsDe(session.societe());

  // The budgets shown, by project (in code order), each in identifier order.
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> parProjet;
  std::map<std::string, bool> clos;
  Table budgets(nullptr, "VOVOVA", "AFEBUD", "LIGNES");
  budgets.effacerCriteres();
  if (!budgetVoulu.empty()) budgets.ajouterCritere("IDENT", '=', Valeur::chaine(budgetVoulu));
  if (!demande.projet.empty()) {
    budgets.ajouterCritere("AFAFFA_CODE", '=', Valeur::chaine(demande.projet));
  }
  budgets.ouvrir();
  while (budgets.lire(1) == 0) {
    bool ferme = budgets.valeur("CODE_ETAT").toChaine() == "C";
    // Closed budgets appear only when a project or a budget was asked for; the unfiltered view,
    // and with it vueProjets, leaves them out.
    if (ferme && demande.projet.empty() && budgetVoulu.empty()) continue;
    std::string ident = budgets.valeur("IDENT").toChaine();
    parProjet[budgets.valeur("AFAFFA_CODE").toChaine()].push_back(
        {ident, budgets.valeur("PIECE").toChaine()});
    clos[ident] = ferme;
  }

  Table projets(nullptr, "VOVOVA", "AFAFFA", "LIGNES");
  for (const auto& [code, liste] : parProjet) {
    ProjetVu projet;
    projet.code = code;
    if (projets.chercher(3, "CODE", '=', Valeur::chaine(code)) == 0) {
      projet.designation = projets.valeur("DESIG").toChaine();
    }
    for (const auto& [ident, codeBudget] : liste) {
      BudgetVu budget{ident, codeBudget, clos[ident], {}, {}};
      for (auto& l : lignesDuBudget(ident, vue.seuils)) {
        budget.totaux.ajouter(l);
        if (!l.titre) {
          ++projet.lignes;
          // The worst level counts every non-heading line, including those the level filter drops
          // below.
          projet.pire = std::max(projet.pire, l.position.niveau);
        }
        // Levels are compared as ordered values. With a filter, headings and lines under the level
        // are dropped after being counted into the totals.
        if (seuil && (l.titre || l.position.niveau < *seuil)) continue;
        budget.lignes.push_back(std::move(l));
      }
      projet.totaux.ajouter(budget.totaux);
      // A budget left with no line at the level is hidden, but its totals have already gone into
      // the project's.
      if (seuil && budget.lignes.empty()) continue;
      projet.budgets.push_back(std::move(budget));
    }
    if (seuil && projet.budgets.empty()) continue;
    vue.projets.push_back(std::move(projet));
  }
  return vue;
}

ojson enJson(const VueLignes& vue) {
  ojson j = ojson::object();
  j["thresholds"] = seuilsEnJson(vue.seuils);
  ojson liste = ojson::array();
  for (const auto& projet : vue.projets) {
    ojson p = {{"project", projet.code}};
    ojson bs = ojson::array();
    for (const auto& budget : projet.budgets) {
      ojson b = {{"budget", budget.code}, {"ident", budget.ident}, {"closed", budget.clos}};
      ojson ls = ojson::array();
      for (const auto& l : budget.lignes) ls.push_back(ligneEnJson(l));
      b["lines"] = std::move(ls);
      b["totals"] = totauxEnJson(budget.totaux, vue.seuils);
      bs.push_back(std::move(b));
    }
    p["budgets"] = std::move(bs);
    p["totals"] = totauxEnJson(projet.totaux, vue.seuils);
    liste.push_back(std::move(p));
  }
  j["projects"] = std::move(liste);
  return j;
}

void imprimer(const VueLignes& vue, bool couleurs, std::ostream& out) {
  if (vue.projets.empty()) {
    out << (vue.filtree ? "No budget line at that level.\n" : "No budget line.\n");
    return;
  }
  for (const auto& projet : vue.projets) {
    std::vector<std::vector<std::string>> rows{{"Project " + projet.code, "N", "Designation",
                                                "Service", "Budget", "Committed", "Realised",
                                                "Consumed", "Balance", "%", "Level"}};
    for (const auto& budget : projet.budgets) {
      rows.push_back(
          {"Budget " + budget.code + " (" + budget.ident + ")" + (budget.clos ? ", closed" : "")});
      for (const auto& l : budget.lignes) {
        if (l.titre) {
          rows.push_back({"  " + l.ident, l.numero, l.designation});
          continue;
        }
        const frame::Position& p = l.position;
        rows.push_back({"  " + l.ident, l.numero, l.designation, l.service, montant(l.budget),
                        montant(l.engage), montant(l.realise[0]), montant(p.consomme),
                        montant(p.solde), pourcent(p.pourcentage), frame::nomNiveau(p.niveau)});
      }
      // Three empty cells push the figures under the Budget column, after Project, N, Designation
      // and Service.
      std::vector<std::string> total{"  Total " + budget.code, "", "", ""};
      for (auto& f : figures(budget.totaux, vue.seuils)) total.push_back(f);
      rows.push_back(total);
    }
    std::vector<std::string> total{"Total project " + projet.code, "", "", ""};
    for (auto& f : figures(projet.totaux, vue.seuils)) total.push_back(f);
    rows.push_back(total);
    imprimerEnCouleur(rows, couleurs, out);
    out << "\n";
  }
  imprimerSeuils(vue.seuils, out);
}

VueLignes vueProjets(Session& session) {
  VueLignes vue = vueLignes(session, {});
  for (auto& projet : vue.projets) {
    // Only the lines are dropped; the totals, the line count and the worst level were computed in
    // vueLignes and stay.
    for (auto& budget : projet.budgets) budget.lignes.clear();
  }
  return vue;
}

ojson projetsEnJson(const VueLignes& vue) {
  ojson j = ojson::object();
  j["thresholds"] = seuilsEnJson(vue.seuils);
  ojson liste = ojson::array();
  for (const auto& projet : vue.projets) {
    ojson budgets = ojson::array();
    for (const auto& b : projet.budgets)
      budgets.push_back({{"budget", b.code}, {"ident", b.ident}});
    liste.push_back({{"project", projet.code},
                     {"designation", projet.designation},
                     {"budgets", std::move(budgets)},
                     {"lines", projet.lignes},
                     {"totals", totauxEnJson(projet.totaux, vue.seuils)},
                     {"worstLevel", frame::nomNiveau(projet.pire)}});
  }
  j["projects"] = std::move(liste);
  return j;
}

void imprimerProjets(const VueLignes& vue, bool couleurs, std::ostream& out) {
  if (vue.projets.empty()) {
    out << "No project with a budget not closed.\n";
    return;
  }
  std::vector<std::vector<std::string>> rows{{"Project", "Designation", "Budgets", "Lines",
                                              "Budget", "Committed", "Realised", "Consumed",
                                              "Balance", "%", "Level", "Worst line"}};
  for (const auto& projet : vue.projets) {
    // Four leading cells, then the seven figures, then the worst level, matching the twelve
    // headings.
    std::vector<std::string> r{projet.code, projet.designation,
                               std::to_string(projet.budgets.size()),
                               std::to_string(projet.lignes)};
    for (auto& f : figures(projet.totaux, vue.seuils)) r.push_back(f);
    r.push_back(frame::nomNiveau(projet.pire));
    rows.push_back(std::move(r));
  }
  imprimerEnCouleur(rows, couleurs, out);
  out << "\n";
  imprimerSeuils(vue.seuils, out);
}

}  // namespace quarvo::control
