/*
 * Traces a budget line's stored figures back to its links and produces the same account twice, as
 * text in one ostringstream and as ordered JSON. expliquer reads the line through lireLigne, takes
 * the service, project and company option from AFLBUD and AFSOCI, then walks the links twice:
 * orders for the committed figure, and every other kind for the realised figures. For each link,
 * expliquerLien writes that link's text into the shared stream and returns its JSON. The comparer
 * lambda checks each traced sum against the stored figure and collects the differences. Because
 * the text is written in call order, the sections must run in the order shown.
 */
#include "quarvo/control/Explication.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>

#include "host/table/Table.h"
#include "quarvo/control/Positions.h"
#include "quarvo/frame/Apports.h"
#include "quarvo/frame/PieceKinds.h"

namespace quarvo::control {

using namespace host;
using ojson = nlohmann::ordered_json;

namespace {

// Invoices are told apart from credit notes only by the avoir flag; any unknown table is called
// "Piece".
const char* nomPiece(const std::string& composant, bool avoir) {
  if (composant == "GAPECOM") return "Order";
  if (composant == "GAPEBL") return "Goods-received note";
  if (composant == "GAPEFAC") return avoir ? "Credit note" : "Invoice";
  if (composant == "AFEFFO") return "Time entry";
  return "Piece";
}

std::string quantite(double q) {
  return Valeur::dbl(q).toChaine();
}

std::string taux(double t) {
  return Valeur::dbl(t).toChaine() + " %";
}

struct Contexte {
  std::string service;  // the budget line's service identifier
  std::string projet;   // its project code
  std::string projetIdent;
  // Read from the company's OPTION9; it decides whether goods-received notes count towards the
  // realised figures.
  bool receptions = false;  // the company books goods received and not invoiced
};

// A link explained: its piece's lines that make it, and the share it holds.
ojson expliquerLien(const LienVu& lien, const Contexte& c, ServicesAchat& services,
                    std::ostream& out) {
  ojson j = {{"link", lien.ident},       {"kind", lien.composant}, {"piece", lien.piece},
             {"date", lien.date.text()}, {"quantity", lien.qte},   {"amount", montant(lien.ht)}};
  const frame::PieceKind* kind = frame::kindOfTable(lien.composant);
  // Time entries have no header in GESCOM, so their lines are read from AFLFFO. Only lines whose
  // project identifier and service match the budget line are kept.
  if (lien.composant == "AFEFFO") {
    out << "  " << nomPiece(lien.composant, false) << " " << lien.piece << " of "
        << lien.date.text() << " (link " << lien.ident << "): hours " << quantite(lien.qte)
        << ", amount " << montant(lien.ht) << "\n";
    Table lignes(nullptr, "VOVOVA", "AFLFFO", "EXPLICATION");
    lignes.chercher(3, "NUMERO", '/', Valeur::chaine(lien.composantIdent + "|"));
    lignes.ouvrir();
    ojson faites = ojson::array();
    while (lignes.lire(1) == 0) {
      if (lignes.valeur("AFAFFA_IDENT").toChaine() != c.projetIdent) continue;
      if (lignes.valeur("AFPRES_IDENT").toChaine() != c.service) continue;
      out << "    line " << lignes.valeur("NUMERO").toChaine() << ": "
          << quantite(toDouble(lignes.valeur("QTE"))) << " h, "
          << montant(toMonnaie(lignes.valeur("HT"))) << "\n";
      faites.push_back({{"line", lignes.valeur("NUMERO").toChaine()},
                        {"quantity", toDouble(lignes.valeur("QTE"))},
                        {"amount", montant(toMonnaie(lignes.valeur("HT")))}});
    }
    j["pieceLines"] = std::move(faites);
    return j;
  }
  // A kind with no lines table gets no "pieceLines" field, unlike a deleted piece, which gets an
  // empty array.
  if (kind == nullptr || kind->lines.empty()) return j;
  Table entete(nullptr, "GESCOM", std::string(kind->header), "EXPLICATION");
  bool existe = entete.chercher(3, "IDENT", '=', Valeur::chaine(lien.composantIdent)) == 0;
  auto colonneEntete = [&entete](const std::string& col) { return entete.valeur(col); };
  // The column readers let frame code read header and line fields without knowing Table. When the
  // header is gone, a default EnteteAchat is used, and it serves only to name the piece below.
  frame::EnteteAchat e =
      existe ? frame::enteteAchat(lien.composant, colonneEntete) : frame::EnteteAchat{};
  out << "  " << nomPiece(lien.composant, e.avoir) << " " << lien.piece << " of "
      << lien.date.text() << " (link " << lien.ident << "): quantity " << quantite(lien.qte)
      << ", amount " << montant(lien.ht) << "\n";
  if (!existe) {
    out << "    the piece no longer exists\n";
    j["pieceLines"] = ojson::array();
    return j;
  }
  std::string secanEntete = entete.valeur("SECAN_CODE").toChaine();
  Table lignes(nullptr, "GESCOM", std::string(kind->lines), "EXPLICATION");
  lignes.chercher(3, "NUMERO", '/', Valeur::chaine(lien.composantIdent + "|"));
  lignes.ouvrir();
  auto colonneLigne = [&lignes](const std::string& col) { return lignes.valeur(col); };
  Monnaie part;
  ojson faites = ojson::array();
  while (lignes.lire(1) == 0) {
    std::string article = lignes.valeur("GCPARTIC_IDENT").toChaine();
    if (article.empty() || services.de(article) != c.service) continue;
    // A project code on the header overrides each line's own code; the line's code is used only
    // when the header gives none.
    std::string secan = secanEntete.empty() ? lignes.valeur("SECAN_CODE").toChaine() : secanEntete;
    if (secan != c.projet) continue;
    frame::LigneAchat la = frame::ligneAchat(colonneLigne);
    frame::ApportLigne a = frame::apportLigne(e, la);
    part += a.ht;
    Monnaie remises = la.puht;
    // The three discount rates are applied one after another: price 100 with 10, 5 and 2 % gives
    // 100 × 0.90 × 0.95 × 0.98 = 83.79.
    for (double t : {la.tauxRemise, e.tauxRemise, e.tauxEscompte}) {
      remises = remises * Monnaie::fromDouble(1 - t / 100);
    }
    // Carriage and costs per unit are not read but derived as what the net unit price adds over
    // the discounted price: a net unit price of 85.00 over 83.79 shows 1.21.
    Monnaie frais = a.puht - remises;
    std::string numero = lignes.valeur("NUMERO").toChaine();
    // Only the part after the last '|' of NUMERO is shown as the line number.
    numero = numero.substr(numero.rfind('|') + 1);
    std::string detailQte =
        e.facture ? (e.avoir ? "invoiced " + quantite(la.qte) + ", a credit note counts it negative"
                             : "invoiced " + quantite(la.qte))
                  : (lien.composant == "GAPEBL" ? "received " : "ordered ") + quantite(la.qte) +
                        ", settled " + quantite(la.qteSoldee);
    out << "    line " << numero << "  " << lignes.valeur("GCPARTIC_CODE").toChaine() << "  "
        << quantite(a.qte) << " (" << detailQte << ") × " << a.puht.text() << " = " << montant(a.ht)
        << "\n";
    out << "      net unit " << a.puht.text() << " = price " << la.puht.text() << " less "
        << taux(la.tauxRemise) << ", " << taux(e.tauxRemise) << ", " << taux(e.tauxEscompte)
        << " (line, piece and prompt-payment discounts) = " << remises.text() << ", plus "
        << frais.text() << " a unit of the piece's carriage and costs; rounded to the cent\n";
    faites.push_back({{"line", numero},
                      {"article", lignes.valeur("GCPARTIC_CODE").toChaine()},
                      {"quantity", a.qte},
                      {"price", la.puht.text()},
                      {"discounts", {la.tauxRemise, e.tauxRemise, e.tauxEscompte}},
                      {"carriageAndCostsPerUnit", frais.text()},
                      {"netUnitPrice", a.puht.text()},
                      {"amount", montant(a.ht)}});
  }
  j["pieceLines"] = std::move(faites);
  j["pieceHolds"] = montant(part);
  // part sums the booked amounts of every matching line of the piece, so it can differ from the
  // link's amount when only part was linked or several lines share the piece.
  if (part == lien.ht) {
    out << "    the piece holds " << montant(part)
        << " for this service and project: the link holds all of it\n";
  } else if (!part.isZero()) {
    // The link's share as a percentage of part: a link of 250 against 1000 gives 25. Zero part
    // never reaches this division.
    double share = (lien.ht * int64_t{100} / part).toDouble();
    out << "    the piece holds " << montant(part) << " for this service and project: the link "
        << "holds " << montant(lien.ht) << " of it (" << pourcent(share)
        << " %; a part linked, or the piece shared with other lines of its service)\n";
    // The JSON value is parsed back from the formatted text, so it carries the same rounding as
    // what is printed.
    j["share"] = std::stod(pourcent(share));
  } else {
    out << "    no line of the piece is of this service and project now\n";
  }
  return j;
}

}  // namespace

Explication expliquer(Session& session, const std::string& ident) {
  Explication resultat;
  // The thresholds come from the session's company and are passed to lireLigne, which uses them
  // for the line's level.
  frame::Seuils seuils = frame::seuilsDe(session.societe());
  auto lue = lireLigne(ident, seuils);
  if (!lue) {
    resultat.erreur = "no budget line has the identifier '" + ident + "'";
    return resultat;
  }
  const LigneVue& l = *lue;
  Contexte c;
  {
    Table aflbud(nullptr, "VOVOVA", "AFLBUD", "EXPLICATION");
    aflbud.chercher(3, "IDENT", '=', Valeur::chaine(ident));
    c.service = aflbud.valeur("AFPRES_IDENT").toChaine();
    c.projet = aflbud.valeur("AFAFFA_CODE").toChaine();
    c.projetIdent = aflbud.valeur("AFAFFA_IDENT").toChaine();
    Table societe(nullptr, "VOVOVA", "AFSOCI", "EXPLICATION");
    if (societe.chercher(3, "CODE", '=', Valeur::chaine(session.societe())) == 0) {
      c.receptions = societe.valeur("OPTION9").toChaine() == "O";
    }
  }
  ServicesAchat services(session);
  std::ostringstream out;
  ojson j = ojson::object();
  j["line"] = {{"ident", l.ident},       {"number", l.numero},
               {"budget", l.budgetCode}, {"budgetIdent", l.budgetIdent},
               {"project", l.projet},    {"designation", l.designation},
               {"service", l.service},   {"budgetAmount", montant(l.budget)}};
  out << "Budget line " << l.ident
      << (l.numero.empty() ? ", without a number," : ", line " + l.numero + " of") << " budget "
      << l.budgetCode << " (" << l.budgetIdent << "), project " << l.projet << "\n"
      << l.designation << ", service " << l.service << "; budget (VBUD_D) " << montant(l.budget)
      << "\n\n";

  std::vector<ojson> differences;
  // Nothing is recorded when the figures match. Otherwise the difference is stored minus traced:
  // VENG 500 against links adding up to 480 records 20.
  auto comparer = [&](const std::string& figure, const Monnaie& stocke, const Monnaie& trace) {
    if (stocke == trace) return;
    out << "  DIFFERENCE: " << figure << " holds " << montant(stocke) << ", its links add up to "
        << montant(trace) << ": " << montant(stocke - trace) << " is explained by no link\n";
    differences.push_back({{"figure", figure},
                           {"stored", montant(stocke)},
                           {"traced", montant(trace)},
                           {"difference", montant(stocke - trace)}});
  };

  // Committed.
  out << "Committed (VENG) " << montant(l.engage) << ", from its order links:\n";
  Monnaie engage;
  ojson commandes = ojson::array();
  for (const auto& lien : l.liens) {
    if (lien.composant != "GAPECOM") continue;
    commandes.push_back(expliquerLien(lien, c, services, out));
    // Only the committed part of what apportLien returns is added, so the traced sum follows the
    // booking rule rather than the raw link amounts.
    engage += frame::apportLien(lien.composant, lien.ht, lien.qte, lien.qtt, c.receptions).engage;
  }
  if (commandes.empty()) out << "  no order link\n";
  out << "  Sum of the order links: " << montant(engage) << "\n";
  comparer("VENG", l.engage, engage);
  j["committed"] = {
      {"stored", montant(l.engage)}, {"traced", montant(engage)}, {"links", commandes}};

  // Realised.
  out << "\nRealised (VREA) " << montant(l.realise[0]) << ";" << montant(l.realise[1]) << ";"
      << montant(l.realise[2]) << ", from its invoices, credit notes and time entries"
      << (c.receptions ? ", and its goods-received notes not yet invoiced" : "") << ":\n";
  Monnaie realise;
  ojson realisations = ojson::array();
  for (const auto& lien : l.liens) {
    if (lien.composant == "GAPECOM") continue;
    Monnaie apport =
        frame::apportLien(lien.composant, lien.ht, lien.qte, lien.qtt, c.receptions).realise;
    // The apport is computed before this skip, but when the company does not book receptions a
    // goods-received note is neither explained nor added.
    if (lien.composant == "GAPEBL" && !c.receptions) continue;
    ojson e = expliquerLien(lien, c, services, out);
    if (lien.composant == "GAPEBL") {
      // The printed formula restates the amount apportLien returned, with qtt as the invoiced
      // quantity: 1000 × (10 − 4) / 10 = 600.
      out << "    realised: the part not invoiced, " << montant(lien.ht) << " × ("
          << quantite(lien.qte) << " − " << quantite(lien.qtt) << ") / " << quantite(lien.qte)
          << " = " << montant(apport) << "\n";
    }
    e["realised"] = montant(apport);
    realisations.push_back(std::move(e));
    realise += apport;
  }
  if (realisations.empty()) out << "  no realised link\n";
  out << "  Sum of the realised amounts: " << montant(realise) << "\n";
  ojson stockes = ojson::array();
  // All three stored realised figures are compared with the same traced sum, so each one that
  // differs records its own difference.
  for (size_t i = 0; i < 3; ++i) {
    comparer("VREA[" + std::to_string(i) + "]", l.realise[i], realise);
    stockes.push_back(montant(l.realise[i]));
  }
  j["realised"] = {{"stored", stockes}, {"traced", montant(realise)}, {"links", realisations}};

  // Remaining and progress, as the booking rule computes them.
  out << "\nRemaining (VRAF) " << montant(l.reste[0])
      << ": budget less realised, never below 0, and 0 when nothing is budgeted (unless set by "
         "hand); budget "
      << montant(l.budget) << " − realised " << montant(l.realise[0]) << "\n";
  out << "Progress (AVT) " << fmt::format("{:.1f}", l.avancement)
      << ": the part of the hours budgeted done, or else (budget − remaining) / budget × 100\n";
  j["remaining"] = {montant(l.reste[0]), montant(l.reste[1]), montant(l.reste[2])};
  j["progress"] = l.avancement;

  // Position.
  const frame::Position& p = l.position;
  out << "\nConsumed " << montant(p.consomme)
      << ", each purchase once (a link less what its pieces carried forward on this line "
         "hold):\n";
  ojson parts = ojson::array();
  for (const auto& lien : l.liens) {
    // A negative amount is named as a credit note when the piece is an invoice. Any link whose
    // consumed part differs from its amount shows the amount carried forward onto this line.
    out << "  " << nomPiece(lien.composant, lien.ht < Monnaie()) << " " << lien.piece << ": "
        << montant(lien.ht)
        << (lien.consomme == lien.ht
                ? " counted whole"
                : ", of which " + montant(lien.ht - lien.consomme) +
                      " carried forward on this line: counts " + montant(lien.consomme))
        << "\n";
    parts.push_back({{"link", lien.ident},
                     {"piece", lien.piece},
                     {"amount", montant(lien.ht)},
                     {"counts", montant(lien.consomme)}});
  }
  out << "Balance " << montant(p.solde) << " = budget " << montant(l.budget) << " − consumed "
      << montant(p.consomme) << "; consumption " << pourcent(p.pourcentage) << " %; level "
      << frame::nomNiveau(p.niveau) << "\n";
  j["position"] = {
      {"consumed", montant(p.consomme)},
      {"parts", parts},
      {"balance", montant(p.solde)},
      {"consumption", p.pourcentage ? ojson(std::stod(pourcent(p.pourcentage))) : ojson()},
      {"level", frame::nomNiveau(p.niveau)}};
  j["differences"] = differences;
  // A single difference on any figure is enough to flag the result.
  resultat.ecarts = !differences.empty();
  resultat.donnees = std::move(j);
  resultat.texte = std::move(out).str();
  return resultat;
}

}  // namespace quarvo::control
