// The budget-line figures from the command line: the audit of committed and realised figures
// against the links behind them (`quarvo check`), their recompute (`quarvo recompute`), and the
// cancellation of one piece's links (`quarvo cancel`).
//
// The audit and the recompute are the module's (quarvo/control/Audit.h): the command prints
// them, or gives the audit's findings as one JSON object.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include "host/session/Session.h"

namespace quarvo::app {

// Prints the lines whose stored figures differ from their links (stored, recomputed,
// difference) and the pieces their links do not match; with `fix`, brings the figures in line and
// says what changed. Returns 0 when nothing differed, 1 when something did.
int runCheck(host::Session& session, const std::optional<std::string>& line, bool fix, bool json,
             std::ostream& out);
// Recomputes one budget line from its links; prints its figures before and after.
int runRecompute(host::Session& session, const std::string& line, std::ostream& out);
// Cancels every link of one piece and prints the budget lines it corrected.
int runCancel(host::Session& session, const std::string& kind, const std::string& ident,
              std::ostream& out);

}  // namespace quarvo::app
