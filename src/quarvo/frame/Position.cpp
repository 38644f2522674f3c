#include "quarvo/frame/Position.h"

#include <algorithm>
#include <map>

#include "host/session/Session.h"
#include "host/table/Table.h"
#include "quarvo/frame/PieceKinds.h"

namespace quarvo::frame {

using host::Monnaie;

std::vector<Monnaie> partsConsommees(const std::vector<LienPosition>& liens,
                                     const PiecesAval& aval) {
  std::map<std::pair<std::string, std::string>, Monnaie> surLaLigne;
  for (const auto& l : liens) surLaLigne[{l.composant, l.composantIdent}] += l.ht;
  std::vector<Monnaie> parts;
  parts.reserve(liens.size());
  for (const auto& l : liens) {
    Monnaie enAval;
    for (const auto& piece : aval(l.composant, l.composantIdent)) {
      auto it = surLaLigne.find(piece);
      if (it != surLaLigne.end()) enAval += it->second;
    }
    if (l.ht < Monnaie()) {
      parts.push_back(l.ht);  // a credit note lowers the line
      continue;
    }
    Monnaie couvert = std::clamp(enAval, Monnaie(), l.ht);
    parts.push_back(l.ht - couvert);
  }
  return parts;
}

Monnaie consomme(const std::vector<LienPosition>& liens, const PiecesAval& aval) {
  Monnaie total;
  for (const auto& part : partsConsommees(liens, aval)) total += part;
  return total;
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
  double pourcentage = (consomme * int64_t{100} / budget).toDouble();
  p.pourcentage = pourcentage;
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
  std::vector<LienPosition> apres = liens;
  apres.insert(apres.end(), ajouts.begin(), ajouts.end());
  return {position(budget, consomme(liens, aval), seuils),
          position(budget, consomme(apres, aval), seuils)};
}

Monnaie budgetDe(const std::string& ligne) {
  host::Table aflbud(nullptr, "VOVOVA", "AFLBUD", "PASSAGE");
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

std::string texteRefus(const std::string& ligne, const Passage& p, const Seuils& seuils) {
  return "La ligne budgétaire " + ligne + " dépasserait son budget avec cette pièce : consommé " +
         p.apres.consomme.text() + " pour un budget de " + p.apres.budget.text() + " (plus de " +
         host::Valeur::dbl(seuils.depassement).toChaine() +
         " %). La société refuse les dépassements : la pièce n'est pas rattachée.";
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
  return "normal";
}

std::vector<std::pair<std::string, std::string>> piecesAval(const std::string& composant,
                                                            const std::string& ident) {
  std::vector<std::pair<std::string, std::string>> aval;
  const PieceKind* kind = kindOfTable(composant);
  if (kind == nullptr || kind->typeCode == 0) return aval;
  host::Table chainage(nullptr, "GESCOM", "CHAINAGE", "POSITION");
  chainage.chercher(3, "CLE_SRC", '/',
                    host::Valeur::chaine(std::to_string(kind->typeCode) + "|" + ident + "|"));
  chainage.ouvrir();
  while (chainage.lire(1) == 0) {
    const PieceKind* cible =
        kindOfTypeCode(static_cast<int>(host::toEntier(chainage.valeur("TYPE_DST"))));
    if (cible == nullptr) continue;
    std::pair<std::string, std::string> piece{std::string(cible->header),
                                              chainage.valeur("IDE_DST").toChaine()};
    if (std::find(aval.begin(), aval.end(), piece) == aval.end()) aval.push_back(piece);
  }
  return aval;
}

}  // namespace quarvo::frame
