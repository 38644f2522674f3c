// The position of budget lines at a glance, as `quarvo lines` and `quarvo projects` print it and
// the server gives it (`/api/lines`, `/api/projects`): one reading, one JSON, one text.
//
// The lines of one project (its budgets, closed ones included and marked), of one budget, or,
// without either, of every project with a budget not closed; for each line its budget, committed
// and realised figures as booked ("VENG", "VREA"), and its position by the module's rule
// (consumed, balance, consumption, level); heading lines carry no figures; totals per budget and
// per project. A level keeps the lines at that level or worse (the totals stay those of the whole
// budget and project). The projects' view sums each project up: its budgets not closed, their
// totals, and the worst level among their lines.
//
// The JSON's keys are fixed (the README lists them): scripts and the web page read them.
//
// REQUIRES: a session current on the calling thread (Session::Scope).
#pragma once

#include <iosfwd>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "host/session/Session.h"
#include "quarvo/control/Positions.h"
#include "quarvo/frame/Position.h"

namespace quarvo::control {

// The figures added up over a budget or a project.
struct Totaux {
  host::Monnaie budget;
  host::Monnaie engage;
  host::Monnaie realise;
  host::Monnaie consomme;
  void ajouter(const LigneVue& l);
  void ajouter(const Totaux& t);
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
  std::string designation;
  std::vector<BudgetVu> budgets;
  Totaux totaux;
  frame::Niveau pire = frame::Niveau::Ok;  // the worst level of its lines, all of them
  size_t lignes = 0;                       // its lines with figures, all of them
};

// What is asked, as typed: a project's code or a budget's code (not both), a level's name.
struct DemandeLignes {
  std::string projet;
  std::string budget;
  std::string niveau;
};

struct VueLignes {
  frame::Seuils seuils;
  bool filtree = false;  // a level was asked
  std::vector<ProjetVu> projets;
  std::string erreur;  // what is wrong with the request; nothing read then
};

VueLignes vueLignes(host::Session& session, const DemandeLignes& demande);
nlohmann::ordered_json enJson(const VueLignes& vue);
// The aligned table per project, the level last (in colour for a terminal), then the thresholds.
void imprimer(const VueLignes& vue, bool couleurs, std::ostream& out);

// The projects with a budget not closed, each summed up (its lines are not kept).
VueLignes vueProjets(host::Session& session);
nlohmann::ordered_json projetsEnJson(const VueLignes& vue);
void imprimerProjets(const VueLignes& vue, bool couleurs, std::ostream& out);

}  // namespace quarvo::control
