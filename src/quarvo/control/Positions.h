// What the views of budget lines read (`quarvo lines`, `explain`): a line's row, its links and
// its position by the module's rule (quarvo/frame/Position.h). One reading for every view, so
// that a line shows the same figures wherever it is shown.
//
// REQUIRES: a session current on the calling thread (Session::Scope).
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "host/session/Session.h"
#include "host/table/Table.h"
#include "host/value/Date.h"
#include "host/value/Monnaie.h"
#include "quarvo/frame/Position.h"

namespace quarvo::control {

// A link of the line as the views show it.
struct LienVu {
  std::string ident;
  std::string composant;
  std::string composantIdent;
  std::string piece;  // document number
  host::Date date;
  double qte = 0;
  double qtt = 0;
  host::Monnaie ht;
  host::Monnaie consomme;  // what it counts in the line's consumption
};

struct LigneVue {
  std::string ident;
  std::string numero;  // its place in the budget (after the "|"); empty for lines made later
  std::string budgetIdent;
  std::string budgetCode;
  std::string projet;
  std::string designation;
  std::string service;
  bool titre = false;  // a heading line ("STYLE" not 0): no figures
  host::Monnaie budget;
  host::Monnaie engage;
  host::Monnaie realise[3];
  host::Monnaie reste[3];
  double avancement = 0;
  std::vector<LienVu> liens;
  frame::Position position;
};

// The line whose identifier is `ident`; nullopt when there is none.
std::optional<LigneVue> lireLigne(const std::string& ident, const frame::Seuils& seuils);
// The line current on `aflbud` (a cursor on "AFLBUD").
LigneVue lireLigne(host::Table& aflbud, const frame::Seuils& seuils);
// The lines of a budget, by their place in it (lines without one last, by identifier).
std::vector<LigneVue> lignesDuBudget(const std::string& budget, const frame::Seuils& seuils);

// The service an article is bought under, as the linking paths find it: the company's purchase
// grouping ("AFPARA" "MACHAT"), asked of "REGROUPEMENT_ACHAT". Empty when the article belongs
// to none.
class ServicesAchat {
 public:
  explicit ServicesAchat(host::Session& session);
  std::string de(const std::string& article);

 private:
  host::Session& session_;
  std::string critere_ = "0";
};

// The budget lines that the link rows a run wrote took to a higher level, from attention up: what
// the run's summary names. The run has the session keep the columns `colonnesLiensSuivies` of
// the link rows it inserts (Session::suivreInsertions). Nothing when it wrote none.
const std::vector<std::string>& colonnesLiensSuivies();
void imprimerLignesPassees(host::Session& session, std::ostream& out);

// An amount of the views: text with two decimals ("3600.00").
std::string montant(const host::Monnaie& m);
// A consumption percentage, one decimal ("112.5"); "-" when the line has no budget.
std::string pourcent(const std::optional<double>& p);

}  // namespace quarvo::control
