// `quarvo lines [PROJECT] [--budget BUDGET] [--level LEVEL] [--json]`: the position of budget
// lines at a glance. The lines of one project (its budgets, closed ones included and marked),
// of one budget, or, without either, of every project with a budget not closed; for each line
// its budget, committed and realised figures as booked ("VENG", "VREA"), and its position by the
// module's rule (consumed, balance, consumption, level); heading lines shown without figures;
// totals per budget and per project. `--level` keeps the lines at that level or worse (the totals
// stay those of the whole budget and project).
//
// The text is an aligned table, the level last (in colour on a terminal); the JSON, one object
// whose keys are fixed (see the README), is what the web page shows. Exit 0; an unknown project
// or budget is a UsageError naming it.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include "host/session/Session.h"
#include "quarvo/frame/Position.h"

namespace quarvo::app {

struct LinesOptions {
  std::string project;
  std::string budget;
  std::string level;
  bool json = false;
  bool colours = false;  // the level in colour (a terminal)
};

int runLines(host::Session& session, const LinesOptions& options, std::ostream& out);

// `quarvo projects [--json]`: the projects with a budget not closed, each on one line: its
// budgets and lines, its totals, the level of its totals and the worst level of its lines.
int runProjects(host::Session& session, bool json, bool colours, std::ostream& out);

}  // namespace quarvo::app
