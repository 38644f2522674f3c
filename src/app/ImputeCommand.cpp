/*
 * Drives the imputation of purchasing pieces to budget lines from the command line, either through
 * the session's modules directly or through the selection screen. `imputer` checks the options,
 * empties the three work tables and calls the pointing module (then the writing module outside a
 * dry run), or the automatic module when no selection is given. `runImputeReview` types the same
 * selection into the screen and may then play a script on it. Both read back what the modules left
 * in M_EAPPR, M_LAPPR and M_VAPPR through `bilan` and `printProposal`, so these readers only make
 * sense after a pointing has filled those tables. The set of numberless budget lines is taken
 * before each run so that the lines the run created can be told apart afterwards.
 */
#include "app/ImputeCommand.h"

#include <map>
#include <ostream>
#include <set>

#include "app/Codes.h"
#include "app/Console.h"
#include "app/PiloteEcran.h"
#include "app/ScreenCommand.h"
#include "app/Workspace.h"
#include "host/UException.h"
#include "host/automate/Automate.h"
#include "host/table/Database.h"
#include "host/table/Table.h"
#include "quarvo/control/Positions.h"
#include "quarvo/frame/PieceKinds.h"

namespace quarvo::app {

using namespace host;

namespace {

// An absent option gives an empty string, which the callers pass on as an open bound; a present
// one must parse as a date and is handed on in the form Date::text gives, whatever form was typed.
std::string dateOption(const std::optional<std::string>& text, const char* name) {
  if (!text) return "";
  auto d = Date::parse(*text);
  if (!d)
    throw UsageError(std::string("--") + name + " '" + *text + "' is not a date (dd/mm/yyyy)");
  return d->text();
}

// The document number range of --numbers MIN:MAX (either side may be empty).
std::pair<std::string, std::string> bornesNumeros(const ImputeOptions& o) {
  // Splits at the first colon only: "100:200" gives {"100","200"}, "100:" gives {"100",""}, and
  // "1:2:3" gives {"1","2:3"}. Without --numbers both bounds are empty.
  if (!o.numbers) return {};
  auto colon = o.numbers->find(':');
  if (colon == std::string::npos) throw UsageError("--numbers expects MIN:MAX");
  return {o.numbers->substr(0, colon), o.numbers->substr(colon + 1)};
}

// The last day of the company's current month: the default upper date, as on the screen.
std::string finDuMoisCourant(Session& s) {
  // The company row is looked up by its CODE; a missing company is a usage error rather than an
  // empty upper date.
  Table company(nullptr, "VOVOVA", "AFSOCI", "PERIODE");
  if (company.chercher(3, "CODE", '=', Valeur::chaine(s.societe())) != 0) {
    throw UsageError("company " + s.societe() + " does not exist");
  }
  // MOIS_ANNEE is read as six characters, month then year: "032026" gives 01/03/2026, whose last
  // day, 31/03/2026, is returned. Any other length, or a text that does not parse, gives an empty
  // date.
  std::string period = company.valeur("MOIS_ANNEE").toChaine();
  auto first = period.size() == 6
                   ? Date::parse("01/" + period.substr(0, 2) + "/" + period.substr(2))
                   : std::nullopt;
  return first ? first->lastOfMonth().text() : "";
}

// What this run did, from the records the writer leaves on each pointed piece.
struct Bilan {
  // Every row of M_EAPPR counts as a pointed piece; the imputable ones are those whose IMPUTATION
  // is "O".
  int64_t pointees = 0;
  int64_t imputables = 0;
  // "ECRITE" and "DEJA_LIEE" are the writer's outcomes in ECRITURE; an empty ECRITURE means the
  // writer left no note on the piece.
  int64_t ecrites = 0;
  int64_t dejaLiees = 0;
  int64_t nonEcrites = 0;  // imputable, and not written: the database refused it
  int64_t enErreur = 0;    // the pointing or the detail found a fault
  int64_t refusees = 0;    // refused by the company's budget stop when written
  // Sums of LIENS_CREES and HT_LIE over every row, whatever the piece's outcome.
  int64_t liens = 0;
  Monnaie montant;
};

// Reads M_EAPPR from its start. A piece can count in several fields at once: an imputable piece
// refused by the budget stop counts in both imputables and refusees. That is why callers report
// pieces in error as pointees - imputables + refusees: with 10 pointed, 7 imputable and 2 of these
// refused, 5 are in error.
Bilan bilan() {
  Bilan b;
  Table pieces(nullptr, "VOVOVA", "M_EAPPR", "RESUME");
  pieces.ouvrir();
  while (pieces.lire(1) == 0) {
    ++b.pointees;
    if (pieces.valeur("IMPUTATION").toChaine() == "O") ++b.imputables;
    if (toEntier(pieces.valeur("ERREUR")) != 0) ++b.enErreur;
    if (pieces.valeur("ECRITURE").toChaine() == "DEPASSEMENT") ++b.refusees;
    std::string ecriture = pieces.valeur("ECRITURE").toChaine();
    if (ecriture == "ECRITE") ++b.ecrites;
    if (ecriture == "DEJA_LIEE") ++b.dejaLiees;
    // An imputable piece with no ECRITURE note is one the writer did not write.
    if (ecriture.empty() && pieces.valeur("IMPUTATION").toChaine() == "O") ++b.nonEcrites;
    b.liens += toEntier(pieces.valeur("LIENS_CREES"));
    b.montant += toMonnaie(pieces.valeur("HT_LIE"));
  }
  return b;
}

// The budget lines without a number in their budget: those the pointing makes under arbitration
// (and the import makes for a service its budget lacked).
std::set<std::string> lignesSansNumero() {
  // A line counts when its NUMERO ends with '|', so nothing follows the separator. The set holds
  // IDENTs, so it compares directly with the AFLBUD_IDENT of the allocations.
  std::set<std::string> out;
  Table lignes(nullptr, "VOVOVA", "AFLBUD", "CREEES");
  lignes.ouvrir();
  while (lignes.lire(1) == 0) {
    std::string numero = lignes.valeur("NUMERO").toChaine();
    if (!numero.empty() && numero.back() == '|') out.insert(lignes.valeur("IDENT").toChaine());
  }
  return out;
}

// The budget lines this run made: lines without a number that its proposal uses and that were
// not there before it (`avant`), one printed line each.
void printLignesCreees(const std::set<std::string>& avant, bool apercu, std::ostream& out) {
  // Gathers first every budget line the proposal's allocations use, so only created lines that the
  // proposal actually relies on are printed.
  std::set<std::string> utilisees;
  Table allocations(nullptr, "VOVOVA", "M_VAPPR", "CREEES");
  allocations.ouvrir();
  while (allocations.lire(1) == 0) utilisees.insert(allocations.valeur("AFLBUD_IDENT").toChaine());
  std::vector<TextRow> rows;
  Table ligne(nullptr, "VOVOVA", "AFLBUD", "CREEE");
  for (const auto& ident : lignesSansNumero()) {
    // Skips the lines that were already numberless before the run, and the lines that no
    // allocation uses.
    if (avant.count(ident) != 0 || utilisees.count(ident) == 0) continue;
    // A line that cannot be found again by its IDENT is left out of the table.
    if (ligne.chercher(3, "IDENT", '=', Valeur::chaine(ident)) != 0) continue;
    rows.push_back({ident, ligne.valeur("AFAFFA_CODE").toChaine(),
                    ligne.valeur("AFEBUD_PIECE").toChaine(), ligne.valeur("AFPRES_CODE").toChaine(),
                    ligne.valeur("DESIG").toChaine()});
  }
  // When the run created no such line, nothing is printed, not even the heading.
  if (rows.empty()) return;
  out << rows.size() << (apercu ? " budget line(s) would be created" : " budget line(s) created")
      << " under arbitration, for services their budget had no line for:\n";
  printTable(out, {"Budget line", "Project", "Budget", "Service", "Designation"}, rows);
}

// Prints each pointed piece, then its lines, then each line's allocations, indented by level. For
// every parent row the child table is positioned with chercher and then opened again, so it reads
// only that parent's rows.
void printProposal(std::ostream& out) {
  Table pieces(nullptr, "VOVOVA", "M_EAPPR", "PROPOSITION");
  Table lines(nullptr, "VOVOVA", "M_LAPPR", "PROPOSITION");
  Table allocations(nullptr, "VOVOVA", "M_VAPPR", "PROPOSITION");
  // In the order the selection screen lists them: orders, receipts, invoices.
  if (!pieces.ouvrirTrie({frame::kRangPiece})) pieces.ouvrir();
  while (pieces.lire(1) == 0) {
    out << pieces.valeur("COMPOSANT").toChaine() << " " << pieces.valeur("PIECE").toChaine() << " ("
        << pieces.valeur("COMPOSANT_IDENT").toChaine() << ")  HT " << pieces.valeur("HT").toChaine()
        << (toEntier(pieces.valeur("ERREUR")) != 0 ? "  IN ERROR" : "");
    // A piece whose links would raise a budget line to a high level says so.
    if (std::string niveau = pieces.valeur("NIVEAU").toChaine(); !niveau.empty()) {
      out << "  takes a budget line to " << niveau;
    }
    out << "\n";
    // The piece's lines are searched with the '/' comparison on NUMERO, against the piece's IDENT
    // followed by '|', before ouvrir starts reading them.
    lines.chercher(3, "NUMERO", '/', Valeur::chaine(pieces.valeur("IDENT").toChaine() + "|"));
    lines.ouvrir();
    while (lines.lire(1) == 0) {
      out << "  line " << lines.valeur("NUMERO").toChaine() << "  "
          << lines.valeur("GCPARTIC_CODE").toChaine() << "  qty " << lines.valeur("QTE").toChaine()
          << "  HT " << lines.valeur("HT").toChaine()
          << (toEntier(lines.valeur("ERREUR")) != 0 ? "  in error" : "") << "\n";
      // Allocations are keyed by the line's COMPOSANT and COMPOSANT_IDENT joined by '|'.
      allocations.chercher(3, "IDENT", '=',
                           Valeur::chaine(lines.valeur("COMPOSANT").toChaine() + "|" +
                                          lines.valeur("COMPOSANT_IDENT").toChaine()));
      allocations.ouvrir();
      bool any = false;
      while (allocations.lire(1) == 0) {
        out << "    -> budget line " << allocations.valeur("AFLBUD_IDENT").toChaine() << "  qty "
            << allocations.valeur("QTE").toChaine() << "  HT "
            << allocations.valeur("HT").toChaine() << "\n";
        any = true;
      }
      // A line without any allocation is named as such, so an unallocated line shows in the
      // proposal.
      if (!any) out << "    -> no budget line found\n";
    }
  }
}

// Returns 1 when any piece was left in error or refused, or, on a real run, when an imputable
// piece was not written; otherwise it returns 0.
int imputer(Session& s, const ImputeOptions& o, std::ostream& out) {
  Session::Scope scope(s);
  s.suivreInsertions("QUARVO", control::colonnesLiensSuivies());
  // Taken before any module runs, so that the lines the pointing creates under arbitration can be
  // told from those already there.
  const std::set<std::string> sansNumero = lignesSansNumero();
  if (!o.selection()) {
    // Without selection options the automatic module runs in place of the pointing and the writer;
    // a non-zero return means it did not start.
    if (s.appelerModule("QUARVO-IMPUTER_AUTO", nullptr) != 0) {
      throw UsageError("the automatic imputation could not start (is the company readable?)");
    }
    // Runs what the module left pending before the summary reads its results.
    s.executerEnAttente();
  } else {
    // An absent --kind means T; any value other than the four letters is refused before any module
    // is called.
    std::string kind = o.kind.value_or("T");
    if (kind != "T" && kind != "C" && kind != "B" && kind != "F") {
      throw UsageError("--kind must be T, C, B or F, not '" + kind + "'");
    }
    // Called only for its check of the project code; its result is not kept.
    if (o.project) projetParCode(*o.project);
    auto [min, max] = bornesNumeros(o);
    // Emptying the three work tables makes the summary and the proposal read only this run's
    // pointing.
    for (const char* work : {"M_EAPPR", "M_LAPPR", "M_VAPPR"}) s.memoire(work).clear();
    // The parameters are, in order: from, to, kind, the arbitration flag, the two number bounds
    // and the project. Without --to the upper date is the end of the company's current month, e.g.
    // 31/03/2026 for the period 032026.
    EvtParamVal selection{val(dateOption(o.from, "from")),
                          val(o.to ? dateOption(o.to, "to") : finDuMoisCourant(s)),
                          val(kind),
                          val(o.arbitration ? 1 : 0),
                          val(min),
                          val(max),
                          val(o.project.value_or(""))};
    if (o.dryRun) {
      // The pointing may create a missing budget line under arbitration: a dry run keeps none
      // of it.
      Transaction apercu(s.db());
      // The transaction spans both printing calls, so the proposal and the created lines are read
      // while it is still open.
      s.appelerModule("QUARVO-POINTER_PIECES", &selection);
      printProposal(out);
      printLignesCreees(sansNumero, true, out);
    } else {
      s.appelerModule("QUARVO-POINTER_PIECES", &selection);
      s.appelerModule("QUARVO-IMPUTER_PIECES", nullptr);
    }
  }
  Bilan b = bilan();
  // A dry run reports the imputable pieces; a real run reports the pieces written.
  out << "Pieces pointed: " << b.pointees << "; " << (o.dryRun ? "imputable: " : "imputed: ")
      << (o.dryRun ? b.imputables : b.ecrites)
      << "; in error: " << b.pointees - b.imputables + b.refusees
      << "; link rows written: " << b.liens << " new";
  if (!o.dryRun) out << " (linked amount " << b.montant.text() << ")";
  out << "\n";
  if (b.dejaLiees > 0) {
    out << b.dejaLiees
        << " piece(s) left as they were: linked by another job since they were pointed\n";
  }
  if (b.refusees > 0) {
    out << b.refusees
        << " piece(s) refused: they would take a budget line past its budget, which the "
           "company refuses (see the error list)\n";
  }
  if (!o.dryRun) printLignesCreees(sansNumero, false, out);
  if (!o.dryRun) control::imprimerLignesPassees(s, out);
  // Pieces in error are left out of the imputation: a result that needs attention.
  return b.pointees - b.imputables + b.refusees > 0 || (!o.dryRun && b.nonEcrites > 0) ? 1 : 0;
}

}  // namespace

// Checks the options as imputer does, types the selection into the screen and presses AVANCER. It
// then either answers the screen's question and prints the proposal, or hands the screen to the
// script and adds up what the script's actions wrote.
int runImputeReview(Session& s, const ImputeOptions& o, std::istream& in, std::ostream& out,
                    std::ostream& err) {
  if (o.arbitration || o.dryRun) {
    throw UsageError(
        "--review shows the proposal on the screen: not with --arbitration or "
        "--dry-run");
  }
  std::string kind = o.kind.value_or("T");
  if (kind != "T" && kind != "C" && kind != "B" && kind != "F") {
    throw UsageError("--kind must be T, C, B or F, not '" + kind + "'");
  }
  // An explicit empty --to is refused, while an absent --to leaves VDATEMAX untyped and keeps the
  // screen's own value.
  if (o.to && o.to->empty()) throw UsageError("--to may not be empty: the period needs its end");
  if (o.project) projetParCode(*o.project);
  auto [min, max] = bornesNumeros(o);
  std::string from = dateOption(o.from, "from");
  std::string to = o.to ? dateOption(o.to, "to") : "";
  std::vector<LigneScript> script;
  // The whole script is read before the screen opens, so a malformed script fails before anything
  // is typed.
  if (o.script) script = lireScript(*o.script, in);

  UiDriver& terminal = s.ui();
  ModeleEcran model(s, &terminal, true);
  if (model.ouvrir("QUARVO-IMPUTER") != ModeleEcran::Ouverture::Ouverte) {
    throw UsageError("the imputation selection QUARVO-IMPUTER could not be opened");
  }
  PiloteEcran screen(model, terminal);
  // Each value is typed into its field; a refusal becomes a usage error that carries the screen's
  // reason.
  auto poser = [&](const std::string& field, const std::string& value) {
    if (!screen.saisir(field, value)) {
      throw UsageError("the imputation selection refuses " + field + " = '" + value +
                       "': " + screen.refus());
    }
  };
  // Dates are typed only when given, while the number bounds are typed even when empty.
  if (o.from) poser("VDATEMIN", from);
  if (o.to) poser("VDATEMAX", to);
  poser("VTYPE_PIECE", kind);
  poser("VNUMMIN", min);
  poser("VNUMMAX", max);
  if (o.project) {
    poser("VAFFA_TOUTES", "U");
    poser("VAFFA_CODE", *o.project);
  }
  Action avancer;
  avancer.genre = Action::Genre::Presser;
  avancer.cible = "AVANCER";
  // A refused AVANCER is reported as a result rather than a usage error: the reason is printed and
  // 1 returned.
  if (!model.agir(avancer)) {
    out << "the imputation selection refused the proposal: " << screen.refus() << "\n";
    return 1;
  }
  if (!o.script) {
    Action oui;
    oui.genre = Action::Genre::Repondre;
    oui.valeur = "1";
    // The yes answer is given only when the screen shows a dialogue.
    if (model.etat().dialogue && !model.agir(oui)) {
      out << "the pointing was refused: " << screen.refus() << "\n";
      return 1;
    }
    printProposal(out);
    Bilan b = bilan();
    out << "Pieces pointed: " << b.pointees << "; imputable: " << b.imputables
        << "; in error: " << b.pointees - b.imputables << " (nothing written)\n";
    // Nothing is written on this path, so pieces in error are the pointed ones minus the imputable
    // ones, with no refused ones.
    return b.pointees - b.imputables > 0 ? 1 : 0;
  }
  // What this job wrote is what its imputation noted on each piece it wrote; the screen empties
  // its work tables when it leaves, so the notes are gathered after every action. Other jobs'
  // links, written meanwhile, are not counted.
  struct Ecrite {
    int64_t liens = 0;
    Monnaie montant;
  };
  // Keyed by COMPOSANT|COMPOSANT_IDENT, so a piece seen after several actions is counted once,
  // with its latest note.
  std::map<std::string, Ecrite> ecrites;
  Bilan proposition;
  // Runs once before the script and after every action. proposition keeps the last summary that
  // held pieces, because the tables are emptied once the screen has left.
  auto relever = [&ecrites, &proposition] {
    Table pieces(nullptr, "VOVOVA", "M_EAPPR", "REVUE");
    pieces.ouvrir();
    while (pieces.lire(1) == 0) {
      // A piece without an ECRITURE note was not written by this job and is skipped.
      if (pieces.valeur("ECRITURE").toChaine().empty()) continue;
      ecrites[pieces.valeur("COMPOSANT").toChaine() + "|" +
              pieces.valeur("COMPOSANT_IDENT").toChaine()] = {
          toEntier(pieces.valeur("LIENS_CREES")), toMonnaie(pieces.valeur("HT_LIE"))};
    }
    Bilan b = bilan();
    if (b.pointees > 0) proposition = b;
  };
  relever();
  s.suivreInsertions("QUARVO", control::colonnesLiensSuivies());
  int rc = jouerScript(model, script, false, out, err, relever);
  // Abandoning unsaved changes on close also fails the run.
  if (fermerEnFin(model, err) != 0) rc = 1;
  Ecrite total;
  for (const auto& [piece, e] : ecrites) {
    total.liens += e.liens;
    total.montant += e.montant;
  }
  out << "Link rows written: " << total.liens << " new (linked amount " << total.montant.text()
      << ")\n";
  // The pieces in error come from the last proposal seen, not from the final state of the tables.
  if (proposition.enErreur > 0) {
    out << "Pieces in error, left out of the imputation: " << proposition.enErreur << "\n";
    rc = 1;
  }
  control::imprimerLignesPassees(s, out);
  return rc;
}

// When the database becomes unavailable, the number of imputable pieces left unwritten is printed
// from the work tables before the exception goes on to the caller.
int runImpute(Session& s, const ImputeOptions& o, std::ostream& out) {
  try {
    return imputer(s, o, out);
  } catch (const BaseIndisponible&) {
    out << "Pieces not written: " << bilan().nonEcrites << "\n";
    throw;
  }
}

}  // namespace quarvo::app
