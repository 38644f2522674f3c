#include "app/LinesCommand.h"

#include <map>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>

#include "app/Codes.h"
#include "app/Console.h"
#include "app/Positions.h"
#include "app/Workspace.h"
#include "host/table/Table.h"

namespace quarvo::app {

using namespace host;
using ojson = nlohmann::ordered_json;

namespace {

// The figures added up over a budget or a project.
struct Totaux {
  Monnaie budget;
  Monnaie engage;
  Monnaie realise;
  Monnaie consomme;
  void ajouter(const LigneVue& l) {
    if (l.titre) return;
    budget += l.budget;
    engage += l.engage;
    realise += l.realise[0];
    consomme += l.position.consomme;
  }
  void ajouter(const Totaux& t) {
    budget += t.budget;
    engage += t.engage;
    realise += t.realise;
    consomme += t.consomme;
  }
};

struct BudgetVu {
  std::string ident;
  std::string code;
  bool clos = false;
  std::vector<LigneVue> lignes;  // those shown
  Totaux totaux;                 // of every line of the budget
};

struct ProjetVu {
  std::string code;
  std::vector<BudgetVu> budgets;
  Totaux totaux;
};

ojson totauxEnJson(const Totaux& t, const frame::Seuils& seuils) {
  frame::Position p = frame::position(t.budget, t.consomme, seuils);
  return {{"budget", montant(t.budget)},
          {"committed", montant(t.engage)},
          {"realised", montant(t.realise)},
          {"consumed", montant(t.consomme)},
          {"balance", montant(p.solde)},
          {"consumption", p.pourcentage ? ojson(std::stod(pourcent(p.pourcentage))) : ojson()},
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
  j["consumption"] = p.pourcentage ? ojson(std::stod(pourcent(p.pourcentage))) : ojson();
  j["level"] = frame::nomNiveau(p.niveau);
  j["remaining"] = montant(l.reste[0]);
  j["progress"] = l.avancement;
  return j;
}

// The level word, in colour on a terminal: it is the last cell of its line.
std::string enCouleur(const std::string& ligne, bool couleurs) {
  if (!couleurs) return ligne;
  static const std::map<std::string, std::string> teintes{
      {"attention", "\033[33m"}, {"critical", "\033[31m"}, {"overrun", "\033[1;31m"}};
  for (const auto& [mot, teinte] : teintes) {
    if (ligne.size() >= mot.size() &&
        ligne.compare(ligne.size() - mot.size(), mot.size(), mot) == 0) {
      return ligne.substr(0, ligne.size() - mot.size()) + teinte + mot + "\033[0m";
    }
  }
  return ligne;
}

void imprimer(const std::vector<ProjetVu>& projets, const frame::Seuils& seuils, bool couleurs,
              std::ostream& out) {
  auto figures = [&seuils](const Totaux& t) {
    frame::Position p = frame::position(t.budget, t.consomme, seuils);
    return TextRow{montant(t.budget),         montant(t.engage), montant(t.realise),
                   montant(t.consomme),       montant(p.solde),  pourcent(p.pourcentage),
                   frame::nomNiveau(p.niveau)};
  };
  for (const auto& projet : projets) {
    std::vector<TextRow> rows;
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
      TextRow total{"  Total " + budget.code, "", "", ""};
      for (auto& f : figures(budget.totaux)) total.push_back(f);
      rows.push_back(total);
    }
    TextRow total{"Total project " + projet.code, "", "", ""};
    for (auto& f : figures(projet.totaux)) total.push_back(f);
    rows.push_back(total);
    std::ostringstream table;
    printTable(table,
               {"Project " + projet.code, "N", "Designation", "Service", "Budget", "Committed",
                "Realised", "Consumed", "Balance", "%", "Level"},
               rows);
    std::istringstream lignes(table.str());
    for (std::string ligne; std::getline(lignes, ligne);) out << enCouleur(ligne, couleurs) << "\n";
    out << "\n";
  }
  out << "Levels: attention from " << seuils.attention << " %, critical from " << seuils.critique
      << " %, overrun above " << seuils.depassement << " % of the line's budget consumed.\n";
}

}  // namespace

int runLines(Session& session, const LinesOptions& o, std::ostream& out) {
  std::optional<frame::Niveau> seuil;
  if (!o.level.empty()) {
    seuil = frame::niveauNomme(o.level);
    if (!seuil || *seuil == frame::Niveau::Ok) {
      throw UsageError("--level expects attention, critical or overrun, not '" + o.level + "'");
    }
  }
  if (!o.project.empty() && !o.budget.empty()) {
    throw UsageError("give a project or --budget, not both");
  }
  if (!o.project.empty()) projetParCode(o.project);
  std::string budgetVoulu = o.budget.empty() ? std::string() : budgetParCode(o.budget);
  frame::Seuils seuils = frame::seuilsDe(session.societe());

  // The budgets shown, by project (in code order), each in identifier order.
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> parProjet;
  std::map<std::string, bool> clos;
  Table budgets(nullptr, "VOVOVA", "AFEBUD", "LIGNES");
  budgets.effacerCriteres();
  if (!budgetVoulu.empty()) budgets.ajouterCritere("IDENT", '=', Valeur::chaine(budgetVoulu));
  if (!o.project.empty()) budgets.ajouterCritere("AFAFFA_CODE", '=', Valeur::chaine(o.project));
  budgets.ouvrir();
  while (budgets.lire(1) == 0) {
    bool ferme = budgets.valeur("CODE_ETAT").toChaine() == "C";
    if (ferme && o.project.empty() && budgetVoulu.empty()) continue;
    std::string ident = budgets.valeur("IDENT").toChaine();
    parProjet[budgets.valeur("AFAFFA_CODE").toChaine()].push_back(
        {ident, budgets.valeur("PIECE").toChaine()});
    clos[ident] = ferme;
  }

  std::vector<ProjetVu> projets;
  for (const auto& [code, liste] : parProjet) {
    ProjetVu projet{code, {}, {}};
    for (const auto& [ident, codeBudget] : liste) {
      BudgetVu budget{ident, codeBudget, clos[ident], {}, {}};
      for (auto& l : lignesDuBudget(ident, seuils)) {
        budget.totaux.ajouter(l);
        if (seuil && (l.titre || l.position.niveau < *seuil)) continue;
        budget.lignes.push_back(std::move(l));
      }
      projet.totaux.ajouter(budget.totaux);
      if (seuil && budget.lignes.empty()) continue;
      projet.budgets.push_back(std::move(budget));
    }
    if (seuil && projet.budgets.empty()) continue;
    projets.push_back(std::move(projet));
  }

  if (o.json) {
    ojson j = ojson::object();
    j["thresholds"] = {{"attention", seuils.attention},
                       {"critical", seuils.critique},
                       {"overrun", seuils.depassement}};
    ojson liste = ojson::array();
    for (const auto& projet : projets) {
      ojson p = {{"project", projet.code}};
      ojson bs = ojson::array();
      for (const auto& budget : projet.budgets) {
        ojson b = {{"budget", budget.code}, {"ident", budget.ident}, {"closed", budget.clos}};
        ojson ls = ojson::array();
        for (const auto& l : budget.lignes) ls.push_back(ligneEnJson(l));
        b["lines"] = std::move(ls);
        b["totals"] = totauxEnJson(budget.totaux, seuils);
        bs.push_back(std::move(b));
      }
      p["budgets"] = std::move(bs);
      p["totals"] = totauxEnJson(projet.totaux, seuils);
      liste.push_back(std::move(p));
    }
    j["projects"] = std::move(liste);
    out << j.dump(-1, ' ', false, ojson::error_handler_t::replace) << "\n";
    return 0;
  }
  if (projets.empty()) {
    out << (seuil ? "No budget line at that level.\n" : "No budget line.\n");
    return 0;
  }
  imprimer(projets, seuils, o.colours, out);
  return 0;
}

}  // namespace quarvo::app
