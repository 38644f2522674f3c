/*
 * Resolves typed codes to identifiers through the control lookups, turning a failed lookup into a
 * UsageError.
 */
#include "app/Codes.h"

#include "app/Workspace.h"
#include "quarvo/control/Codes.h"

namespace quarvo::app {

namespace {

std::string ou(const control::Nomme& n) {
  // The lookup's own erreur text becomes the message the user sees.
  if (!n.trouve()) throw UsageError(n.erreur);
  return n.ident;
}

}  // namespace

std::string projetParCode(const std::string& code) {
  return ou(control::projetParCode(code));
}

std::string budgetParCode(const std::string& texte) {
  return ou(control::budgetParCode(texte));
}

std::string ligneParCode(const std::string& texte) {
  return ou(control::ligneParCode(texte));
}

}  // namespace quarvo::app
