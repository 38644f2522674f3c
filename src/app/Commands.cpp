/*
 * Builds the quarvo command line with CLI11 and runs the one subcommand the user chose. Each
 * subcommand is declared by a builder that returns a Commande: the CLI11 subcommand, whether it
 * needs no database, an existing one or a newly created one, whether the company must exist, and a
 * lambda that does the work. runCommandLine declares the global Options and every Commande, checks
 * the command word, parses, then hands the parsed Commande to executer. executer opens the
 * workspace and the session, makes the session current and checks the company before calling the
 * lambda. Exit codes are 0 for success, 1 when a run fails or figures differ, and 2 for usage or
 * runtime errors.
 */
#include "app/Commands.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <deque>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>

#include "app/AnalyseCommand.h"
#include "app/CancelCommand.h"
#include "app/Codes.h"
#include "app/CopyCommand.h"
#include "app/Demo.h"
#include "app/ExplainCommand.h"
#include "app/FiguresCommand.h"
#include "app/GenerateCommand.h"
#include "app/ImportCommand.h"
#include "app/ImputeCommand.h"
#include "app/LinesCommand.h"
#include "app/ReportCommand.h"
#include "app/ScreenCommand.h"
#include "app/ServeCommand.h"
#include "app/SettingsCommand.h"
#include "app/Tsv.h"
#include "app/UserCommand.h"
#include "app/WhereCommand.h"
#include "app/Workspace.h"
#include "host/UException.h"
#include "host/automate/Automate.h"
#include "host/automate/Registry.h"
#include "host/table/Table.h"
#include "host/ui/TerminalDriver.h"

namespace quarvo::app {

using namespace host;

namespace {

// The global options, filled by CLI11 during parsing and read by executer and some commands; the
// defaults shown are also what --help displays, through capture_default_str.
struct Options {
  std::string db = "quarvo.db";
  int wait = 30;  // seconds a command waits for another program's lock on the database
  std::string company = "DEMO";
  std::string user = "demo";
  std::string out;  // where outputs go by default; empty: beside the database
  // Each --answer value in command-line order; executer puts them in a deque for the
  // TerminalDriver, so the first value answers the first dialog.
  std::vector<std::string> answers;
};

// The caller's side of a run: one text field per argument, passed by reference so the
// automaton's results come back into them.
struct CallerFields {
  // Each Field is held by unique_ptr so its address stays fixed while the vector grows; args keeps
  // raw pointers to these fields.
  std::vector<std::unique_ptr<Field>> fields;
  // Pointers into fields, in parameter order; they belong to fields and are valid only while this
  // CallerFields lives.
  std::vector<Arg> args;

  // One string field per value, named ARG0, ARG1 and so on, starting with that value; for example
  // {"12","X"} gives ARG0="12" and ARG1="X".
  explicit CallerFields(const std::vector<std::string>& values) {
    for (size_t i = 0; i < values.size(); ++i) {
      fields.push_back(std::make_unique<Field>("ARG" + std::to_string(i), "", "", 4, Kind::Chaine,
                                               Valeur::chaine(values[i]), nullptr));
      args.push_back(fields.back().get());
    }
  }
  // Prints each field's text after the run, one "index=text" line per parameter, so the values the
  // automaton wrote back can be seen.
  void print(std::ostream& out) const {
    for (size_t i = 0; i < fields.size(); ++i) out << i << "=" << fields[i]->text() << "\n";
  }
};

// Reports only the first refused parameter index recorded in the event; the index also selects the
// raw value that is echoed. For example, values {"12","abc"} with refus {1} gives "parameter 1
// ('abc') does not convert...". An empty refus list passes silently.
void checkConversions(const Evt& evt, const std::vector<std::string>& values) {
  if (evt.refus().empty()) return;
  int i = evt.refus().front();
  throw UsageError("parameter " + std::to_string(i) + " ('" + values[static_cast<size_t>(i)] +
                   "') does not convert to the kind of the field it is bound to");
}

// Turns an automaton outcome into the exit code: outcome 0 prints "ok" and returns 0, and any
// other value, such as 3, prints "failed" and returns 1.
int printOutcome(std::ostream& out, int outcome) {
  out << "outcome: " << (outcome == 0 ? "ok" : "failed") << "\n";
  return outcome == 0 ? 0 : 1;
}

// What a subcommand has when it runs: the streams, the driver, and (unless it runs without a
// database) the workspace and its session, current.
struct Contexte {
  const Options& options;
  std::ostream& out;
  std::ostream& err;
  // Both stay null for a Base::Aucune command, which runs before any database is opened; other
  // commands receive them set and current.
  Workspace* workspace = nullptr;
  Session* session = nullptr;
};

// A subcommand: its options declared on the command line, and what it does once they are parsed.
struct Commande {
  // Aucune runs without a database, Ouverte opens an existing one with Workspace::open, and Creee
  // goes through Workspace::init, which creates the schema.
  enum class Base { Aucune, Ouverte, Creee };
  CLI::App* app = nullptr;
  Base base = Base::Ouverte;
  // Runs automata of the company: the company must exist. Setting a database up (schema, rows
  // loaded or dumped) needs none.
  bool societe = true;
  // Called by executer after parsing; its int result is the process exit code unless it throws.
  std::function<int(Contexte&)> executer;
};

Commande initCommand(CLI::App& cli) {
  // The options bind by reference to storage that must outlive this builder. shared_ptr gives that
  // storage a fixed address and keeps it alive through the lambda's capture, even after the
  // Commande is copied into the vector.
  auto demo = std::make_shared<bool>(false);
  auto* app = cli.add_subcommand("init", "Create the schema (idempotent)");
  app->add_flag("--demo", *demo, "Seed the demo data set");
  // Creee with societe false, because init sets the schema up before any company row can exist.
  return {app, Commande::Base::Creee, false, [demo](Contexte& c) {
            // The data counts as seeded only when --demo is given and seedDemo returns true;
            // otherwise only "ready" is printed.
            bool seeded = *demo && c.workspace->seedDemo();
            c.out << "database " << c.options.db << " ready"
                  << (seeded ? " with the demo data" : "") << "\n";
            return 0;
          }};
}

Commande loadCommand(CLI::App& cli) {
  auto table = std::make_shared<std::string>();
  auto file = std::make_shared<std::string>();
  auto* app = cli.add_subcommand("load", "Load rows of a table from a tab-separated file");
  app->add_option("TABLE", *table, "Table name")->required();
  app->add_option("FILE", *file, "Tab-separated file with a header of column names")->required();
  return {app, Commande::Base::Ouverte, false, [table, file](Contexte& c) {
            // Opened in binary mode so the file's bytes, line endings included, reach loadTsv
            // unchanged; the file name is also passed on for its messages.
            std::ifstream in(*file, std::ios::binary);
            if (!in) throw UsageError("cannot read " + *file);
            size_t n = loadTsv(*c.session, *table, in, *file);
            c.out << n << " rows loaded into " << *table << "\n";
            return 0;
          }};
}

Commande dumpCommand(CLI::App& cli) {
  auto table = std::make_shared<std::string>();
  auto where = std::make_shared<std::vector<std::string>>();
  auto* app = cli.add_subcommand("dump", "Print the rows of a table, tab-separated");
  app->add_option("TABLE", *table, "Table name")->required();
  app->add_option("--where", *where, "COL=VALUE filter (repeatable)");
  return {app, Commande::Base::Ouverte, false, [table, where](Contexte& c) {
            std::vector<std::pair<std::string, std::string>> filters;
            for (const auto& w : *where) {
              // Splits at the first '=' only, so "NOM=a=b" filters column NOM on "a=b". A value
              // without any '=' is refused before anything is dumped.
              auto eq = w.find('=');
              if (eq == std::string::npos) {
                throw UsageError("--where expects COL=VALUE, not '" + w + "'");
              }
              filters.emplace_back(w.substr(0, eq), w.substr(eq + 1));
            }
            dumpTsv(*c.session, *table, filters, c.out);
            return 0;
          }};
}

Commande copyCommand(CLI::App& cli) {
  auto cible = std::make_shared<std::string>();
  auto* app = cli.add_subcommand(
      "copy", "Copy every table into an empty database of either store (a file or a server's)");
  app->add_option("--to", *cible, "The target: a file, or postgresql://...")->required();
  return {app, Commande::Base::Ouverte, false, [cible](Contexte& c) {
            // The source is the database opened through --db; copierBase receives the raw --to
            // text and tells a file from a server URL itself.
            copierBase(c.workspace->db(), *cible, c.out);
            return 0;
          }};
}

Commande automataCommand(CLI::App& cli) {
  auto* app = cli.add_subcommand("automata", "List the registered automata");
  // Aucune: the names come from the process-wide Registry, so no database is opened for this
  // listing.
  return {app, Commande::Base::Aucune, false, [](Contexte& c) {
            for (const auto& n : Registry::instance().names()) c.out << n << "\n";
            return 0;
          }};
}

// "run NAME ARGS" and "call MODULE LABEL ARGS": the caller's fields are printed afterwards.
Commande runCommand(CLI::App& cli) {
  auto name = std::make_shared<std::string>();
  auto params = std::make_shared<std::vector<std::string>>();
  auto* app = cli.add_subcommand("run", "Run a registered automaton with positional parameters");
  app->add_option("NAME", *name, "Automaton name")->required();
  app->add_option("ARGS", *params, "Positional parameters");
  // Extra words are refused instead of being ignored. Every value after NAME is collected into
  // ARGS as a positional parameter.
  app->allow_extras(false);
  app->prefix_command(false);
  return {app, Commande::Base::Ouverte, true, [name, params](Contexte& c) {
            CallerFields caller(*params);
            // The event refers to the caller's fields, so whatever the automaton assigns to its
            // parameters lands in them and is printed afterwards.
            EvtParamRef evt(caller.args);
            AutomatePtr automate = c.session->creer(*name, &evt);
            // A null automaton from creer means the name is not registered; the message points to
            // the automata listing.
            if (!automate) {
              throw UsageError("unknown automaton " + *name + " (see 'quarvo automata')");
            }
            // Checked after creer and before executer, so a parameter that fails to convert stops
            // the command before the automaton runs.
            checkConversions(evt, *params);
            automate->executer(&evt);
            // Runs what is still queued on the session before the caller's fields are printed, so
            // the printed values and the outcome follow that queued work.
            c.session->executerEnAttente();
            caller.print(c.out);
            // The exit code comes from the automaton's outcome: 0 when it succeeded and 1
            // otherwise.
            return printOutcome(c.out, automate->outcome());
          }};
}

Commande callCommand(CLI::App& cli) {
  auto module = std::make_shared<std::string>();
  auto label = std::make_shared<std::string>();
  auto params = std::make_shared<std::vector<std::string>>();
  auto* app = cli.add_subcommand("call", "Run a label of a module's interface automaton");
  app->add_option("MODULE", *module, "Module name")->required();
  app->add_option("LABEL", *label, "Procedure label")->required();
  app->add_option("ARGS", *params, "Positional parameters");
  app->allow_extras(false);
  return {app, Commande::Base::Ouverte, true, [module, label, params](Contexte& c) {
            // The module counts as known only when the registry has an automaton named
            // MODULE-INTERFACE; for example, "call ACH ..." looks for "ACH-INTERFACE".
            if (!Registry::instance().find(*module + "-INTERFACE")) {
              throw UsageError("unknown module " + *module);
            }
            CallerFields caller(*params);
            EvtParamRef evt(caller.args);
            // Unlike run, the outcome comes straight from appelerProcedure, not from an automaton
            // object.
            int outcome = c.session->appelerProcedure(*module, *label, &evt);
            c.session->executerEnAttente();
            caller.print(c.out);
            return printOutcome(c.out, outcome);
          }};
}

// "analyse KIND IDENT" and "cancel KIND IDENT".
Commande pieceCommand(CLI::App& cli, const char* name, const char* description,
                      int (*action)(Session&, const std::string&, const std::string&,
                                    std::ostream&)) {
  auto kind = std::make_shared<std::string>();
  auto ident = std::make_shared<std::string>();
  auto* app = cli.add_subcommand(name, description);
  app->add_option("KIND", *kind, "Piece kind: GAPECOM, GAPEBL, GAPEFAC or CF, BF, FF")->required();
  app->add_option("IDENT", *ident, "Identifier or document number of the piece")->required();
  // Shared builder for commands that take KIND and IDENT and pass them unchanged to an action with
  // the session and output stream. The action's return value becomes the exit code.
  return {app, Commande::Base::Ouverte, true,
          [kind, ident, action](Contexte& c) { return action(*c.session, *kind, *ident, c.out); }};
}

// "cancel KIND IDENT" (one piece) or "cancel [--from D] ..." (the cancellation selection).
Commande cancelCommand(CLI::App& cli) {
  auto kind = std::make_shared<std::string>();
  auto ident = std::make_shared<std::string>();
  auto selection = std::make_shared<CancelSelection>();
  // Collects every selection option so the lambda can tell whether any of them was given. An
  // option added here without being recorded in this vector would slip past that check.
  auto options = std::make_shared<std::vector<CLI::Option*>>();
  auto* app = cli.add_subcommand(
      "cancel",
      "Remove every link of one purchasing piece (KIND IDENT), or of the linked pieces of a "
      "selection (the cancellation selection screen)");
  app->add_option("KIND", *kind, "Piece kind: GAPECOM, GAPEBL, GAPEFAC or CF, BF, FF");
  app->add_option("IDENT", *ident, "Identifier or document number of the piece");
  options->push_back(app->add_option("--from", selection->from, "Lowest piece date"));
  options->push_back(
      app->add_option("--to", selection->to, "Highest piece date (default: end of month)"));
  options->push_back(app->add_option("--kind", selection->kind,
                                     "T all, C orders, B receipts, "
                                     "F invoices"));
  options->push_back(app->add_option("--numbers", selection->numbers, "Document numbers MIN:MAX"));
  options->push_back(app->add_option("--project", selection->project, "Project code"));
  options->push_back(
      app->add_option("--keep", selection->keep, "Piece number listed but kept (repeat)"));
  options->push_back(
      app->add_flag("--dry-run", selection->dryRun, "List the pieces and cancel nothing"));
  return {app, Commande::Base::Ouverte, true, [kind, ident, selection, options](Contexte& c) {
            // count() is the number of times each option appeared, so a selection option given
            // with an empty value still counts as given.
            bool flags = std::any_of(options->begin(), options->end(),
                                     [](const CLI::Option* o) { return o->count() > 0; });
            // KIND and IDENT select the single-piece form, which cannot be mixed with selection
            // options. For example, "cancel CF 12 --from 01/01/2024" is refused, while "cancel
            // --from 01/01/2024" goes to the selection form.
            if (!kind->empty() || !ident->empty()) {
              if (flags) {
                throw UsageError(
                    "cancel KIND IDENT cancels one piece; the selection options "
                    "(--from, --to, --kind, ...) go without KIND IDENT");
              }
              // With positional filling, KIND takes the first word, so "cancel CF" has a kind but
              // no ident and is refused here.
              if (ident->empty()) throw UsageError("cancel KIND IDENT: the piece is missing");
              return runCancel(*c.session, *kind, *ident, c.out);
            }
            // With no positional argument, the selection form runs, even when no option at all is
            // given.
            return runCancelSelection(*c.session, *selection, c.out);
          }};
}

Commande recomputeCommand(CLI::App& cli) {
  auto line = std::make_shared<std::string>();
  auto* app = cli.add_subcommand("recompute", "Recompute a budget line's figures from its links");
  app->add_option("LINE", *line, "Budget line: identifier, or BUDGET/N")->required();
  // The typed line is resolved first, so a code that names nothing or is ambiguous raises a
  // UsageError before runRecompute starts.
  return {app, Commande::Base::Ouverte, true,
          [line](Contexte& c) { return runRecompute(*c.session, ligneParCode(*line), c.out); }};
}

Commande checkCommand(CLI::App& cli) {
  auto line = std::make_shared<std::optional<std::string>>();
  auto fix = std::make_shared<bool>(false);
  auto* app = cli.add_subcommand(
      "check",
      "Compare each budget line's committed and realised figures with its links (exit 1 when "
      "some differ)");
  app->add_option("--line", *line, "Only this budget line (identifier, or BUDGET/N)");
  app->add_flag("--fix", *fix, "Bring the differing lines in line, in one transaction");
  auto json = std::make_shared<bool>(false);
  app->add_flag("--json", *json, "The findings (and what was fixed) as one JSON object");
  return {app, Commande::Base::Ouverte, true, [line, fix, json](Contexte& c) {
            // With no --line, ident stays empty and runCheck compares every line; with one, the
            // code is resolved first.
            std::optional<std::string> ident;
            if (*line) ident = ligneParCode(**line);
            return runCheck(*c.session, ident, *fix, *json, c.out);
          }};
}

Commande imputeCommand(CLI::App& cli) {
  auto o = std::make_shared<ImputeOptions>();
  auto* app = cli.add_subcommand(
      "impute",
      "Impute purchasing pieces to budget lines: without options the automatic imputation, with "
      "options a pointing of that selection then the imputation");
  app->add_option("--from", o->from, "Lowest creation date (dd/mm/yyyy)");
  app->add_option("--to", o->to, "Highest creation date (dd/mm/yyyy)");
  app->add_option("--kind", o->kind, "T all, C orders, B receipts, F invoices");
  app->add_option("--numbers", o->numbers, "Document numbers MIN:MAX");
  app->add_option("--project", o->project, "Project code");
  app->add_flag("--arbitration", o->arbitration,
                "First suitable budget line wins; a missing one is created");
  app->add_flag("--dry-run", o->dryRun, "Point only and print the proposal");
  app->add_flag("--review", o->review,
                "The imputation selection screen advanced to its proposal, printed; with "
                "--script, actions played on it (open a piece, split it, validate)");
  app->add_option("--script", o->script, "With --review: file of screen actions ('-' stdin)");
  return {app, Commande::Base::Ouverte, true, [o](Contexte& c) {
            // --script only feeds the review screen, so given alone it is refused rather than
            // ignored.
            if (o->script && !o->review) throw UsageError("--script goes with --review");
            // Review mode reads its actions from standard input when the script is '-'; the other
            // mode only prints to out.
            if (o->review) return runImputeReview(*c.session, *o, std::cin, c.out, c.err);
            return runImpute(*c.session, *o, c.out);
          }};
}

Commande importCommand(CLI::App& cli) {
  auto o = std::make_shared<ImportOptions>();
  auto* app = addImportCommand(cli, *o);
  return {app, Commande::Base::Ouverte, true,
          [o](Contexte& c) { return runImport(*c.session, *o, c.out); }};
}

Commande reportCommand(CLI::App& cli) {
  // Collects everything this command parses into one shared object. It also keeps the two option
  // handles the lambda needs to know whether --print or --export appeared.
  struct Saisie {
    ReportOptions options;
    std::string pdf;
    std::vector<std::string> exports;
    bool noBefore = false;
    CLI::Option* print = nullptr;
    CLI::Option* exporter = nullptr;
  };
  auto s = std::make_shared<Saisie>();
  auto* app = cli.add_subcommand("report", "Print or export the purchase follow-up report");
  app->add_option("--from", s->options.from,
                  "First day (dd/mm/yyyy); default: the company's current month");
  app->add_option("--to", s->options.to, "Last day; default: end of that month");
  auto* project = app->add_option("--project", s->options.project, "One project by code");
  // A report covers one project or one budget, and CLI11 refuses both together.
  app->add_option("--budget", s->options.budget, "One budget by code or identifier")
      ->excludes(project);
  app->add_option("--criterion", s->options.criterion,
                  "Grouping: AFCLIE AFETAB AFSERV AFRPS1 AFRPS2 AFCRI1..5");
  app->add_option("--options", s->options.options,
                  "Five 0/1: page per project, lines, pieces, recap 1, recap 2 (11100)");
  app->add_option("--states", s->options.states,
                  "Budget states T|A|NC|NA|C, ':O' for closed budgets");
  app->add_flag("--no-before", s->noBefore, "Leave out pieces dated before the period");
  app->add_flag("--levels", s->options.levels,
                "Each budget line's level: a column of the exports (coloured in a workbook), a "
                "mark in the PDF");
  // Zero or one value: "--print" alone sets the option with an empty path, which the lambda still
  // passes on as the print target.
  s->print = app->add_option("--print", s->pdf, "PDF file (default: under the database folder)")
                 ->expected(0, 1);
  s->exporter =
      app->add_option("--export", s->exports,
                      "Export file; .xlsx gives a workbook (default: the saved one); may be "
                      "repeated, one selection giving each file")
          ->expected(0, 1)
          ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
          ->default_str("");
  return {app, Commande::Base::Ouverte, true, [s](Contexte& c) {
            ReportOptions options = s->options;
            // The flag turns the inclusion off, so pieces dated before the period are included by
            // default.
            options.beforePeriod = !s->noBefore;
            // Tested through the option handle, not the string, so a bare --print also counts.
            if (*s->print) options.print = s->pdf;
            if (*s->exporter) {
              // "--export" without a file asks for the screen's saved one.
              options.exports = s->exports;
              // A bare --export leaves exports empty, and one empty entry is pushed to stand for
              // the saved file. "--export a.xlsx --export b.csv" gives two entries.
              if (options.exports.empty()) options.exports.push_back("");
            }
            return runReport(*c.session, options, c.out);
          }};
}

Commande screenCommand(CLI::App& cli) {
  auto o = std::make_shared<ScreenOptions>();
  auto* app = cli.add_subcommand(
      "screen", "Open a screen and play actions on it (a script, or at a prompt on a terminal)");
  app->add_option("NAME", o->name, "Screen automaton, e.g. QUARVO-SELETAT1")->required();
  app->add_option("ARGS", o->args, "Positional parameters of the screen");
  app->add_option("--script", o->script,
                  "File of actions, one per line ('-' the standard input): set FIELD VALUE, "
                  "cell LIST ROW COLUMN VALUE, select LIST ROW, tab NAME, press BUTTON, new "
                  "LIST, delete LIST ROW, answer N|TEXT|PATH, close");
  app->add_flag("--json", o->json, "Print each state as one JSON object per line");
  return {app, Commande::Base::Ouverte, true, [o](Contexte& c) {
            // Dialog answers for a screen come from its script, so global --answer values are
            // refused instead of being left unused.
            if (!c.options.answers.empty()) {
              throw UsageError("--answer does not apply to 'screen': answer in the script");
            }
            // The prompt mode is chosen by whether standard input is a terminal; piped input is
            // read as a script.
            return runScreen(*c.session, *o, std::cin, isatty(STDIN_FILENO) != 0, c.out, c.err);
          }};
}

Commande linkCommand(CLI::App& cli) {
  auto o = std::make_shared<ScreenOptions>();
  auto line = std::make_shared<std::string>();
  // By default all four functions are asked for; the help text shows "VMCA" through
  // capture_default_str.
  auto modes = std::make_shared<std::string>("VMCA");
  auto* app = cli.add_subcommand(
      "link", "Open the link document of a budget line and play actions on it, as 'screen' does");
  app->add_option("LINE", *line,
                  "Budget line: its identifier (AFLBUD IDENT), or BUDGET/N (the budget's code "
                  "or identifier, then the line's number in it)")
      ->required();
  app->add_option("--mode", *modes,
                  "Functions allowed: V view, C new lines, M modify, A delete (narrowed by the "
                  "user's rights)")
      ->capture_default_str();
  app->add_option("--script", o->script, "File of actions, one per line ('-' the standard input)");
  app->add_flag("--json", o->json, "Print each state as one JSON object per line");
  return {app, Commande::Base::Ouverte, true, [o, line, modes](Contexte& c) {
            if (!c.options.answers.empty()) {
              throw UsageError("--answer does not apply to 'link': answer in the script");
            }
            return runLink(*c.session, *line, *modes, *o, std::cin, isatty(STDIN_FILENO) != 0,
                           c.out, c.err);
          }};
}

Commande linesCommand(CLI::App& cli) {
  auto o = std::make_shared<LinesOptions>();
  auto* app = cli.add_subcommand(
      "lines",
      "The position of budget lines: budget, committed, realised, consumed, balance, level");
  app->add_option("PROJECT", o->project, "One project, by its code");
  app->add_option("--budget", o->budget, "One budget, by its code or identifier");
  app->add_option("--level", o->level,
                  "Only the lines at this level or worse: attention, "
                  "critical or overrun");
  app->add_flag("--json", o->json, "One JSON object");
  return {app, Commande::Base::Ouverte, true, [o](Contexte& c) {
            // Colours apply only for text output going to a terminal, so piped output and JSON
            // carry no colour codes.
            o->colours = !o->json && isatty(STDOUT_FILENO) != 0;
            return runLines(*c.session, *o, c.out);
          }};
}

Commande projectsCommand(CLI::App& cli) {
  auto json = std::make_shared<bool>(false);
  auto* app = cli.add_subcommand(
      "projects",
      "The projects with a budget not closed: their totals, their level and their worst line's");
  app->add_flag("--json", *json, "One JSON object");
  return {app, Commande::Base::Ouverte, true, [json](Contexte& c) {
            // Same rule as lines: colours only when the output is not JSON and stdout is a
            // terminal.
            return runProjects(*c.session, *json, !*json && isatty(STDOUT_FILENO) != 0, c.out);
          }};
}

Commande explainCommand(CLI::App& cli) {
  auto line = std::make_shared<std::string>();
  auto json = std::make_shared<bool>(false);
  auto* app = cli.add_subcommand(
      "explain", "Every figure of a budget line traced to its links (exit 1 when one differs)");
  app->add_option("LINE", *line, "Budget line: identifier, or BUDGET/N")->required();
  app->add_flag("--json", *json, "One JSON object");
  return {app, Commande::Base::Ouverte, true, [line, json](Contexte& c) {
            // The line code is resolved first; runExplain's return value is the exit code, which
            // its help text gives as 1 when a figure differs.
            return runExplain(*c.session, ligneParCode(*line), *json, c.out);
          }};
}

Commande whereCommand(CLI::App& cli) {
  auto kind = std::make_shared<std::string>();
  auto number = std::make_shared<std::string>();
  auto json = std::make_shared<bool>(false);
  auto* app = cli.add_subcommand("where", "The budget lines a purchasing piece is linked to");
  app->add_option("KIND", *kind, "Piece kind: GAPECOM, GAPEBL, GAPEFAC or CF, BF, FF")->required();
  app->add_option("NUMBER", *number, "Document number or identifier of the piece")->required();
  app->add_flag("--json", *json, "One JSON object");
  return {app, Commande::Base::Ouverte, true, [kind, number, json](Contexte& c) {
            return runWhere(*c.session, *kind, *number, *json, c.out);
          }};
}

Commande serveCommand(CLI::App& cli) {
  auto o = std::make_shared<ServeOptions>();
  auto* app =
      cli.add_subcommand("serve", "Serve the module over HTTP (JSON API) until SIGINT/SIGTERM");
  app->add_option("--bind", o->bind, "Address to listen on")->capture_default_str();
  app->add_option("--port", o->port, "Port (0: any free one)")->capture_default_str();
  app->add_option("--idle", o->idle, "Seconds after which an idle screen or sign-in is closed")
      ->capture_default_str();
  app->add_option("--cookie-secure", o->cookieSecure,
                  "on|off: the sign-in cookie only over HTTPS (default: on unless the address is "
                  "a loopback one)");
  return {app, Commande::Base::Ouverte, true, [o](Contexte& c) {
            // The server gets the database path, company and wait rather than this session.
            // executer has still opened the database and checked the company before this runs.
            return runServe(c.options.db, c.options.company, std::chrono::seconds(c.options.wait),
                            *o, c.out);
          }};
}

Commande settingsCommand(CLI::App& cli) {
  auto values = std::make_shared<std::vector<std::string>>();
  auto stop = std::make_shared<std::string>();
  auto* app = cli.add_subcommand("settings", "The company's settings of this module");
  // alerts is the only subcommand and one is required, so the lambda does not check which one was
  // chosen.
  app->require_subcommand(1);
  auto* alerts = app->add_subcommand(
      "alerts", "The alert thresholds of a line's consumption: attention, critical, overrun (%)");
  alerts->add_option("THRESHOLDS", *values, "Three percentages, increasing; none prints them")
      ->expected(0, 3);
  alerts->add_option("--stop", *stop,
                     "on: a link that would take a line past its last threshold is refused; off: "
                     "only warned about");
  return {app, Commande::Base::Ouverte, true, [values, stop](Contexte& c) {
            // Empty values with no --stop print the thresholds; anything else is up to
            // runSettingsAlerts.
            return runSettingsAlerts(*c.session, *values, *stop, c.out);
          }};
}

// "user add|list|remove|password": the users who may sign in to the web server. It runs no
// automaton of a company: the users are the database's, whatever the company.
Commande userCommand(CLI::App& cli) {
  auto o = std::make_shared<UserOptions>();
  auto* app = cli.add_subcommand("user", "The users who may sign in to the web server");
  // Exactly one of add, list, remove, password or rights must be chosen, so the dispatch below can
  // end on password.
  app->require_subcommand(1);
  auto* add = app->add_subcommand("add", "Add a user with a password and rights");
  add->add_option("NAME", o->name, "User name")->required();
  add->add_option("--rights", o->rights,
                  "Rights letters: V view, C create, M modify, S delete, A cancel, I print "
                  "(default: rights the user already holds, else V)");
  add->add_option("--password-file", o->passwordFile,
                  "File whose first line is the password (default: typed twice, not shown)");
  auto* list = app->add_subcommand("list", "The users and their rights");
  auto* remove = app->add_subcommand("remove", "Remove a user, its password and its rights");
  remove->add_option("NAME", o->name, "User name")->required();
  auto* password = app->add_subcommand("password", "Change a user's password");
  password->add_option("NAME", o->name, "User name")->required();
  password->add_option("--password-file", o->passwordFile,
                       "File whose first line is the password (default: typed twice, not shown)");
  auto* rights = app->add_subcommand("rights", "Replace a user's rights");
  rights->add_option("NAME", o->name, "User name")->required();
  rights
      ->add_option("LETTERS", o->rights,
                   "Rights letters: V view, C create, M modify, S delete, A cancel, I print "
                   "(\"\" for none)")
      ->required();
  // The subcommand handles are captured so the lambda can test which one was parsed; all of them
  // share one UserOptions.
  return {app, Commande::Base::Ouverte, false, [o, add, list, remove, rights](Contexte& c) {
            if (*add) return runUserAdd(*c.session, *o, c.out, c.err);
            if (*list) return runUserList(*c.session, c.out);
            if (*remove) return runUserRemove(*c.session, o->name, c.out);
            if (*rights) return runUserRights(*c.session, *o, c.out);
            // Reached only for password, because the other four branches return first.
            return runUserPassword(*c.session, *o, c.out, c.err);
          }};
}

Commande genCommand(CLI::App& cli) {
  auto o = std::make_shared<GenerateOptions>();
  auto* app = cli.add_subcommand(
      "gen", "Add a synthetic data set (on a demo database) for benchmarks and large tests");
  app->add_option("--projects", o->projects, "Projects, one budget each")->capture_default_str();
  app->add_option("--pieces", o->pieces, "Supplier orders")->capture_default_str();
  app->add_option("--lines", o->lines, "Lines per order")->capture_default_str();
  app->add_option("--services", o->services, "Services, one budget line each per budget")
      ->capture_default_str();
  return {app, Commande::Base::Ouverte, true,
          [o](Contexte& c) { return runGenerate(*c.session, *o, c.out); }};
}

Commande demoCommand(CLI::App& cli) {
  auto dir = std::make_shared<std::string>("quarvo-demo");
  auto* app = cli.add_subcommand("demo", "Build a demo database and show what QUARVO does");
  app->add_option("--dir", *dir, "Folder to create afresh")->capture_default_str();
  // Aucune: runDemo gets the folder and the --db path and opens nothing through executer.
  return {app, Commande::Base::Aucune, false,
          [dir](Contexte& c) { return runDemo(*dir, c.options.db, c.out, c.err); }};
}

// Runs the parsed subcommand: opens (or creates) the database and the session it needs.
int executer(const Commande& commande, const Options& o, std::ostream& out, std::ostream& err) {
  // The deque copy lets the driver take answers from the front in the order they were typed.
  std::deque<std::string> answers(o.answers.begin(), o.answers.end());
  TerminalDriver ui(err, answers, isatty(STDERR_FILENO) != 0);
  Contexte contexte{o, out, err};
  // A command without a database runs here, before any workspace, session or company check.
  if (commande.base == Commande::Base::Aucune) return commande.executer(contexte);
  std::unique_ptr<Workspace> ws =
      commande.base == Commande::Base::Creee ? Workspace::init(o.db) : Workspace::open(o.db);
  // The lock wait is set before the session starts, so any waiting on the database from here on
  // uses --wait.
  ws->db().delaiAttente(std::chrono::seconds(o.wait));
  Session& session = ws->startSession(ui, o.company, o.user);
  if (!o.out.empty()) {
    std::error_code ec;
    // create_directories reports failure through ec instead of throwing, and the is_directory test
    // catches a path that exists as a file.
    std::filesystem::create_directories(o.out, ec);
    if (ec || !std::filesystem::is_directory(o.out)) {
      throw UsageError("--out " + o.out + " is not a folder that can be made or written");
    }
    // Resolved against the current directory at this point, so the session keeps an absolute
    // folder.
    session.dirigerSorties(std::filesystem::absolute(o.out));
  }
  // Makes the session current on this thread until executer returns. The company check and every
  // lambda below, including the code lookups in Codes, run inside this scope.
  Session::Scope scope(session);
  if (commande.societe) {
    Table societes(nullptr, "VOVOVA", "AFSOCI", "SOCIETE");
    // A non-zero result from chercher on AFSOCI by CODE is treated as no such company, and a
    // UsageError is raised.
    if (societes.chercher(3, "CODE", '=', Valeur::chaine(o.company)) != 0) {
      throw UsageError("unknown company '" + o.company + "' (--company): no company of " + o.db +
                       " has that code");
    }
  }
  // Set only after the session is current and the company checked, so a lambda never sees a
  // half-prepared context.
  contexte.workspace = ws.get();
  contexte.session = &session;
  return commande.executer(contexte);
}

}  // namespace

int runCommandLine(int argc, char** argv, std::ostream& out, std::ostream& err) {
  CLI::App cli{"QUARVO: purchase pieces linked to project budgets"};
  // A bare "quarvo" with no subcommand becomes a parse error.
  cli.require_subcommand(1);
  Options o;
  cli.add_option("--db", o.db, "Database file")->capture_default_str();
  cli.add_option("--company", o.company, "Company code of the session")->capture_default_str();
  cli.add_option("--user", o.user, "User of the session")->capture_default_str();
  cli.add_option("--out", o.out,
                 "Folder for the reports, exports and error reports written where none is named "
                 "(made when missing; default: the database's folder)");
  cli.add_option("--wait", o.wait,
                 "Seconds to wait for another program's lock on the database before giving up")
      ->capture_default_str()
      ->check(CLI::NonNegativeNumber);
  cli.add_option("--answer", o.answers,
                 "Answer to the next dialog: a button's number or its text; repeat in order. A "
                 "dialog without an answer, or whose answer names no button, is refused");

  // Every subcommand is declared before the pre-scan below, because the scan compares words
  // against the names registered on cli.
  const std::vector<Commande> commandes{
      initCommand(cli),
      loadCommand(cli),
      dumpCommand(cli),
      copyCommand(cli),
      automataCommand(cli),
      runCommand(cli),
      callCommand(cli),
      pieceCommand(cli, "analyse",
                   "Check that a purchasing piece can be carried into the accounting link",
                   runAnalyse),
      cancelCommand(cli),
      recomputeCommand(cli),
      checkCommand(cli),
      imputeCommand(cli),
      importCommand(cli),
      reportCommand(cli),
      screenCommand(cli),
      linkCommand(cli),
      linesCommand(cli),
      projectsCommand(cli),
      explainCommand(cli),
      whereCommand(cli),
      settingsCommand(cli),
      userCommand(cli),
      serveCommand(cli),
      genCommand(cli),
      demoCommand(cli),
  };

  // A word where the command is expected that names no command is named back.
  for (int i = 1; i < argc; ++i) {
    std::string word = argv[i];
    if (word == "--db" || word == "--company" || word == "--user" || word == "--answer" ||
        word == "--wait" || word == "--out") {
      // These global options take a value, so the next word is skipped too. "--db=x.db" is a
      // single word and falls to the dash rule instead.
      ++i;
      continue;
    }
    // Other options, and their values if they are separate words, are passed over here. The first
    // bare word is taken as the command.
    if (word.rfind("-", 0) == 0) continue;
    // Takes every subcommand of cli, with no filter, to match the word by name.
    auto all = cli.get_subcommands([](CLI::App*) { return true; });
    if (std::none_of(all.begin(), all.end(),
                     [&word](const CLI::App* sub) { return sub->get_name() == word; })) {
      // For example, "quarvo --db x.db lsit" skips x.db, finds no "lsit" and exits with 2 before
      // parsing.
      err << "quarvo: unknown command '" << word << "' (see quarvo --help)\n";
      return 2;
    }
    // Only the first bare word is checked; the arguments after the command are left to CLI11.
    break;
  }

  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // A parse error with exit code 0 is the --help request; help goes to out with exit 0.
    if (e.get_exit_code() == 0) {
      out << cli.help();
      return 0;
    }
    // cli.exit prints the parse error, and any non-zero code it returns is mapped to 2.
    return cli.exit(e, out, err) == 0 ? 0 : 2;
  }

  try {
    for (const auto& commande : commandes) {
      // Only the subcommand that was parsed tests true, and the first match runs and returns its
      // code.
      if (*commande.app) return executer(commande, o, out, err);
    }
  } catch (const std::exception& e) {
    // Usage errors, the runtime's own faults and the environment's all end the same way: one
    // line that says what and where.
    err << "quarvo: " << e.what() << "\n";
    // Exceptions from executer or the commands all end here as one line on err with exit 2.
    return 2;
  }
  // Reached only when no Commande was parsed.
  return 0;
}

}  // namespace quarvo::app
