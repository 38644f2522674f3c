/*
 * Plays screens through the action interface, taking the actions from a script file, from the
 * standard input or from a prompt. A script is parsed whole into numbered LigneScript entries
 * before any screen opens, so a bad line fails with its source and line number. Each action is
 * then applied to the ModeleEcran, and the resulting state is printed as text or JSON. A refused
 * action stops a script, and every run ends by closing all screens, where abandoned unsaved
 * changes are reported and fail the run. runLink opens the management screen on one budget line
 * through runScreen.
 */
#include "app/ScreenCommand.h"

#include <filesystem>
#include <fstream>
#include <iostream>

#include "app/Codes.h"
#include "app/Workspace.h"
#include "host/table/Table.h"
#include "host/ui/ModeleEcran.h"

namespace quarvo::app {

using namespace host;

namespace {

// Printed when the prompt starts and again after each unreadable line.
constexpr const char* kAide =
    "actions: set FIELD VALUE | cell LIST ROW COLUMN VALUE | select LIST ROW | tab NAME | "
    "press BUTTON | new LIST | delete LIST ROW | answer N|TEXT|PATH | close; quit ends\n";

}  // namespace

std::vector<LigneScript> lireScript(std::istream& in, const std::string& source) {
  std::vector<LigneScript> lignes;
  std::string line;
  size_t numero = 0;
  while (std::getline(in, line)) {
    ++numero;
    std::string erreur;
    auto action = lireAction(line, &erreur);
    if (!action) {
      // A line rejected without an error message is skipped; one rejected with a message fails the
      // whole script.
      if (erreur.empty()) continue;
      throw UsageError(source + " line " + std::to_string(numero) + ": " + erreur);
    }
    // The raw text is kept so that it can be echoed before the action is played.
    lignes.push_back({numero, line, *action});
  }
  return lignes;
}

std::vector<LigneScript> lireScript(const std::string& file, std::istream& standard) {
  if (file == "-") return lireScript(standard, "the standard input");
  std::error_code ec;
  // A folder is checked for first so that it gets its own message.
  if (std::filesystem::is_directory(file, ec)) {
    throw UsageError("the script " + file + " is a folder, not a file of actions");
  }
  std::ifstream in(file);
  if (!in) throw UsageError("cannot read the script " + file);
  return lireScript(in, file);
}

void imprimerEtat(const EtatEcrans& etat, bool json, std::ostream& out) {
  if (json) {
    out << enJson(etat) << "\n";
  } else {
    out << enTexte(etat);
  }
  // Flushed after each state so that the output keeps pace with the actions.
  out.flush();
}

// `apres` runs after each action, accepted or not, before that action's state is printed. The
// first refused action ends the run with 1 and leaves the screens open for the caller to close.
int jouerScript(ModeleEcran& model, const std::vector<LigneScript>& script, bool json,
                std::ostream& out, std::ostream& err, const std::function<void()>& apres) {
  for (const auto& ligne : script) {
    if (!json) out << "> " << ligne.texte << "\n";
    bool accepted = model.agir(ligne.action);
    if (apres) apres();
    imprimerEtat(model.etat(), json, out);
    if (!accepted) {
      err << "line " << ligne.numero
          << ": refused: " << (model.etat().refus ? model.etat().refus->texte : std::string("?"))
          << "\n";
      return 1;
    }
  }
  return 0;
}

size_t fermerEnFin(ModeleEcran& model, std::ostream& err) {
  // Returns the number of screens whose unsaved changes were abandoned; callers treat any of them
  // as a failure.
  auto abandonnees = model.fermerTout();
  for (const auto& titre : abandonnees) {
    err << "Modifications non enregistrées abandonnées : " << titre << "\n";
  }
  return abandonnees.size();
}

int runScreen(Session& session, const ScreenOptions& o, std::istream& in, bool interactive,
              std::ostream& out, std::ostream& err) {
  std::vector<LigneScript> script;
  bool prompt = false;
  // A script file, or any non-interactive input, is read as a script ("-" standing for the input);
  // only an interactive run without a script prompts.
  if (!o.script.empty() || !interactive) {
    script = lireScript(o.script.empty() ? "-" : o.script, in);
  } else {
    prompt = true;
  }
  auto imprimer = [&](const EtatEcrans& etat) { imprimerEtat(etat, o.json, out); };

  // The waiting box goes to the terminal as a progress bar; everything else is in the state.
  ModeleEcran model(session, &session.ui(), false);
  // Without a module the screen opens by its name; with one, the module's label is called.
  auto ouverture =
      o.module.empty() ? model.ouvrir(o.name, o.args) : model.appeler(o.module, o.label, o.args);
  switch (ouverture) {
    case ModeleEcran::Ouverture::Inconnue:
      throw UsageError("unknown screen " + o.name + " (see 'quarvo automata')");
    case ModeleEcran::Ouverture::PasUnEcran:
      throw UsageError(o.name + " is not a screen: run it with 'quarvo run'");
    case ModeleEcran::Ouverture::Refusee:
      imprimer(model.etat());
      return 1;
    case ModeleEcran::Ouverture::Ouverte:
      break;
  }
  imprimer(model.etat());

  if (prompt) {
    err << kAide;
    std::string line;
    // The prompt lasts while any window is open, until the input ends or reads quit.
    while (!model.etat().fenetres.empty()) {
      err << "> " << std::flush;
      if (!std::getline(in, line) || line == "quit") break;
      std::string erreur;
      auto action = lireAction(line, &erreur);
      if (!action) {
        if (!erreur.empty()) err << erreur << "\n" << kAide;
        continue;
      }
      // At the prompt a refused action does not stop the loop; its state is simply shown.
      model.agir(*action);
      imprimer(model.etat());
    }
    return fermerEnFin(model, err) == 0 ? 0 : 1;
  }

  for (const auto& ligne : script) {
    if (!o.json) out << "> " << ligne.texte << "\n";
    bool accepted = model.agir(ligne.action);
    imprimer(model.etat());
    if (!accepted) {
      err << "line " << ligne.numero
          << ": refused: " << (model.etat().refus ? model.etat().refus->texte : std::string("?"))
          << "\n";
      // The screens are closed even when a line is refused, and the return stays 1.
      fermerEnFin(model, err);
      return 1;
    }
  }
  return fermerEnFin(model, err) == 0 ? 0 : 1;
}

int runLink(Session& session, const std::string& line, const std::string& modes, ScreenOptions o,
            std::istream& in, bool interactive, std::ostream& out, std::ostream& err) {
  // Each letter must be one of V, C, M or A in either case; an empty mode is refused.
  if (modes.empty() || modes.find_first_not_of("VCMAvcma") != std::string::npos) {
    throw UsageError("--mode expects letters among V, C, M, A (and their lower case), not '" +
                     modes + "'");
  }
  // The budget is the one the line's number starts with.
  std::string budget;
  std::string ident;
  {
    Session::Scope scope(session);
    ident = ligneParCode(line);
    Table lignes(nullptr, "VOVOVA", "AFLBUD", "LINK");
    lignes.chercher(3, "IDENT", '=', Valeur::chaine(ident));
    std::string numero = lignes.valeur("NUMERO").toChaine();
    // The budget is the NUMERO up to its first '|', e.g. "B12|3" gives "B12"; a number without '|'
    // is kept whole.
    budget = numero.substr(0, numero.find('|'));
  }
  o.name = "QUARVO-GESTION";
  o.module = "QUARVO";
  o.label = "GESTION";
  o.args = {budget, ident, modes};
  return runScreen(session, o, in, interactive, out, err);
}

}  // namespace quarvo::app
