#include "app/WhereCommand.h"

#include <nlohmann/json.hpp>
#include <ostream>
#include <set>

#include "app/Console.h"
#include "app/Positions.h"
#include "app/Workspace.h"
#include "host/table/Table.h"
#include "quarvo/frame/Apports.h"
#include "quarvo/frame/Keys.h"
#include "quarvo/frame/PieceKinds.h"

namespace quarvo::app {

using namespace host;
using ojson = nlohmann::ordered_json;

int runWhere(Session& session, const std::string& kind, const std::string& number, bool json,
             std::ostream& out) {
  PieceArg piece = findPiece(kind, number);
  const frame::PieceKind* k = frame::kindOfTable(piece.table);

  // Its links, and the (service, project) each covers.
  std::set<std::pair<std::string, std::string>> couverts;
  std::vector<TextRow> rows;
  ojson liens = ojson::array();
  Table lien(nullptr, "VOVOVA", "QUARVO", "OU");
  lien.chercher(3, "CLE_COMPO2", '=', Valeur::chaine(frame::cleCompo2(piece.table, piece.ident)));
  lien.ouvrir();
  Table ligne(nullptr, "VOVOVA", "AFLBUD", "OU");
  while (lien.lire(1) == 0) {
    std::string ident = lien.valeur("AFLBUD_IDENT").toChaine();
    std::string numero, desig, budget, service, projet = lien.valeur("AFAFFA_CODE").toChaine();
    if (ligne.chercher(3, "IDENT", '=', Valeur::chaine(ident)) == 0) {
      std::string n = ligne.valeur("NUMERO").toChaine();
      numero = n.find('|') == std::string::npos ? "" : n.substr(n.find('|') + 1);
      desig = ligne.valeur("DESIG").toChaine();
      budget = ligne.valeur("AFEBUD_PIECE").toChaine();
      service = ligne.valeur("AFPRES_IDENT").toChaine();
      couverts.insert({service, projet});
    }
    std::string qte = lien.valeur("QTE").toChaine();
    std::string ht = montant(toMonnaie(lien.valeur("HT")));
    rows.push_back({projet, budget, ident, numero, desig, qte, ht});
    liens.push_back({{"project", projet},
                     {"budget", budget},
                     {"line", ident},
                     {"number", numero},
                     {"designation", desig},
                     {"quantity", toDouble(lien.valeur("QTE"))},
                     {"amount", ht}});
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
  std::vector<TextRow> nulle;
  ojson nullePart = ojson::array();
  while (lignes.lire(1) == 0) {
    std::string article = lignes.valeur("GCPARTIC_IDENT").toChaine();
    if (article.empty()) continue;  // a comment line books nothing
    frame::ApportLigne a = frame::apportLigne(e, frame::ligneAchat(colonneLigne));
    if (a.qte == 0) continue;  // settled: nothing left to link
    std::string service = services.de(article);
    std::string projet = secanEntete.empty() ? lignes.valeur("SECAN_CODE").toChaine() : secanEntete;
    if (couverts.count({service, projet}) != 0) continue;
    std::string numero = lignes.valeur("NUMERO").toChaine();
    numero = numero.substr(numero.rfind('|') + 1);
    std::string raison = service.empty()  ? "its article belongs to no service"
                         : projet.empty() ? "it names no project"
                                          : "no link on a line of its service in project " + projet;
    nulle.push_back({numero, lignes.valeur("GCPARTIC_CODE").toChaine(),
                     Valeur::dbl(a.qte).toChaine(), montant(a.ht), raison});
    nullePart.push_back({{"line", numero},
                         {"article", lignes.valeur("GCPARTIC_CODE").toChaine()},
                         {"quantity", a.qte},
                         {"amount", montant(a.ht)},
                         {"reason", raison}});
  }

  if (json) {
    ojson j = {{"kind", piece.table},
               {"ident", piece.ident},
               {"number", piece.numero},
               {"links", liens},
               {"linkedNowhere", nullePart}};
    out << j.dump(-1, ' ', false, ojson::error_handler_t::replace) << "\n";
    return 0;
  }
  out << piece.table << " " << piece.numero << " (" << piece.ident << ")\n";
  if (rows.empty()) {
    out << "Linked to no budget line.\n";
  } else {
    out << "Linked to " << rows.size() << " budget line(s):\n";
    printTable(out, {"Project", "Budget", "Line", "N", "Designation", "Quantity", "Amount"}, rows);
  }
  if (!nulle.empty()) {
    out << "Lines linked nowhere:\n";
    printTable(out, {"Line", "Article", "Quantity", "Amount", "Why"}, nulle);
  }
  return 0;
}

}  // namespace quarvo::app
