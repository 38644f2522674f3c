// `quarvo where KIND NUMBER [--json]`: from a purchasing piece to the budget lines it is linked
// to (project, budget, line, designation, quantity, amount), then its lines that no link covers
// (their service has no link of the piece on a line of their project). KIND and NUMBER as
// `analyse` takes them; an unknown piece is a UsageError.
#pragma once

#include <iosfwd>
#include <string>

#include "host/session/Session.h"

namespace quarvo::app {

int runWhere(host::Session& session, const std::string& kind, const std::string& number, bool json,
             std::ostream& out);

}  // namespace quarvo::app
