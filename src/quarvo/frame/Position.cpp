/*
 * Computes a budget line's consumption and level. Consommation takes the line's links one at a
 * time: each link counts its HT less what its downstream pieces already on the line carry, so a
 * piece carried into a later one is not counted twice. position turns budget and consumption into
 * a percentage and a level against the company's Seuils, and passage compares the positions before
 * and after some links are added. Downstream pieces come from "CHAINAGE", either read on each call
 * (piecesAval) or cached per piece (PiecesAvalLues).
 */
#include "quarvo/frame/Position.h"

#include <algorithm>
#include <map>

#include "host/session/Session.h"
#include "host/table/Table.h"
#include "quarvo/frame/PieceKinds.h"

namespace quarvo::frame {

using host::Monnaie;

Monnaie Consommation::part(const Lien& l) {
  if (l.ht < Monnaie()) return l.ht;  // a credit note lowers the line
  // The part is kept within 0..HT: HT 1000 with 600 downstream counts 400, and with 1500
  // downstream it counts 0.
  return l.ht - std::clamp(l.enAval, Monnaie(), l.ht);
}

Monnaie Consommation::ajouter(const LienPosition& lien) {
  std::pair<std::string, std::string> piece{lien.composant, lien.composantIdent};
  Lien nouveau{lien.ht, Monnaie()};
  // A piece is carried forward only into a piece of a later kind (an order into a receipt or an
  // invoice, a receipt into an invoice): while the line holds one kind, no link has anything
  // downstream on it, and the chaining is read only once a second kind comes.
  if (pieces_.empty()) genre_ = lien.composant;
  if (!plusieursGenres_ && lien.composant == genre_) {
    Monnaie gain = part(nouveau);
    liens_.push_back(nouveau);
    pieces_.push_back(piece);
    parPiece_[piece] += lien.ht;
    total_ += gain;
    return gain;
  }
  if (!plusieursGenres_) {
    plusieursGenres_ = true;
    // On the first link of a second kind, the downstream pieces of every link so far are read, and
    // each downstream piece maps back to the indexes of the links above it. A piece linked twice
    // appears under both of its indexes.
    for (size_t i = 0; i < pieces_.size(); ++i) {
      for (const auto& d : aval_(pieces_[i].first, pieces_[i].second)) amont_[d].push_back(i);
    }
  }
  std::vector<std::pair<std::string, std::string>> enAval =
      aval_(lien.composant, lien.composantIdent);
  // The new link's own downstream pieces already on the line reduce its part by all of their HT.
  for (const auto& d : enAval) {
    auto it = parPiece_.find(d);
    if (it != parPiece_.end()) nouveau.enAval += it->second;
  }
  Monnaie gain = part(nouveau);
  // The links upstream of the piece now see it on the line.
  if (auto it = amont_.find(piece); it != amont_.end()) {
    // Take an order of 1000, then its invoice of 600: the invoice counts 600 and the order drops
    // from 1000 to 400, so the gain is 0 and the total stays 1000. A second invoice of 500 then
    // takes the order from 400 to 0, for a gain of 500 - 400 = 100 and a total of 1100.
    for (size_t i : it->second) {
      Monnaie avant = part(liens_[i]);
      liens_[i].enAval += lien.ht;
      gain += part(liens_[i]) - avant;
    }
  }
  size_t rang = liens_.size();
  liens_.push_back(nouveau);
  pieces_.push_back(piece);
  parPiece_[piece] += lien.ht;
  // Registered so that a downstream piece arriving later lowers this link too.
  for (const auto& d : enAval) amont_[d].push_back(rang);
  // gain is the change in the total, and it can be negative.
  total_ += gain;
  return gain;
}

std::vector<Monnaie> Consommation::parts() const {
  std::vector<Monnaie> out;
  out.reserve(liens_.size());
  for (const auto& l : liens_) out.push_back(part(l));
  return out;
}

std::vector<Monnaie> partsConsommees(const std::vector<LienPosition>& liens,
                                     const PiecesAval& aval) {
  Consommation c(aval);
  for (const auto& l : liens) c.ajouter(l);
  return c.parts();
}

Monnaie consomme(const std::vector<LienPosition>& liens, const PiecesAval& aval) {
  Consommation c(aval);
  for (const auto& l : liens) c.ajouter(l);
  return c.total();
}

const char* nomNiveau(Niveau niveau) {
  switch (niveau) {
    case Niveau::Attention:
      return "attention";
    case Niveau::Critique:
      return "critical";
    case Niveau::Depassement:
      return "overrun";
    case Niveau::Ok:
      break;
  }
  return "ok";
}

std::optional<Niveau> niveauNomme(const std::string& nom) {
  for (Niveau n : {Niveau::Ok, Niveau::Attention, Niveau::Critique, Niveau::Depassement}) {
    // Only an exact, case-sensitive match on nomNiveau's names counts: "ok", "attention",
    // "critical" or "overrun". Anything else, such as "Critical", gives nullopt.
    if (nom == nomNiveau(n)) return n;
  }
  return std::nullopt;
}

Position position(const Monnaie& budget, const Monnaie& consomme, const Seuils& seuils) {
  Position p;
  p.budget = budget;
  p.consomme = consomme;
  p.solde = budget - consomme;
  if (budget.isZero()) {
    // Nothing budgeted: at 0 % while nothing is consumed, overrun (with no percentage that
    // means anything) as soon as something is.
    if (consomme > Monnaie()) {
      p.niveau = Niveau::Depassement;
    } else {
      p.pourcentage = 0.0;
    }
    return p;
  }
  // For example, a budget of 3200 with 3600 consumed gives 112.5.
  double pourcentage = (consomme * int64_t{100} / budget).toDouble();
  p.pourcentage = pourcentage;
  // Overrun needs a percentage strictly above its threshold, while the other two levels are
  // reached at their threshold. A percentage exactly equal to depassement is therefore not overrun
  // and falls through to the next test.
  if (pourcentage > seuils.depassement) {
    p.niveau = Niveau::Depassement;
  } else if (pourcentage >= seuils.critique) {
    p.niveau = Niveau::Critique;
  } else if (pourcentage >= seuils.attention) {
    p.niveau = Niveau::Attention;
  }
  return p;
}

Seuils seuilsDe(const std::string& societe) {
  Seuils seuils;
  // Without the "QUARVO_SEUILS" store, or without a row for the company, the Seuils defaults are
  // returned unchanged.
  if (host::Session::current().store("QUARVO_SEUILS") == nullptr) return seuils;
  host::Table t(nullptr, "VOVOVA", "QUARVO_SEUILS", "POSITION");
  if (t.chercher(3, "IDENT", '=', host::Valeur::chaine(societe)) != 0) return seuils;
  seuils.attention = host::toDouble(t.valeur("ATTENTION"));
  seuils.critique = host::toDouble(t.valeur("CRITIQUE"));
  seuils.depassement = host::toDouble(t.valeur("DEPASSE"));
  seuils.arret = t.valeur("ARRET").toChaine() == "O";
  return seuils;
}

Passage passage(const Monnaie& budget, const std::vector<LienPosition>& liens,
                const std::vector<LienPosition>& ajouts, const Seuils& seuils,
                const PiecesAval& aval) {
  Consommation c(aval);
  for (const auto& l : liens) c.ajouter(l);
  Position avant = position(budget, c.total(), seuils);
  // The added links go into the same Consommation after the existing ones. An invoice added for an
  // order already on the line therefore lowers that order's part instead of counting in full.
  for (const auto& l : ajouts) c.ajouter(l);
  return {avant, position(budget, c.total(), seuils)};
}

void verrouillerLignes(std::vector<std::string> lignes) {
  if (!host::Session::current().db().ecrivainsSimultanes()) return;
  // The by-value copy is sorted and deduplicated, so concurrent callers lock shared lines in the
  // same order and each line is sought only once.
  std::sort(lignes.begin(), lignes.end());
  lignes.erase(std::unique(lignes.begin(), lignes.end()), lignes.end());
  host::Table aflbud(nullptr, "VOVOVA", "AFLBUD", "VERROU");
  aflbud.verrouiller('E');
  for (const auto& ligne : lignes) aflbud.chercher(3, "IDENT", '=', host::Valeur::chaine(ligne));
}

Monnaie budgetDe(const std::string& ligne) {
  host::Table aflbud(nullptr, "VOVOVA", "AFLBUD", "PASSAGE");
  // A missing line reads as a zero budget, which position reports as overrun as soon as anything
  // is consumed.
  if (aflbud.chercher(3, "IDENT", '=', host::Valeur::chaine(ligne)) != 0) return Monnaie();
  return host::toMonnaie(aflbud.valeur("VBUD_D"));
}

std::vector<LienPosition> liensDe(const std::string& ligne) {
  std::vector<LienPosition> liens;
  host::Table quarvo(nullptr, "VOVOVA", "QUARVO", "PASSAGE");
  quarvo.chercher(3, "AFLBUD_IDENT", '=', host::Valeur::chaine(ligne));
  quarvo.ouvrir();
  while (quarvo.lire(1) == 0) {
    liens.push_back({quarvo.valeur("COMPOSANT").toChaine(),
                     quarvo.valeur("COMPOSANT_IDENT").toChaine(),
                     host::toMonnaie(quarvo.valeur("HT"))});
  }
  return liens;
}

Passage passage(const std::string& ligne, const std::vector<LienPosition>& ajouts,
                const Seuils& seuils) {
  return passage(budgetDe(ligne), liensDe(ligne), ajouts, seuils);
}

Passage passageDesPieces(const std::string& ligne,
                         const std::set<std::pair<std::string, std::string>>& pieces,
                         const Seuils& seuils, const PiecesAval& aval) {
  std::vector<LienPosition> autres, siens;
  for (auto& l : liensDe(ligne)) {
    // Links whose piece is in pieces are added after the others, so the run's own pieces are what
    // turn avant into apres.
    auto& vers = pieces.count({l.composant, l.composantIdent}) != 0 ? siens : autres;
    vers.push_back(std::move(l));
  }
  return passage(budgetDe(ligne), autres, siens, seuils, aval);
}

std::string texteRefus(const std::string& ligne, const Passage& p, const Seuils& seuils,
                       const std::string& suite) {
  return "La ligne budgétaire " + ligne + " dépasserait son budget avec cette pièce : consommé " +
         p.apres.consomme.text() + " pour un budget de " + p.apres.budget.text() + " (plus de " +
         host::Valeur::dbl(seuils.depassement).toChaine() +
         " %). La société refuse les dépassements : " + suite + ".";
}

const char* nomNiveauMessage(Niveau niveau) {
  switch (niveau) {
    case Niveau::Attention:
      return "attention";
    case Niveau::Critique:
      return "critique";
    case Niveau::Depassement:
      return "dépassement";
    case Niveau::Ok:
      break;
  }
  // These are French words for messages, separate from nomNiveau's names that niveauNomme reads.
  return "normal";
}

namespace {

std::vector<std::pair<std::string, std::string>> lireAval(host::Table& chainage,
                                                          const std::string& composant,
                                                          const std::string& ident) {
  std::vector<std::pair<std::string, std::string>> aval;
  const PieceKind* kind = kindOfTable(composant);
  // Pieces of an unknown kind, or of a kind with no chaining code, have nothing downstream.
  if (kind == nullptr || kind->typeCode == 0) return aval;
  // The key starts with the kind's code and the piece's ident, as in "-2|123|" for order 123. The
  // closing "|" keeps 123 from also matching 1234.
  chainage.chercher(3, "CLE_SRC", '/',
                    host::Valeur::chaine(std::to_string(kind->typeCode) + "|" + ident + "|"));
  chainage.ouvrir();
  while (chainage.lire(1) == 0) {
    const PieceKind* cible =
        kindOfTypeCode(static_cast<int>(host::toEntier(chainage.valeur("TYPE_DST"))));
    if (cible == nullptr) continue;
    // The downstream piece is named by its kind's header table, which is the same string as the
    // component for orders, receipts and invoices. That lets it match the pieces recorded in
    // Consommation.
    std::pair<std::string, std::string> piece{std::string(cible->header),
                                              chainage.valeur("IDE_DST").toChaine()};
    if (std::find(aval.begin(), aval.end(), piece) == aval.end()) aval.push_back(piece);
  }
  return aval;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> piecesAval(const std::string& composant,
                                                            const std::string& ident) {
  // A new cursor is opened on each call, whereas PiecesAvalLues keeps one cursor and caches the
  // result per piece.
  host::Table chainage(nullptr, "GESCOM", "CHAINAGE", "POSITION");
  return lireAval(chainage, composant, ident);
}

PiecesAvalLues::PiecesAvalLues()
    : chainage_(std::make_unique<host::Table>(nullptr, "GESCOM", "CHAINAGE", "POSITION_LOT")) {}

PiecesAvalLues::~PiecesAvalLues() = default;

const std::vector<std::pair<std::string, std::string>>& PiecesAvalLues::operator()(
    const std::string& composant, const std::string& ident) {
  auto cle = std::make_pair(composant, ident);
  auto it = lues_.find(cle);
  // Each component and ident pair is read at most once; later calls return the cached list.
  if (it == lues_.end()) it = lues_.emplace(cle, lireAval(*chainage_, composant, ident)).first;
  return it->second;
}

}  // namespace quarvo::frame
