/*
 * Implements the check, recompute and cancel commands on top of the control module's audit and
 * figure functions. Each entry point holds a Session::Scope for its whole run, and read and
 * recompute turn the module's failures into UsageError. runRecompute and runCancel read a line's
 * figures before and after the change and print them side by side. runCheck repairs only when
 * asked and something differs.
 */
#include "app/FiguresCommand.h"

#include <ostream>
#include <vector>

#include "app/Console.h"
#include "app/Workspace.h"
#include "host/automate/Automate.h"
#include "host/table/Table.h"
#include "quarvo/control/Audit.h"

namespace quarvo::app {

using namespace host;

namespace {

// The line's figures; a line that does not exist is a usage error.
control::FiguresLigne read(const std::string& line) {
  auto f = control::figuresDe(line);
  if (!f) throw UsageError("no budget line has the identifier '" + line + "'");
  return *f;
}

void recompute(Session& s, const std::string& line) {
  std::string erreur = control::recalculer(s, line);
  if (!erreur.empty()) throw UsageError(erreur);
}

}  // namespace

int runCheck(Session& s, const std::optional<std::string>& only, bool fix, bool json,
             std::ostream& out) {
  Session::Scope scope(s);
  control::Audit audit = control::auditer(s, only);
  if (!audit.erreur.empty()) throw UsageError(audit.erreur);
  std::optional<control::Reparation> reparation;
  // The repair runs only with fix and an unclean audit. The exit code below still comes from this
  // audit, so a run that repaired returns 1.
  if (fix && !audit.propre()) reparation = control::reparer(s, audit);
  // Null when no repair ran; enJson and imprimer take it so they can also report what changed.
  const control::Reparation* r = reparation ? &*reparation : nullptr;
  if (json) {
    out << control::enJson(audit, r).dump(-1, ' ', false,
                                          nlohmann::ordered_json::error_handler_t::replace)
        << "\n";
  } else {
    control::imprimer(audit, r, out);
  }
  return audit.propre() ? 0 : 1;
}

int runRecompute(Session& s, const std::string& line, std::ostream& out) {
  Session::Scope scope(s);
  control::FiguresLigne before = read(line);
  recompute(s, line);
  control::FiguresLigne after = read(line);
  std::vector<TextRow> rows;
  // Four figures, indexed 0 to 3 by nomFigure and figure. The before values are read before
  // recompute overwrites them.
  for (size_t i = 0; i < 4; ++i) {
    rows.push_back({control::nomFigure(i), control::figure(before, i).text(),
                    control::figure(after, i).text()});
  }
  out << "Budget line " << line << " recomputed from its links:\n";
  printTable(out, {"Figure", "Before", "After"}, rows);
  return 0;
}

int runCancel(Session& s, const std::string& kind, const std::string& ident, std::ostream& out) {
  Session::Scope scope(s);
  PieceArg piece = findPiece(kind, ident);
  // Each link's line is paired with its figures taken before the cancellation. A line that no
  // longer exists gets default figures instead of making read throw.
  std::vector<std::pair<std::string, control::FiguresLigne>> touched;
  Table links(nullptr, "VOVOVA", "QUARVO", "ANNULATION");
  links.ajouterCritere("COMPOSANT", '=', Valeur::chaine(piece.table));
  links.ajouterCritere("COMPOSANT_IDENT", '=', Valeur::chaine(piece.ident));
  links.ouvrir();
  // One entry per link, so a line linked twice appears twice, and touched.size() counts links.
  while (links.lire(1) == 0) {
    std::string line = links.valeur("AFLBUD_IDENT").toChaine();
    Table exists(nullptr, "VOVOVA", "AFLBUD", "EXISTE");
    control::FiguresLigne f = exists.chercher(3, "IDENT", '=', Valeur::chaine(line)) == 0
                                  ? read(line)
                                  : control::FiguresLigne{};
    touched.emplace_back(line, f);
  }
  out << "Cancellation of " << piece.table << " " << piece.ident << " (" << piece.numero << ")\n";
  if (touched.empty()) {
    out << "The piece is linked to no budget line: nothing to cancel.\n";
    return 0;
  }
  EvtParamVal evt{val(piece.table), val(piece.ident)};
  // The module is called only when at least one link exists; a nonzero result means it did not
  // cancel.
  if (s.appelerModule("QUARVO-ANNULER1", &evt) != 0) {
    out << "The cancellation did not take place (see the message above).\n";
    return 1;
  }
  std::vector<TextRow> rows;
  for (const auto& [line, before] : touched) {
    Table exists(nullptr, "VOVOVA", "AFLBUD", "EXISTE");
    // A line may have disappeared during the cancellation; it is reported rather than read,
    // because read would throw.
    if (exists.chercher(3, "IDENT", '=', Valeur::chaine(line)) != 0) {
      rows.push_back({line, "(budget line no longer exists)", "", "", ""});
      continue;
    }
    control::FiguresLigne after = read(line);
    // Only the committed figure and the first realised figure are compared.
    rows.push_back(
        {line, before.veng.text(), after.veng.text(), before.vrea[0].text(), after.vrea[0].text()});
  }
  printTable(out, {"Budget line", "Committed before", "after", "Realised before", "after"}, rows);
  out << touched.size() << " link(s) removed.\n";
  return 0;
}

}  // namespace quarvo::app
