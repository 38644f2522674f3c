/*
 * Gives a budget line's level from its budget "VBUD_D" weighed against what its links consume
 * downstream, by the company's thresholds. The answer for the last line is kept, since the
 * report's rows arrive grouped by line. marqueNiveau turns a level into the printed mark.
 */
#include "quarvo/report/Niveaux.h"

#include "host/field/Field.h"
#include "host/table/Table.h"

namespace quarvo::report {

using namespace host;

NiveauxLignes::NiveauxLignes(const std::string& societe)
    : seuils_(frame::seuilsDe(societe)),
      aflbud_(std::make_unique<Table>(nullptr, "VOVOVA", "AFLBUD", "NIVEAUX")) {}

NiveauxLignes::~NiveauxLignes() = default;

std::optional<frame::Niveau> NiveauxLignes::niveau(const std::string& ligne) {
  // Asking again for the last line returns the kept answer, an empty one included, without
  // searching again.
  if (ligne == ligne_) return niveau_;
  ligne_ = ligne;
  niveau_.reset();
  if (ligne.empty() || aflbud_->chercher(3, "IDENT", '=', Valeur::chaine(ligne)) != 0) {
    return niveau_;
  }
  if (toEntier(aflbud_->valeur("STYLE")) != 0) return niveau_;
  Monnaie consomme = frame::consomme(frame::liensDe(ligne), aval_.fonction());
  niveau_ = frame::position(toMonnaie(aflbud_->valeur("VBUD_D")), consomme, seuils_).niveau;
  return niveau_;
}

std::string marqueNiveau(std::optional<frame::Niveau> niveau) {
  if (!niveau || *niveau < frame::Niveau::Attention) return "";
  return std::string("  ▲ ") + frame::nomNiveauMessage(*niveau);
}

}  // namespace quarvo::report
