// The audit of the budget lines' figures, as `quarvo check` prints it and the server gives it
// (`/api/check`, `/api/check/fix`), and the recompute of one line from its links.
//
// The audit uses the module's own withdraw path: inside a transaction that is rolled back, the
// line's links are withdrawn ("SUPPRESSION_MAJ"); what the line still holds afterwards is the
// drift, the part of its figures that no link explains. A repair withdraws the links, clears that
// drift and adds the links back ("VALIDATION_MAJ"), all in one transaction.
//
// The audit also checks the links against their pieces: every link row names a piece that
// exists, and the link rows of one piece, over all budget lines, never hold more quantity nor
// more amount than the piece itself (its lines' quantities and net amounts by the rule every
// linking path shares, credit notes by absolute value). A repair cannot know which of such links
// is right: it lists them and leaves them.
//
// A budget line whose budget column names another budget than its number says is damaged (the
// database derives the budget from the number only when the number is written): the audit
// names it, and a repair gives it the budget of its number.
//
// REQUIRES: a session current on the calling thread (Session::Scope).
#pragma once

#include <iosfwd>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "host/session/Session.h"
#include "host/value/Monnaie.h"

namespace quarvo::control {

// Committed and realised figures of one budget line.
struct FiguresLigne {
  host::Monnaie veng;
  host::Monnaie vrea[3];
  bool operator==(const FiguresLigne&) const = default;
};

// "VENG", "VREA[0]", "VREA[1]", "VREA[2]": the figures by their index.
const char* nomFigure(size_t i);
host::Monnaie figure(const FiguresLigne& f, size_t i);

// The line's figures as stored; nullopt when there is no such line.
std::optional<FiguresLigne> figuresDe(const std::string& ligne);
// Withdraws the line's links, clears what remains, adds the links back, in one transaction.
// Empty when done; otherwise why not, and nothing changed.
std::string recalculer(host::Session& session, const std::string& ligne);

struct EcartFigure {
  std::string ligne;
  size_t figure = 0;  // nomFigure's index
  host::Monnaie stocke;
  host::Monnaie recalcule;  // what its links make it
  host::Monnaie ecart;      // what no link explains: stocke - recalcule
};

struct EcartPiece {
  std::string piece;  // "TABLE IDENT (NUMBER)"
  std::string probleme;
  std::string lie;    // what its links hold; empty when the piece does not exist
  std::string tient;  // what the piece holds
};

struct BudgetEcarte {
  std::string ligne;
  std::string numero;
  std::string budget;
  std::string parNumero;
};

struct Audit {
  std::vector<std::string> lignesEcartees;  // in line order
  std::vector<EcartFigure> figures;
  std::vector<BudgetEcarte> budgets;
  std::vector<EcartPiece> pieces;  // the whole database's, when no single line was asked
  std::string erreur;              // a line could not be read; the audit stopped there
  bool propre() const { return lignesEcartees.empty() && budgets.empty() && pieces.empty(); }
};

// The audit of every budget line, or of `ligne` alone (an identifier).
Audit auditer(host::Session& session, const std::optional<std::string>& ligne);

// What a repair changed.
struct Reparation {
  bool budgets = false;             // the lines' budgets given by their numbers
  std::vector<std::string> lignes;  // the lines recomputed from their links
  std::string erreur;               // why the figures' repair did not take place (nothing of it)
};

// Repairs what `audit` found that can be: the budgets in one transaction, then the figures in
// one transaction (every differing line brought in line, or none).
Reparation reparer(host::Session& session, const Audit& audit);

nlohmann::ordered_json enJson(const Audit& audit, const Reparation* reparation);
void imprimer(const Audit& audit, const Reparation* reparation, std::ostream& out);

}  // namespace quarvo::control
