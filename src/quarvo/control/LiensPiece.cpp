/*
 * Shows where a purchasing piece lands in the budgets. liensPiece resolves the piece with
 * pieceNommee, reads its links from QUARVO by the piece's CLE_COMPO2 key, and looks up each link's
 * budget line to record the (service, project) pair it covers. It then reads the piece's own lines
 * and keeps the ones with quantity left whose pair no link covers. enJson and imprimer only render
 * the LiensPiece that liensPiece filled, and both expect a piece that was found.
 */
#include "quarvo/control/LiensPiece.h"

#include <ostream>
#include <set>

#include "host/Texte.h"
#include "host/table/Table.h"
#include "quarvo/control/Positions.h"
#include "quarvo/frame/Apports.h"
#include "quarvo/frame/Keys.h"
#include "quarvo/frame/PieceKinds.h"

namespace quarvo::control {

using namespace host;
using ojson = nlohmann::ordered_json;

LiensPiece liensPiece(Session& session, const std::string& kind, const std::string& numero) {
  LiensPiece vue;
  vue.piece = pieceNommee(kind, numero);
  if (!vue.piece.trouve()) return vue;
  const PieceNommee& piece = vue.piece;
  const frame::PieceKind* k = frame::kindOfTable(piece.table);

  // Its links, and the (service, project) each covers.
  std::set<std::pair<std::string, std::string>> couverts;
  Table lien(nullptr, "VOVOVA", "QUARVO", "OU");
  // The composite key built by frame::cleCompo2 from the table and identifier selects every link
  // of this piece, whatever its budget line.
  lien.chercher(3, "CLE_COMPO2", '=', Valeur::chaine(frame::cleCompo2(piece.table, piece.ident)));
  lien.ouvrir();
  Table ligne(nullptr, "VOVOVA", "AFLBUD", "OU");
  while (lien.lire(1) == 0) {
    LienDePiece l;
    l.ligne = lien.valeur("AFLBUD_IDENT").toChaine();
    l.projet = lien.valeur("AFAFFA_CODE").toChaine();
    // A link whose budget line no longer exists is still listed, but without number, designation
    // or budget, and it covers no pair.
    if (ligne.chercher(3, "IDENT", '=', Valeur::chaine(l.ligne)) == 0) {
      std::string n = ligne.valeur("NUMERO").toChaine();
      // The number is what follows the first '|' of NUMERO, or empty when there is none.
      l.numero = n.find('|') == std::string::npos ? "" : n.substr(n.find('|') + 1);
      l.designation = ligne.valeur("DESIG").toChaine();
      l.budget = ligne.valeur("AFEBUD_PIECE").toChaine();
      couverts.insert({ligne.valeur("AFPRES_IDENT").toChaine(), l.projet});
    }
    l.qteTexte = lien.valeur("QTE").toChaine();
    l.qte = toDouble(lien.valeur("QTE"));
    l.montant = montant(toMonnaie(lien.valeur("HT")));
    vue.liens.push_back(std::move(l));
  }

  // Its lines no link covers.
  ServicesAchat services(session);
  Table entete(nullptr, "GESCOM", piece.table, "OU");
  entete.chercher(3, "IDENT", '=', Valeur::chaine(piece.ident));
  auto colonneEntete = [&entete](const std::string& col) { return entete.valeur(col); };
  frame::EnteteAchat e = frame::enteteAchat(piece.table, colonneEntete);
  std::string secanEntete = entete.valeur("SECAN_CODE").toChaine();
  Table lignes(nullptr, "GESCOM", std::string(k->lines), "OU");
  lignes.chercher(3, "NUMERO", '/', Valeur::chaine(piece.ident + "|"));
  lignes.ouvrir();
  auto colonneLigne = [&lignes](const std::string& col) { return lignes.valeur(col); };
  while (lignes.lire(1) == 0) {
    std::string article = lignes.valeur("GCPARTIC_IDENT").toChaine();
    if (article.empty()) continue;  // a comment line books nothing
    frame::ApportLigne a = frame::apportLigne(e, frame::ligneAchat(colonneLigne));
    // The quantity is the one after settling, so a fully settled line is never reported, even if
    // nothing covers it.
    if (a.qte == 0) continue;  // settled: nothing left to link
    std::string service = services.de(article);
    // As when explaining, a project code on the header overrides the line's own code.
    std::string projet = secanEntete.empty() ? lignes.valeur("SECAN_CODE").toChaine() : secanEntete;
    // A line counts as covered as soon as any link of the piece sits on a budget line of the same
    // service and project, whatever amount that link holds.
    if (couverts.count({service, projet}) != 0) continue;
    LigneNonLiee n;
    n.numero = lignes.valeur("NUMERO").toChaine();
    n.numero = n.numero.substr(n.numero.rfind('|') + 1);
    n.article = lignes.valeur("GCPARTIC_CODE").toChaine();
    n.qte = a.qte;
    n.montant = montant(a.ht);
    // The reasons are tested in order, so a line with neither service nor project is reported as
    // having no service.
    n.raison = service.empty()  ? "its article belongs to no service"
               : projet.empty() ? "it names no project"
                                : "no link on a line of its service in project " + projet;
    vue.nullePart.push_back(std::move(n));
  }
  return vue;
}

ojson enJson(const LiensPiece& vue) {
  ojson liens = ojson::array();
  for (const auto& l : vue.liens) {
    liens.push_back({{"project", l.projet},
                     {"budget", l.budget},
                     {"line", l.ligne},
                     {"number", l.numero},
                     {"designation", l.designation},
                     {"quantity", l.qte},
                     {"amount", l.montant}});
  }
  ojson nullePart = ojson::array();
  for (const auto& n : vue.nullePart) {
    nullePart.push_back({{"line", n.numero},
                         {"article", n.article},
                         {"quantity", n.qte},
                         {"amount", n.montant},
                         {"reason", n.raison}});
  }
  return {{"kind", vue.piece.table},
          {"ident", vue.piece.ident},
          {"number", vue.piece.numero},
          {"links", liens},
          {"linkedNowhere", nullePart}};
}

void imprimer(const LiensPiece& vue, std::ostream& out) {
  const PieceNommee& piece = vue.piece;
  out << piece.table << " " << piece.numero << " (" << piece.ident << ")\n";
  if (vue.liens.empty()) {
    out << "Linked to no budget line.\n";
  } else {
    out << "Linked to " << vue.liens.size() << " budget line(s):\n";
    std::vector<std::vector<std::string>> rows{
        {"Project", "Budget", "Line", "N", "Designation", "Quantity", "Amount"}};
    for (const auto& l : vue.liens) {
      // The text uses the quantity as stored, while the JSON gives it as a number.
      rows.push_back({l.projet, l.budget, l.ligne, l.numero, l.designation, l.qteTexte, l.montant});
    }
    out << tableauAligne(rows);
  }
  if (!vue.nullePart.empty()) {
    out << "Lines linked nowhere:\n";
    std::vector<std::vector<std::string>> rows{{"Line", "Article", "Quantity", "Amount", "Why"}};
    for (const auto& n : vue.nullePart) {
      rows.push_back({n.numero, n.article, Valeur::dbl(n.qte).toChaine(), n.montant, n.raison});
    }
    out << tableauAligne(rows);
  }
}

}  // namespace quarvo::control
