/*
 * Audits budget lines and repairs them. auditer reads each line's stored figures, then withdraws
 * its links in a transaction that is never committed and reads the figures again: whatever is left
 * and not zero is drift. For a whole-database audit it also adds up the QUARVO link rows per piece
 * and compares them with the piece. For every audit it checks that each line's budget column
 * matches its number's prefix. reparer fixes the budgets, then the figures, each in one
 * transaction; enJson and imprimer render an audit and an optional repair.
 */
#include "quarvo/control/Audit.h"

#include <fmt/format.h>

#include <cmath>
#include <map>
#include <ostream>

#include "host/Texte.h"
#include "host/UException.h"
#include "host/automate/Automate.h"
#include "host/table/Champ.h"
#include "host/table/Database.h"
#include "host/table/Table.h"
#include "quarvo/frame/Apports.h"
#include "quarvo/frame/PieceKinds.h"

namespace quarvo::control {

using namespace host;
using ojson = nlohmann::ordered_json;

namespace {

// Index 0 is VENG and 1 to 3 are VREA[0] to VREA[2], the order figure() uses.
const char* kFigureNames[] = {"VENG", "VREA[0]", "VREA[1]", "VREA[2]"};

// Passes the line identifier as the single event parameter of a QUARVO procedure and returns its
// status; anything but 0 is a failure.
int appelInterface(Session& s, const std::string& label, const std::string& line) {
  EvtParamVal evt{val(line)};
  return s.appelerProcedure("QUARVO", label, &evt);
}

// What the line holds that its links do not explain; nullopt when it cannot be read.
std::optional<FiguresLigne> derive(Session& s, const std::string& line) {
  // The transaction is never committed, so the withdrawal is undone when it goes out of scope.
  // figuresDe reads inside it and so sees the line with its links withdrawn.
  Transaction probe(s.db());  // rolled back: the audit changes nothing
  if (appelInterface(s, "SUPPRESSION_MAJ", line) != 0) return std::nullopt;
  return figuresDe(line);
}

bool estNul(const FiguresLigne& f) {
  return f.veng.isZero() && f.vrea[0].isZero() && f.vrea[1].isZero() && f.vrea[2].isZero();
}

// The recompute of one line, inside the caller's transaction.
std::string recalculerDans(Session& s, const std::string& line) {
  if (appelInterface(s, "SUPPRESSION_MAJ", line) != 0) {
    return "budget line '" + line + "' could not be read";
  }
  Table t(nullptr, "VOVOVA", "AFLBUD", "FIGURES");
  t.chercher(3, "IDENT", '=', Valeur::chaine(line));
  t.ecrire("VENG", Valeur::monnaie(Monnaie()));
  t.ecrire("VREA", Valeur::chaine("0.00;0.00;0.00"));
  t.modifier();
  if (appelInterface(s, "VALIDATION_MAJ", line) != 0) {
    return "budget line '" + line + "' could not be recomputed";
  }
  return {};
}

// A line asked for by name is returned unchecked; figuresDe then reports it as unreadable if it
// does not exist.
std::vector<std::string> lignes(const std::optional<std::string>& only) {
  if (only) return {*only};
  std::vector<std::string> all;
  Table t(nullptr, "VOVOVA", "AFLBUD", "FIGURES");
  t.ouvrir();
  while (t.lire(1) == 0) all.push_back(t.valeur("IDENT").toChaine());
  return all;
}

// The link rows of one piece, added up, against the piece itself.
struct PieceLiee {
  std::string table;
  std::string ident;
  std::string numero;
  double qte = 0;
  Monnaie ht;
};

// What the piece holds.
struct Contenu {
  bool borne = false;  // purchasing pieces only: a time entry's lines are no purchase lines
  double qte = 0;
  Monnaie ht;
};

// What the piece's lines hold: quantities and net amounts, by absolute value, whatever was
// settled since. nullopt when the piece does not exist.
std::optional<Contenu> contenuPiece(const std::string& table, const std::string& ident) {
  const frame::PieceKind* kind = frame::kindOfTable(table);
  if (kind == nullptr) return std::nullopt;
  Table entete(nullptr, kind->code.empty() ? "VOVOVA" : "GESCOM", table, "AUDIT_PIECE");
  if (entete.chercher(3, "IDENT", '=', Valeur::chaine(ident)) != 0) return std::nullopt;
  Contenu c;
  if (kind->code.empty()) return c;
  c.borne = true;
  auto colonneEntete = [&entete](const std::string& col) { return entete.valeur(col); };
  frame::EnteteAchat e = frame::enteteAchat(table, colonneEntete);
  Table lignes(nullptr, "GESCOM", std::string(kind->lines), "AUDIT_LIGNES");
  lignes.chercher(3, "NUMERO", '/', Valeur::chaine(ident + "|"));
  lignes.ouvrir();
  auto colonneLigne = [&lignes](const std::string& col) { return lignes.valeur(col); };
  while (lignes.lire(1) == 0) {
    frame::LigneAchat l = frame::ligneAchat(colonneLigne);
    // Settled quantity is zeroed so the piece counts everything its lines ever held.
    l.qteSoldee = 0;
    frame::ApportLigne a = frame::apportLigne(e, l);
    c.qte += std::abs(a.qte);
    c.ht += a.ht.abs();
  }
  return c;
}

// Link rows that name no piece, and pieces linked beyond what they hold.
std::vector<EcartPiece> liensSansPiece() {
  // Keyed by table and IDENT, so the link rows of one piece from every budget line add up into one
  // entry, and the report comes out in key order. The number shown is that of the last link row
  // read.
  std::map<std::pair<std::string, std::string>, PieceLiee> pieces;
  Table liens(nullptr, "VOVOVA", "QUARVO", "AUDIT_LIENS");
  liens.ouvrir();
  while (liens.lire(1) == 0) {
    std::string table = liens.valeur("COMPOSANT").toChaine();
    std::string ident = liens.valeur("COMPOSANT_IDENT").toChaine();
    PieceLiee& p = pieces[{table, ident}];
    p.table = table;
    p.ident = ident;
    p.numero = liens.valeur("PIECE").toChaine();
    p.qte += std::abs(toDouble(liens.valeur("QTE")));
    p.ht += toMonnaie(liens.valeur("HT")).abs();
  }
  std::vector<EcartPiece> ecarts;
  for (const auto& [key, p] : pieces) {
    auto contenu = contenuPiece(p.table, p.ident);
    std::string piece = p.table + " " + p.ident + " (" + p.numero + ")";
    if (!contenu) {
      ecarts.push_back({piece, "linked, but the piece does not exist", "", ""});
      continue;
    }
    if (!contenu->borne) continue;
    // The tolerance absorbs rounding in the summed doubles; the amounts are Monnaie and are
    // compared exactly.
    if (p.qte > contenu->qte + 1e-9) {
      ecarts.push_back({piece, "quantity linked beyond the piece's", fmt::format("{}", p.qte),
                        fmt::format("{}", contenu->qte)});
    }
    if (p.ht > contenu->ht) {
      ecarts.push_back(
          {piece, "amount linked beyond the piece's", p.ht.text(), contenu->ht.text()});
    }
  }
  return ecarts;
}

// The budget by number is the text before the first "|": NUMERO "B7|002" with AFEBUD_IDENT "B5" is
// reported with "B7". Numbers with no "|", or with "|" first, are skipped.
std::vector<BudgetEcarte> budgetsEcartes(const std::optional<std::string>& only) {
  std::vector<BudgetEcarte> out;
  Table t(nullptr, "VOVOVA", "AFLBUD", "BUDGET_PAR_NUMERO");
  if (only) t.chercher(3, "IDENT", '=', Valeur::chaine(*only));
  t.ouvrir();
  while (t.lire(1) == 0) {
    std::string numero = t.valeur("NUMERO").toChaine();
    size_t barre = numero.find('|');
    if (barre == std::string::npos || barre == 0) continue;
    std::string budget = t.valeur("AFEBUD_IDENT").toChaine();
    if (budget == numero.substr(0, barre)) continue;
    out.push_back({t.valeur("IDENT").toChaine(), numero, budget, numero.substr(0, barre)});
  }
  return out;
}

// Gives each line its budget by its number, as the database does when a number is written.
// The number is read again inside the caller's transaction: a line renumbered or mended by
// another job since the audit read it gets the budget of its number as it is now, or is left.
void reparerBudgets(const std::vector<BudgetEcarte>& lignes) {
  Table t(nullptr, "VOVOVA", "AFLBUD", "BUDGET_PAR_NUMERO");
  for (const auto& l : lignes) {
    // A line no longer found is skipped; a failed write throws, so the caller's transaction is not
    // committed.
    if (t.chercher(3, "IDENT", '=', Valeur::chaine(l.ligne)) != 0) continue;
    std::string numero = t.valeur("NUMERO").toChaine();
    size_t barre = numero.find('|');
    if (barre == std::string::npos || barre == 0) continue;
    std::string parNumero = numero.substr(0, barre);
    if (t.valeur("AFEBUD_IDENT").toChaine() == parNumero) continue;
    t.ecrire("AFEBUD_IDENT", Valeur::chaine(parNumero));
    if (t.modifier() != 0) throw UException("budget line " + l.ligne + " could not be written");
  }
}

}  // namespace

const char* nomFigure(size_t i) {
  return kFigureNames[i];
}

Monnaie figure(const FiguresLigne& f, size_t i) {
  return i == 0 ? f.veng : f.vrea[i - 1];
}

std::optional<FiguresLigne> figuresDe(const std::string& ligne) {
  Table t(nullptr, "VOVOVA", "AFLBUD", "FIGURES");
  if (t.chercher(3, "IDENT", '=', Valeur::chaine(ligne)) != 0) return std::nullopt;
  Champ vrea("VREA", t);
  return FiguresLigne{toMonnaie(t.valeur("VENG")), {vrea.at(0), vrea.at(1), vrea.at(2)}};
}

std::string recalculer(Session& session, const std::string& ligne) {
  // Committed only when there is no error; otherwise the transaction ends uncommitted and the line
  // keeps its figures.
  Transaction tx(session.db());
  std::string erreur = recalculerDans(session, ligne);
  if (erreur.empty()) tx.commit();
  return erreur;
}

Audit auditer(Session& session, const std::optional<std::string>& ligne) {
  Audit audit;
  for (const auto& line : lignes(ligne)) {
    auto stocke = figuresDe(line);
    auto extra = stocke ? derive(session, line) : std::nullopt;
    // The first unreadable line ends the audit: what was gathered so far comes back with the
    // error, and the piece and budget checks are not run.
    if (!stocke || !extra) {
      audit.erreur = "budget line '" + line + "' could not be read";
      return audit;
    }
    if (estNul(*extra)) continue;
    audit.lignesEcartees.push_back(line);
    for (size_t i = 0; i < 4; ++i) {
      if (figure(*extra, i).isZero()) continue;
      // Recomputed is stored minus drift: stored VENG 150 with drift 30 is recorded as recomputed
      // 120 and difference 30. Only figures with a nonzero drift are recorded.
      audit.figures.push_back(
          {line, i, figure(*stocke, i), figure(*stocke, i) - figure(*extra, i), figure(*extra, i)});
    }
  }
  // The links against their pieces, for the whole database (a link may be wrong on any line).
  if (!ligne) audit.pieces = liensSansPiece();
  audit.budgets = budgetsEcartes(ligne);
  return audit;
}

Reparation reparer(Session& session, const Audit& audit) {
  Reparation r;
  // The budgets are committed on their own, so they stay fixed even if the figures' repair fails
  // below.
  if (!audit.budgets.empty()) {
    Transaction tx(session.db());
    reparerBudgets(audit.budgets);
    tx.commit();
    r.budgets = true;
  }
  if (!audit.lignesEcartees.empty()) {
    // One transaction for the whole repair: either every line is brought in line or none.
    Transaction tx(session.db());
    for (const auto& line : audit.lignesEcartees) {
      r.erreur = recalculerDans(session, line);
      // Returning here leaves the transaction uncommitted, so no line's figures change and
      // r.lignes stays empty.
      if (!r.erreur.empty()) return r;
    }
    tx.commit();
    r.lignes = audit.lignesEcartees;
  }
  return r;
}

ojson enJson(const Audit& audit, const Reparation* reparation) {
  ojson figures = ojson::array();
  for (const auto& f : audit.figures) {
    figures.push_back({{"line", f.ligne},
                       {"figure", nomFigure(f.figure)},
                       {"stored", f.stocke.text()},
                       {"recomputed", f.recalcule.text()},
                       {"difference", f.ecart.text()}});
  }
  ojson budgets = ojson::array();
  for (const auto& b : audit.budgets) {
    budgets.push_back({{"line", b.ligne},
                       {"number", b.numero},
                       {"budget", b.budget},
                       {"budgetByNumber", b.parNumero}});
  }
  ojson pieces = ojson::array();
  for (const auto& p : audit.pieces) {
    pieces.push_back(
        {{"piece", p.piece}, {"problem", p.probleme}, {"linked", p.lie}, {"pieceHolds", p.tient}});
  }
  ojson j = {{"clean", audit.propre()},
             {"linesDiffering", audit.lignesEcartees},
             {"figures", std::move(figures)},
             {"budgets", std::move(budgets)},
             {"pieces", std::move(pieces)}};
  // The "fixed" entry appears only when a repair was run.
  if (reparation != nullptr) {
    j["fixed"] = {{"budgets", reparation->budgets}, {"lines", reparation->lignes}};
    if (!reparation->erreur.empty()) j["fixed"]["error"] = reparation->erreur;
  }
  return j;
}

void imprimer(const Audit& audit, const Reparation* reparation, std::ostream& out) {
  // A clean audit prints only this sentence; the figures table below is printed only when some
  // line differs.
  if (audit.propre()) {
    out << "Every budget line checked matches its links.\n";
    return;
  }
  if (!audit.budgets.empty()) {
    std::vector<std::vector<std::string>> rows{{"Line", "Number", "Budget", "Budget by number"}};
    for (const auto& e : audit.budgets) rows.push_back({e.ligne, e.numero, e.budget, e.parNumero});
    out << audit.budgets.size() << " budget line(s) name another budget than their number:\n"
        << tableauAligne(rows);
    if (reparation != nullptr && reparation->budgets) {
      out << "Fixed: each now names the budget of its number.\n";
    }
  }
  if (!audit.lignesEcartees.empty()) {
    std::vector<std::vector<std::string>> rows{
        {"Line", "Figure", "Stored", "Recomputed", "Difference"}};
    for (const auto& f : audit.figures) {
      rows.push_back(
          {f.ligne, nomFigure(f.figure), f.stocke.text(), f.recalcule.text(), f.ecart.text()});
    }
    out << audit.lignesEcartees.size() << " budget line(s) differ from their links:\n"
        << tableauAligne(rows);
  }
  if (reparation != nullptr && !reparation->lignes.empty()) {
    out << "Fixed: ";
    for (size_t i = 0; i < reparation->lignes.size(); ++i) {
      out << (i ? ", " : "") << reparation->lignes[i];
    }
    out << " now match their links.\n";
  }
  if (reparation != nullptr && !reparation->erreur.empty()) {
    out << "Not fixed: " << reparation->erreur << "; no figure was changed.\n";
  }
  if (!audit.pieces.empty()) {
    std::vector<std::vector<std::string>> rows{{"Piece", "Problem", "Linked", "Piece holds"}};
    for (const auto& p : audit.pieces) rows.push_back({p.piece, p.probleme, p.lie, p.tient});
    out << "Links that do not match their pieces"
        << (reparation != nullptr ? " (left as they are: which link is "
                                    "right is for a person to say)"
                                  : "")
        << ":\n"
        << tableauAligne(rows);
  }
}

}  // namespace quarvo::control
