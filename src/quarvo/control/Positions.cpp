/*
 * Builds each budget line's view from its "AFLBUD" row and its "QUARVO" link rows, with a
 * consumption per link and a position taken from frame::partsConsommees and frame::position.
 * lignesDuBudget reads a whole budget through the cursor overload and then orders it.
 * imprimerLignesPassees groups the link rows the session tracked for this run by line, and prints
 * the lines the run took to attention or above. ServicesAchat reads the purchase-grouping
 * criterion once, then asks a host procedure for each article's service.
 */
#include "quarvo/control/Positions.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <ostream>
#include <set>

#include "host/Texte.h"
#include "host/event/Evt.h"
#include "host/field/Field.h"
#include "host/table/Champ.h"

namespace quarvo::control {

using namespace host;

ServicesAchat::ServicesAchat(Session& session) : session_(session) {
  Table parametres(nullptr, "VOVOVA", "AFPARA", "SERVICES");
  // With no "MACHAT" row, or with "PARAM3" empty or "0", critere_ stays "0", and de still passes
  // that value to the procedure.
  if (parametres.chercher(3, "CODE", '=', Valeur::chaine("MACHAT")) == 0) {
    std::string actif = parametres.valeur("PARAM3").toChaine();
    if (!actif.empty() && actif != "0") critere_ = parametres.valeur("PARAM1").toChaine();
  }
}

std::string ServicesAchat::de(const std::string& article) {
  Table articles(nullptr, "GESCOM", "GCPARTIC", "SERVICES");
  if (articles.chercher(3, "IDENT", '=', Valeur::chaine(article)) != 0) return {};
  // The procedure's answer is read back from this four-character field, which goes by reference as
  // the event's last parameter.
  Field service("SERVICE", "", "", 4, Kind::Chaine, Valeur::chaine(""), nullptr);
  EvtParamRef evt{val(critere_),
                  val(article),
                  articles.valeur("GCPCRIT1_IDENT"),
                  articles.valeur("GCPCRIT2_IDENT"),
                  articles.valeur("GCPCRIT3_IDENT"),
                  ref(service)};
  // A failing procedure yields empty, just like an article that has no service.
  if (session_.appelerProcedure("AFPARA", "REGROUPEMENT_ACHAT", &evt) != 0) return {};
  return service.text();
}

const std::vector<std::string>& colonnesLiensSuivies() {
  // The amount is not among them: a link row is written whole only after it is inserted.
  static const std::vector<std::string> colonnes{"AFLBUD_IDENT", "COMPOSANT", "COMPOSANT_IDENT"};
  return colonnes;
}

void imprimerLignesPassees(Session& session, std::ostream& out) {
  auto* inseres = session.insertions("QUARVO");
  if (inseres == nullptr || inseres->lignes.empty()) return;
  // The pieces this run linked, by budget line, as it inserted their rows (colonnesLiensSuivies).
  std::map<std::string, std::set<std::pair<std::string, std::string>>> parLigne;
  // Each tracked row holds the values of colonnesLiensSuivies in that order: line, component,
  // component ident. Shorter rows are skipped, and the set keeps a piece once even when it is
  // linked twice to the same line.
  for (const auto& l : inseres->lignes) {
    if (l.size() < 3) continue;
    parLigne[l[0]].insert({l[1], l[2]});
  }
  frame::Seuils seuils = frame::seuilsDe(session.societe());
  // A piece's downstream pieces, read once.
  frame::PiecesAvalLues lues;
  frame::PiecesAval aval = lues.fonction();
  std::vector<std::vector<std::string>> rows{
      {"Budget line", "Project", "Budget", "Designation", "Was", "Now", "Consumed", "Balance"}};
  for (const auto& [ligne, duPassage] : parLigne) {
    // The line's links as they stand: those of the run's pieces (a row rolled back since is not
    // among them) weighed after the others.
    frame::Passage p = frame::passageDesPieces(ligne, duPassage, seuils, aval);
    if (!p.monte() || p.apres.niveau < frame::Niveau::Attention) continue;
    // If the line's row can no longer be found, project, budget and designation print empty, while
    // the figures still come from passageDesPieces.
    auto l = lireLigne(ligne, seuils);
    rows.push_back({ligne, l ? l->projet : "", l ? l->budgetCode : "", l ? l->designation : "",
                    frame::nomNiveau(p.avant.niveau), frame::nomNiveau(p.apres.niveau),
                    montant(p.apres.consomme), montant(p.apres.solde)});
  }
  if (rows.size() == 1) return;
  out << rows.size() - 1 << " budget line(s) this run took past a threshold:\n"
      << tableauAligne(rows);
}

std::string montant(const Monnaie& m) {
  return valeurArrondie(m, 2, '=').text();
}

std::string pourcent(const std::optional<double>& p) {
  if (!p) return "-";
  // The value is rounded to one decimal first: 112.46 gives round(1124.6)/10 = 112.5. A small
  // negative such as -0.04 rounds to -0.0, which compares equal to 0 and is replaced, so "0.0" is
  // printed rather than "-0.0".
  double arrondi = std::round(*p * 10) / 10;
  return fmt::format("{:.1f}", arrondi == 0 ? 0.0 : arrondi);
}

LigneVue lireLigne(Table& aflbud, const frame::Seuils& seuils) {
  LigneVue l;
  l.ident = aflbud.valeur("IDENT").toChaine();
  std::string numero = aflbud.valeur("NUMERO").toChaine();
  auto barre = numero.find('|');
  // "B7|10" gives "10". With no "|" the number is empty, and lignesDuBudget then sorts the line
  // last.
  l.numero = barre == std::string::npos ? std::string() : numero.substr(barre + 1);
  l.budgetIdent = aflbud.valeur("AFEBUD_IDENT").toChaine();
  l.budgetCode = aflbud.valeur("AFEBUD_PIECE").toChaine();
  l.projet = aflbud.valeur("AFAFFA_CODE").toChaine();
  l.designation = aflbud.valeur("DESIG").toChaine();
  l.service = aflbud.valeur("AFPRES_CODE").toChaine();
  l.titre = toEntier(aflbud.valeur("STYLE")) != 0;
  l.budget = toMonnaie(aflbud.valeur("VBUD_D"));
  l.engage = toMonnaie(aflbud.valeur("VENG"));
  Champ vrea("VREA", aflbud);
  Champ vraf("VRAF", aflbud);
  for (size_t i = 0; i < 3; ++i) {
    l.realise[i] = vrea.at(i);
    l.reste[i] = vraf.at(i);
  }
  l.avancement = toDouble(aflbud.valeur("AVT"));

  Table liens(nullptr, "VOVOVA", "QUARVO", "VUES");
  liens.chercher(3, "AFLBUD_IDENT", '=', Valeur::chaine(l.ident));
  liens.ouvrir();
  std::vector<frame::LienPosition> pour;
  while (liens.lire(1) == 0) {
    LienVu v;
    v.ident = liens.valeur("IDENT").toChaine();
    v.composant = liens.valeur("COMPOSANT").toChaine();
    v.composantIdent = liens.valeur("COMPOSANT_IDENT").toChaine();
    v.piece = liens.valeur("PIECE").toChaine();
    v.date = toDate(liens.valeur("DATE_PIECE"));
    v.qte = toDouble(liens.valeur("QTE"));
    v.qtt = toDouble(liens.valeur("QTT"));
    v.ht = toMonnaie(liens.valeur("HT"));
    // pour grows in step with l.liens, so parts[i] below belongs to l.liens[i].
    pour.push_back({v.composant, v.composantIdent, v.ht});
    l.liens.push_back(std::move(v));
  }
  auto parts = frame::partsConsommees(pour, frame::piecesAval);
  Monnaie consomme;
  for (size_t i = 0; i < parts.size(); ++i) {
    l.liens[i].consomme = parts[i];
    consomme += parts[i];
  }
  // The consumption is the sum of the parts, not of the HT: an order of 1000 and its invoice of
  // 600 on the same line consume 1000, not 1600.
  l.position = frame::position(l.budget, consomme, seuils);
  return l;
}

std::optional<LigneVue> lireLigne(const std::string& ident, const frame::Seuils& seuils) {
  Table aflbud(nullptr, "VOVOVA", "AFLBUD", "VUES");
  if (aflbud.chercher(3, "IDENT", '=', Valeur::chaine(ident)) != 0) return std::nullopt;
  return lireLigne(aflbud, seuils);
}

std::vector<LigneVue> lignesDuBudget(const std::string& budget, const frame::Seuils& seuils) {
  std::vector<LigneVue> lignes;
  Table aflbud(nullptr, "VOVOVA", "AFLBUD", "VUES");
  // The key is budget + "|", following the "budget|number" form of NUMERO, so budget "B1" does not
  // pick up the lines of "B10".
  aflbud.chercher(3, "NUMERO", '/', Valeur::chaine(budget + "|"));
  aflbud.ouvrir();
  while (aflbud.lire(1) == 0) lignes.push_back(lireLigne(aflbud, seuils));
  // By their place in the budget, as numbers: line 10 after line 9.
  auto rang = [](const LigneVue& l) {
    bool chiffres = !l.numero.empty() && std::all_of(l.numero.begin(), l.numero.end(),
                                                     [](char c) { return c >= '0' && c <= '9'; });
    // Lines with a number come before those without one. All-digit numbers are then ordered by
    // length, so "9" (length 1) precedes "10" (length 2). Numbers with any other character get 0
    // there and come before all-digit ones, ordered as text. Remaining ties, and lines without a
    // number, are ordered by identifier.
    return std::make_tuple(l.numero.empty(), chiffres ? l.numero.size() : 0, l.numero, l.ident);
  };
  std::stable_sort(lignes.begin(), lignes.end(),
                   [&rang](const LigneVue& a, const LigneVue& b) { return rang(a) < rang(b); });
  return lignes;
}

}  // namespace quarvo::control
