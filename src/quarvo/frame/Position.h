// A budget line's position: how much of it is consumed, what is left, and how close it runs to
// its budget. Stated here once; the views that show it (`quarvo lines`, `explain`) and the
// alerts that will watch it call these functions. Beside the booking rule (Apports.h): the
// figures that rule books ("VENG", "VREA", "VRAF", "AVT") keep their meaning and are shown beside.
//
// 1. Consumed: what the line has used, counting each purchase once. It is derived from the
//    line's links and the chaining of purchasing pieces ("CHAINAGE"), never from "VREA" or a
//    link's "QTT" (both are snapshots taken when a link is written). A link counts its amount
//    less what the links on the same line of the pieces carried forward from its piece hold:
//    - an order, its receipt and its invoice on one line count once (the order counts what was
//      not received, the receipt what was not invoiced, the invoice all of itself);
//    - what the downstream pieces hold is taken off at most up to the link's own amount, and
//      never below nothing: an invoice dearer than its order counts in full, and the order then
//      counts nothing more (a purchase is never counted below what it finally cost);
//    - a link whose piece was carried nowhere on the line counts its amount: an invoice or a
//      receipt without an order counts, a credit note (a negative amount) lowers the line;
//    - a link cancelled is no longer a link: it stops counting.
// 2. Balance = budget ("VBUD_D") − consumed: negative when the line is overrun (a balance, not
//    an "available" amount, which the follow-up report computes its own way).
// 3. Consumption = consumed / budget × 100. A line with no budget is at 0 % while nothing is
//    consumed and overrun as soon as something is.
// 4. Level, by the company's thresholds (percentages, increasing; 80, 95, 100 unless set):
//    "overrun" above the third, else "critical" from the second, else "attention" from the
//    first, else "ok".
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/table/Table.h"
#include "host/value/Monnaie.h"

namespace quarvo::frame {

// One link of the line: its piece (table and identifier) and its amount.
struct LienPosition {
  std::string composant;
  std::string composantIdent;
  host::Monnaie ht;
};

// The pieces carried forward directly from a piece, as (table, identifier).
using PiecesAval = std::function<std::vector<std::pair<std::string, std::string>>(
    const std::string& composant, const std::string& ident)>;

// The pieces carried forward from a piece, read in "CHAINAGE" (its rows whose source is one of
// the piece's lines). REQUIRES: a session current on the calling thread.
std::vector<std::pair<std::string, std::string>> piecesAval(const std::string& composant,
                                                            const std::string& ident);
// The same, read once per piece whatever the number of times it is asked, through one cursor:
// for a batch weighing many pieces.
class PiecesAvalLues {
 public:
  PiecesAvalLues();
  ~PiecesAvalLues();
  const std::vector<std::pair<std::string, std::string>>& operator()(const std::string& composant,
                                                                     const std::string& ident);
  // As a PiecesAval; REQUIRES: this object outlives the function.
  PiecesAval fonction() {
    return [this](const std::string& c, const std::string& i) { return (*this)(c, i); };
  }

 private:
  std::unique_ptr<host::Table> chainage_;
  std::map<std::pair<std::string, std::string>, std::vector<std::pair<std::string, std::string>>>
      lues_;
};

// A line's consumption built link by link: each link added says what it changes (its own part,
// and what it takes off the links upstream of it already there), so that a batch weighing many
// pieces against one line does not add the line up again for each.
class Consommation {
 public:
  explicit Consommation(PiecesAval aval = piecesAval) : aval_(std::move(aval)) {}
  // Adds a link; returns what the line's consumption gains by it (less than nothing for a credit
  // note, or for a receipt carried from an order dearer than it).
  host::Monnaie ajouter(const LienPosition& lien);
  const host::Monnaie& total() const { return total_; }
  // What each link added counts now, in the order they were added.
  std::vector<host::Monnaie> parts() const;

 private:
  struct Lien {
    host::Monnaie ht;
    host::Monnaie enAval;  // what the line holds of the pieces carried forward from its piece
  };
  static host::Monnaie part(const Lien& l);
  PiecesAval aval_;
  std::vector<Lien> liens_;
  std::vector<std::pair<std::string, std::string>> pieces_;  // each link's piece, same order
  std::string genre_;                                        // the kind of the first link
  bool plusieursGenres_ = false;  // links of another kind came: the chaining is read
  std::map<std::pair<std::string, std::string>, host::Monnaie> parPiece_;
  std::map<std::pair<std::string, std::string>, std::vector<size_t>> amont_;
  host::Monnaie total_;
};

// What each link of the line counts (same order as `liens`), by rule 1.
std::vector<host::Monnaie> partsConsommees(const std::vector<LienPosition>& liens,
                                           const PiecesAval& aval);
host::Monnaie consomme(const std::vector<LienPosition>& liens, const PiecesAval& aval);

struct Seuils {
  double attention = 80;
  double critique = 95;
  double depassement = 100;
  bool arret = false;  // the company refuses a link that takes a line past the last threshold
};

enum class Niveau { Ok, Attention, Critique, Depassement };
// "ok", "attention", "critical", "overrun".
const char* nomNiveau(Niveau niveau);
// The level named so; nullopt for any other name.
std::optional<Niveau> niveauNomme(const std::string& nom);

struct Position {
  host::Monnaie budget;
  host::Monnaie consomme;
  host::Monnaie solde;
  // Percent of the budget consumed; nullopt when nothing is budgeted and something consumed.
  std::optional<double> pourcentage;
  Niveau niveau = Niveau::Ok;
};

Position position(const host::Monnaie& budget, const host::Monnaie& consomme, const Seuils& seuils);

// The thresholds of `societe` ("QUARVO_SEUILS"; the defaults when it has none, or on a database
// made before the table existed). REQUIRES: a session current on the calling thread.
Seuils seuilsDe(const std::string& societe);

// 5. Alerts, wherever a piece is linked. A line "passes" a level when the links about to be
//    written take it to a higher level than it is at. With the company's stop on, a link that
//    would raise a line's consumption while leaving it overrun is refused: a credit note never
//    is, and a line already past its last threshold refuses every link that raises it further.
//    With the stop off (the default), nothing is refused for a budget.
struct Passage {
  Position avant;
  Position apres;
  bool monte() const { return apres.niveau > avant.niveau; }
  bool refuse(const Seuils& seuils) const {
    return seuils.arret && apres.consomme > avant.consomme && apres.niveau == Niveau::Depassement;
  }
};
// The position of a line whose budget is `budget` and links `liens`, before and after `ajouts`
// (`aval` by default reads "CHAINAGE"; a caller that asks often may remember its answers).
Passage passage(const host::Monnaie& budget, const std::vector<LienPosition>& liens,
                const std::vector<LienPosition>& ajouts, const Seuils& seuils,
                const PiecesAval& aval = piecesAval);
// The same for the line `ligne` as the link table holds it now. REQUIRES: a session current on
// the calling thread.
Passage passage(const std::string& ligne, const std::vector<LienPosition>& ajouts,
                const Seuils& seuils);
// The position of the line `ligne` without, then with, the links it holds now of `pieces`
// (table, identifier): what those pieces did to it once written. Nothing changes when it holds
// none of them. REQUIRES: a session current on the calling thread.
Passage passageDesPieces(const std::string& ligne,
                         const std::set<std::pair<std::string, std::string>>& pieces,
                         const Seuils& seuils, const PiecesAval& aval = piecesAval);
// What `passage` reads of a line: its budget ("VBUD_D") and its links as the table holds them.
host::Monnaie budgetDe(const std::string& ligne);
// Locks the budget lines `lignes` for a change until the caller's transaction ends, in key
// order: a unit of work that changes several lines takes them all before it changes any, in the
// one order every writer follows, so that two units never each wait for a line the other holds.
// Only where several connections write at once; elsewhere the writer holds the whole database.
void verrouillerLignes(std::vector<std::string> lignes);
std::vector<LienPosition> liensDe(const std::string& ligne);
// A level's name in the messages ("attention", "critique", "dépassement").
const char* nomNiveauMessage(Niveau niveau);
// Why the stop refused a piece, for the error row a batch writes; `suite` says what became of the
// piece.
std::string texteRefus(const std::string& ligne, const Passage& passage, const Seuils& seuils,
                       const std::string& suite = "la pièce n'est pas rattachée");

}  // namespace quarvo::frame
